// The envelope of the transformation text form: version word, strategy, record count, index
// offset and bounds, HPC block, then the model reader of the strategy.

#include <calibration-core/serialization/transformation_text.hpp>

#include <calibration-core/factories/transformator_factories.hpp>
#include <calibration-core/transformation/decorators/calibration_transformator_index_bounds_checker.hpp>
#include <calibration-core/utilities/serialize_vector.hpp>

#include "serialization/read_calibration_check.hpp"
#include "serialization/text_readers.hpp"

#include <qarn/diag/throw.hpp>

#include <boost/make_shared.hpp>

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <stdexcept>

namespace qarn::calibration {

namespace detail {

// Does not return. Callers such as readRecord rely on this and use their values straight after the
// test.
void throwDamagedText() {
  QARN_THROW(std::runtime_error("qarn::calibration::Transformation::DeserializeFromString: Error in serialization string."));
}

// Fills the record from the front of the text and returns what it did not use, so calls can be
// nested to read consecutive records.
std::string readRecord(ICloneable& record, std::string text) {
  // A cast across to the reading interface; a record type that lacks it is refused like damaged
  // text.
  auto* readable = dynamic_cast<ICalibrationDeserializationConstants*>(&record);
  if (readable == nullptr) throwDamagedText();
  ConstantsReadResult result = readable->DeserializeFromStringChecked(std::move(text));
  // A partly filled record never reaches the caller, because the exception leaves before the rest
  // is returned.
  if (!result.complete) throwDamagedText();
  return std::move(result.rest);
}

}  // namespace detail

namespace {

/// The order word of an HPC block as an unsigned 64-bit number (the writer writes the coefficient
/// count - 1 in that width, 2^64 - 1 for none); false when it is no such number.
bool readOrder(std::istringstream& is, std::uint64_t& order) {
  std::string word;
  // strtoull accepts a sign and would turn "-1" into 2^64 - 1, a value that has a meaning of its
  // own here, so signed words are refused beforehand.
  if (!(is >> word) || word.empty() || word[0] == '-' || word[0] == '+') return false;
  char* end = nullptr;
  // strtoull sets errno on overflow but does not reset it on success, so an old value would look
  // like a failure.
  errno = 0;
  unsigned long long const value = std::strtoull(word.c_str(), &end, 10);
  // The end pointer must reach the end of the word, which refuses "3x" although its first digit
  // converts.
  if (errno != 0 || end != word.c_str() + word.size()) return false;
  order = value;
  return true;
}

}  // namespace

// The number decides which envelope fields follow: from 2 on the index offset and bounds, and with
// 3 the HPC block too.
std::int32_t getStringVersionNumberOfStringPrefix(std::string const& word) {
  if (word == "V1.0CCalibrator") return 1;
  if (word == "V2.0CCalibrator") return 2;
  if (word == "V3.0CCalibrator") return 3;
  QARN_THROW(std::runtime_error("qarn::calibration::Transformation::GetStringVersionNumberOfStringPrefix: Version id not supported."));
}

// Returns the polynomial, or null for an empty one, and reports through useHpc whether it is to be
// applied. The flag is separate from the polynomial, so a stored but switched-off correction is
// kept.
ICalibrationPolynomialHPCPtr deserializeFromStringHPC(std::istringstream& is, bool& useHpc) {
  std::string word;
  is >> word;
  if (word != "V1.0CHPCData") {
    useHpc = false;
    QARN_THROW(std::runtime_error(
        "qarn::calibration::CalibrationTransformatorFactorySerialization::DeserializeFromStringHPC: Hpc Deserialization failed: "
        "wrong version number. Should be 'V1.0CHPCData', but is " +
        word));
  }
  std::string label;
  std::uint64_t order = 0;
  std::vector<double> coefficients;
  double c2 = 0.0;
  double c0 = 0.0;
  double minMass = 0.0;
  double maxMass = 0.0;
  bool use = false;
  // The chain stops at the first field that cannot be read. The labels are consumed to keep the
  // position but are not compared.
  bool complete = static_cast<bool>(is >> label) && readOrder(is, order);
  complete = complete && static_cast<bool>(is >> label) && DeserializeVector(coefficients, is);
  complete = complete && static_cast<bool>(is >> label >> c2 >> label >> c0 >> label >> minMass >> label >> maxMass >> label >> use);
  useHpc = use;
  // Clearing keeps the version word from appearing in the message if nothing more can be read. An
  // order word such as "3x" stops the chain with the stream at the next label, so the suffix test
  // below is what reports it.
  word.clear();
  is >> word;
  if (word != "endCHPCData") {
    QARN_THROW(std::runtime_error(
        "qarn::calibration::CalibrationTransformatorFactorySerialization::DeserializeFromStringHPC: Hpc Deserialization failed: "
        "suffix ID. Expected 'endCHPCData', but read '" +
        word + "'."));
  }
  if (!complete) detail::throwDamagedText();
  // Whether a polynomial is present follows from the coefficients; the order must fit them.
  std::uint64_t const expectedOrder = static_cast<std::uint64_t>(coefficients.size()) - 1;
  if (coefficients.empty() && order == 0) return {};
  // The order is the coefficient count less one: three coefficients need the order 2, and any
  // other value is refused.
  if (order != expectedOrder) detail::throwDamagedText();
  return createCalibrationPolynomialHPC(coefficients, c0, c2, minMass, maxMass);
}

// Reads the envelope in the order it was written, builds the model, then wraps it from the inside
// out: HPC first, index bounds last. Any failure leaves by exception, so the caller receives
// either a checked transformation or none.
ICalibrationTransformatorPtr deserializeFromString(std::string const& text) {
  std::istringstream is(text);
  std::string word;
  is >> word;
  std::int32_t const version = getStringVersionNumberOfStringPrefix(word);
  int strategy = 0;
  int count = 0;
  is >> strategy >> count;
  // Exactly one record is supported; a count of 0 or 2 is refused as damaged.
  if (!is || count != 1) detail::throwDamagedText();

  int offset = 0;
  int boundsFlag = 0;
  int lower = 0;
  int upper = 0;
  // Version 1 has none of these fields and keeps the zeros, which mean no offset and no bounds.
  if (version >= 2) {
    is >> offset >> boundsFlag >> lower >> upper;
    if (!is) detail::throwDamagedText();
  }
  ICalibrationPolynomialHPCPtr hpcPolynomial;
  bool useHpc = false;
  // The block stands before the model in the text, so the polynomial is held until there is a
  // transformation to wrap.
  if (version == 3) hpcPolynomial = deserializeFromStringHPC(is, useHpc);

  ICalibrationTransformatorPtr result;
  switch (strategy) {
    case 1:
    case 9:
    case 12:
    case 13: result = detail::DeserializeFromStringTOF(is, strategy); break;
    case 2: result = detail::DeserializeFromStringHalvery(is); break;
    case 3: result = detail::DeserializeFromStringFTMS(is); break;
    case 4: result = detail::DeserializeFromStringLinear(is); break;
    case 6: result = detail::DeserializeFromStringPSD(is); break;
    case 7: result = detail::DeserializeFromStringZELT(is); break;
    case 10: result = detail::DeserializeFromStringZELT2(is); break;
    default:
      QARN_THROW(std::runtime_error("Calibration deserialization failed: unknown calibration strategy: " + std::to_string(strategy)));
  }

  if (hpcPolynomial) {
    ICalibrationTransformatorHPCPtr const hpc = createCalibrationTransformatorHPC(result, hpcPolynomial);
    if (!hpc) QARN_THROW(std::runtime_error("qarn::calibration::DeserializeFromString: failed to create hpcTransformator"));
    hpc->SetUseHPC(useHpc);
    result = hpc;
  }
  // Set after the HPC wrapping and before the bounds wrapping, so the call goes to the HPC
  // decorator if there is one and otherwise to the model.
  result->SetIndexOffset(offset);
  // Any flag other than 1 means the bounds that were read are not applied.
  if (boundsFlag == 1) {
    result = boost::make_shared<Transformation::CalibrationTransformatorIndexBoundsChecker>(result, static_cast<double>(lower),
                                                                                           static_cast<double>(upper));
  }
  // Runs last so that the sampled range passes through the offset, HPC and bounds just as it will
  // for the caller.
  detail::checkReadCalibration(*result, "calibration text form");
  return result;
}

}  // namespace qarn::calibration
