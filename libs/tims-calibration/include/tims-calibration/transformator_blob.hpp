#pragma once

#include <tims-calibration/cant_interpret_blob_error.hpp>
#include <tims-calibration/i_transformator.hpp>

#include <memory>
#include <vector>

namespace qarn::calibration::tims {

// The binary form of a mobility transformation: "TCA", a type byte, then the ramp, the transit
// time, the degree and the coefficients, little-endian, doubles as their raw IEEE 754 bytes.
// Type 2 (66 bytes) is written; type 1 (74 bytes, the ramp as a reference voltage and two
// differences) is also read. Equal parameters give identical bytes, so the bytes serve as a key.

/// The type-2 bytes of a strategy-2 transformation. Strategy 1 and unknown strategies throw
/// std::invalid_argument; a degree other than 1 or ndelay / ncycles above 65535 std::runtime_error.
std::vector<unsigned char> serializeToBlob(ITransformator const& transformator);

/// A new strategy-2 transformation from type-1 or type-2 bytes (bytes after the last field are
/// ignored). Bytes that cannot be read throw CantInterpretBlobError; bytes that decode but
/// describe an invalid ramp or coefficients throw the std::invalid_argument of the ramp or of
/// `setCoefficients`.
std::unique_ptr<ITransformator> deserializeFromBlob(std::vector<unsigned char> const& blob);

}  // namespace qarn::calibration::tims
