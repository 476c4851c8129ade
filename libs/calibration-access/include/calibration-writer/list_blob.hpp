#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The blob forms of list values in the calibration database (CalibrationInfo values and the two
// list columns of the lock-mass diagnostics). An empty list is a blob of length zero, never NULL.
namespace qarn::io::calibration {

/// Every value as its IEEE 754 binary64 bytes, little-endian, back to back, without count or
/// header (count = length / 8).
std::vector<unsigned char> encodeDoubleList(std::vector<double> const& values);

/// Every text's bytes followed by one zero byte, back to back. A text that holds a zero byte
/// could not be read back as one element: std::invalid_argument naming its position.
std::vector<unsigned char> encodeTextList(std::vector<std::string> const& texts);

/// The doubles of a list blob (`length` bytes at `data`, which need not be aligned; null for
/// length 0). A length that is no multiple of 8 throws std::runtime_error "Blob length not a
/// multiple of double-type size.".
std::vector<double> decodeDoubleBlob(unsigned char const* data, std::size_t length);

}  // namespace qarn::io::calibration
