#pragma once

// The transformation text form: one line per transformation, written by every model's and
// decorator's SerializeToString and read back by deserializeFromString.
//
//   header     "V3.0CCalibrator <strategy> 1 <offset> <bounds flag> <lower> <upper> "
//              (offset and bounds + 0.5, truncated to 32-bit integers; no bounds: flag 0 and the
//              int range's ends)
//   HPC block  " V1.0CHPCData  Order <n> vCoeff <vector> c2 <c2> c0 <c0> minMass <min> maxMass <max>
//              bUse <0|1> endCHPCData " (n the coefficient count - 1 as an unsigned 64-bit number;
//              the fixed empty block with order 0 and no coefficients when there is no correction)
//   data part  the model's prefix word and the texts of its constants (SerializeDataToString)
//
// The reader accepts the versions 1 (no offset, bounds or HPC block), 2 (no HPC block) and 3,
// dispatches on the strategy id and refuses a damaged text: every record, field and word it needs
// must be read completely, or it throws (mostly std::runtime_error "qarn::calibration::Transformation::
// DeserializeFromString: Error in serialization string."; the texts of the readers' own checks are
// kept).

#include <calibration-core/interfaces/i_calibration_polynomial_hpc.hpp>
#include <calibration-core/interfaces/i_calibration_polynomial_simple.hpp>
#include <calibration-core/transformation/i_calibration_transformator.hpp>

#include <cstdint>
#include <sstream>
#include <string>

namespace qarn::calibration {

/// The complete text form of `transformation`; one that offers no serialisation interface throws
/// std::invalid_argument "Cannot serialize transformator (is not of type
/// ICalibrationSerializationTransformators).".
std::string serializeToString(ICalibrationTransformator const& transformation);

/// Reads one transformation text: the model of its strategy (1, 2, 3, 4, 6, 7, 9, 10, 12, 13), in
/// an HPC decorator when its HPC block holds a polynomial, with the index offset of the header and
/// in an index-bounds checker when the header's bounds flag is 1.
ICalibrationTransformatorPtr deserializeFromString(std::string const& text);

/// 1, 2 or 3 for "V1.0CCalibrator", "V2.0CCalibrator" and "V3.0CCalibrator"; anything else throws
/// std::runtime_error "qarn::calibration::Transformation::GetStringVersionNumberOfStringPrefix:
/// Version id not supported.".
std::int32_t getStringVersionNumberOfStringPrefix(std::string const& word);

/// Reads one HPC block from the stream and sets `useHpc` to its use flag. A polynomial is present
/// when the block holds coefficients, or when it holds none and its order is the one written for
/// an empty list (2^64 - 1); order 0 without coefficients is the empty block and gives an empty
/// pointer. An order that does not fit the coefficients, or a value that cannot be read, throws the
/// "Error in serialization string." error; a wrong first or last word the block's own errors.
ICalibrationPolynomialHPCPtr deserializeFromStringHPC(std::istringstream& is, bool& useHpc);

namespace Transformation {

/// Replaces `out` by the complete text form of `transformation` (header, HPC block of the HPC
/// decorator found in its chain with that decorator's use flag, data part of the transformation
/// under the HPC decorator, or of the transformation itself). A remaining transformation without
/// the serialisation interface throws std::invalid_argument "remaining transformer does not offer
/// serialization interface".
void SerializeTransformatorTemplate(ICalibrationTransformator const& transformation, std::string& out);

/// Appends the header of the text form.
void SerializeAppendDefaultInfos(ICalibrationTransformator const& transformation, std::ostringstream& os);

/// Appends the HPC block of `polynomial` with the use flag given.
void SerializeHPCBlock(ICalibrationPolynomialHPC const& polynomial, bool useHpc, std::ostream& os);

/// Appends the transformation's prefix word, a blank, and the texts of its physical and functional
/// constants (a physical record without a text form writes nothing; the fragment models write their
/// base this way). A transformation without the serialisation interface, or functional constants
/// without a text form, throw std::invalid_argument.
void SerializePraefixAndConstants(ICalibrationTransformator const& transformation, std::ostringstream& os);

/// Reads "V1.0CCalibPolynomial" (the word is not checked), a coefficient vector, the parent mass and
/// the argument range; a value that cannot be read throws std::invalid_argument
/// "DeserializePolynomialSimple: Invalid polynomial string:  was data written with a newer software?".
ICalibrationPolynomialSimplePtr DeserializePolynomialSimple(std::istringstream& is);

}  // namespace Transformation
}  // namespace qarn::calibration
