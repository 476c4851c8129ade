// The readers of the fragment models (PSD, ZELT1, ZELT2) in the transformation text form: the
// model's prefix word, the base time-of-flight transformation as the strategy-1 reader reads it,
// then the polynomial's values from the rest of that line.

#include "serialization/text_readers.hpp"

#include <calibration-core/factories/transformator_factories.hpp>
#include <calibration-core/serialization/transformation_text.hpp>
#include <calibration-core/utilities/serialize_vector.hpp>

#include <qarn/diag/throw.hpp>

#include <stdexcept>
#include <vector>

namespace qarn::calibration {

namespace Transformation {

ICalibrationPolynomialSimplePtr DeserializePolynomialSimple(std::istringstream& is) {
  std::string tag;
  is >> tag;
  std::vector<double> coefficients;
  bool const vectorRead = DeserializeVector(coefficients, is);
  double parentMass = 0.0;
  double minArg = 0.0;
  double maxArg = 0.0;
  is >> parentMass >> minArg >> maxArg;
  if (!is || !vectorRead) {
    QARN_THROW(std::invalid_argument("DeserializePolynomialSimple: Invalid polynomial string:  was data written with a newer software?"));
  }
  return createCalibrationPolynomialSimple(coefficients, parentMass, minArg, maxArg);
}

}  // namespace Transformation

namespace detail {

namespace {

/// Characters a simple polynomial's text takes at least: the tag word, the vector word, a count and
/// three numbers, each with a separator.
constexpr std::streamsize kMinPolynomialText = 12;

/// Reads a vector; false when it could not be read completely.
bool readVector(std::istringstream& is, std::vector<double>& values) { return DeserializeVector(values, is); }

/// Passes over a vector whose values the reader ignores, without reading them as numbers: such
/// lists hold values the writers derive (which may be infinite or not a number, and would not
/// read back). False when the count cannot be read or the text ends before its values.
bool skipVector(std::istringstream& is) {
  std::string word;
  if (!(is >> word)) return false;
  if (word != "V1.0VectorDouble") return true;  // a single value in place of the vector
  long long count = 0;
  if (!(is >> count) || count < 0) return false;
  for (long long i = 0; i < count; ++i) {
    if (!(is >> word)) return false;
  }
  return true;
}

/// Passes over a simple polynomial the reader ignores (tag, coefficients, three values).
bool skipPolynomialSimple(std::istringstream& is) {
  std::string word;
  if (!(is >> word) || !skipVector(is)) return false;
  for (int i = 0; i < 3; ++i) {
    if (!(is >> word)) return false;
  }
  return true;
}

}  // namespace

ICalibrationTransformatorPtr DeserializeFromStringPSD(std::istringstream& is) {
  static std::string const id1 = "V1.0CPSDCalibrationConstants";
  static std::string const id2 = "V2.0CPSDCalibrationConstants";
  static std::string const id3 = "V3.0CPSDCalibrationConstants";
  std::string word;
  is >> word;
  int const version = word == id1 ? 1 : word == id2 ? 2 : word == id3 ? 3 : 0;
  if (version == 0) {
    QARN_THROW(std::invalid_argument(
        "DeserializeFromStringPSD: Calibration deserialization failed: invalid calibration constants prefix string: Expected '" +
        id1 + "', '" + id2 + "', or '" + id3 + "', but found " + word + "' instead."));
  }
  ICalibrationTransformatorPtr const base = DeserializeFromStringTOF(is, 1);

  int type = 0;
  double uRefFull = 0.0;
  double uSegment = 0.0;
  double parentMass = 0.0;
  double calibMass = 0.0;
  double minArg = 0.0;
  double maxArg = 0.0;
  is >> type >> uRefFull >> uSegment >> parentMass >> calibMass >> minArg >> maxArg;
  std::vector<double> spc;
  std::vector<double> ocp;
  bool complete = skipVector(is);
  complete = skipVector(is) && complete;
  complete = readVector(is, spc) && complete;
  complete = readVector(is, ocp) && complete;
  if (version == 1 || version == 2) {
    int extension = 0;
    is >> extension;
    if (!is) {
      if (version == 1) {
        QARN_THROW(std::invalid_argument(
            "DeserializeFromStringPSD: Unexpected calibration extension block, ignoring. Was data written with newer software?"));
      }
    }
    if (version == 2) {
      complete = skipVector(is) && complete;
      double ignoredValue = 0.0;
      is >> ignoredValue >> ignoredValue;
    }
    bool ignoredFlag = false;
    int last = 0;
    is >> ignoredFlag >> last;
    if (!is) {
      QARN_THROW(std::invalid_argument(
          "DeserializeFromStringPSD: Invalid calibration string, ignoring. Was data written with newer software? Expected an int "
          "value here..."));
    }
  }
  if (type == 1) QARN_THROW(std::invalid_argument("DeserializeFromStringPSD: psd classic mode is no longer supported."));
  if (type != 2) QARN_THROW(std::invalid_argument("DeserializeFromStringPSD: Invalid calibration serialization: Unknown psd type."));
  if (!is || !complete) throwDamagedText();
  // The current form ends its block with the transformator's calibration mode.
  int calibMode = 0;
  bool const hasCalibMode = version == 3 && static_cast<bool>(is >> calibMode);
  ICalibrationPolynomialPSDFASTPtr const polynomial =
      createCalibrationPolynomialPSDFAST(spc, ocp, uRefFull, uSegment, parentMass, calibMass, minArg, maxArg);
  ICalibrationTransformatorPtr const result(
      createTransformator(base->GetFunctionalConstants(), base->GetPhysicalConstants(), polynomial).release());
  if (hasCalibMode) result->SetCalibMode(calibMode);
  return result;
}

ICalibrationTransformatorPtr DeserializeFromStringZELT(std::istringstream& is) {
  std::string word;
  is >> word;
  int const version = word == "V1.0CZELTCalibrationConstants"   ? 10
                      : word == "V2.0CZELTCalibrationConstants" ? 20
                      : word == "V2.1CZELTCalibrationConstants" ? 21
                      : word == "V3.0CZELTCalibrationConstants" ? 30
                                                                : 0;
  if (version == 0) {
    QARN_THROW(std::runtime_error(
        "qarn::calibration::DeserializeFromStringZELT: Invalid calibration string, ignoring. Was data written with newer software? "
        "Details: Version ID was not one of 'V1.0CZELTCalibrationConstants', 'V2.0CZELTCalibrationConstants', "
        "'V2.1CZELTCalibrationConstants', 'V3.0CZELTCalibrationConstants'. "));
  }
  ICalibrationTransformatorPtr const base = DeserializeFromStringTOF(is, 1);

  int ignoredInt = 0;
  int minIndex = 0;
  int maxIndex = 0;
  is >> ignoredInt >> minIndex >> maxIndex;
  bool ignoreIndexBounds = false;
  if (version == 21 || version == 30) is >> ignoreIndexBounds;
  double minCalibTime = 0.0;
  double maxCalibTime = 0.0;
  double timeZELT = 0.0;
  double timeCorr = 0.0;
  double parentMassCalib = 0.0;
  double parentMass = 0.0;
  is >> minCalibTime >> maxCalibTime >> timeZELT >> timeCorr >> parentMassCalib >> parentMass;
  std::vector<double> zeltCoefficients;
  bool complete = readVector(is, zeltCoefficients);
  complete = skipVector(is) && complete;
  int calibMode = 0;
  is >> ignoredInt >> ignoredInt >> calibMode;
  if (!is || !complete) {
    QARN_THROW(std::runtime_error(
        "qarn::calibration::DeserializeFromStringZELT: While reading calibMode: Invalid calibration string, ignoring. Was data "
        "written with newer software?"));
  }
  if (version != 30) {
    double ignoredValue = 0.0;
    if (version == 20 || version == 21) {
      is >> ignoredInt;
      complete = skipVector(is) && complete;
      is >> ignoredValue >> ignoredValue;
    } else {
      for (int i = 0; i < 4; ++i) complete = skipVector(is) && complete;
      is >> ignoredInt;
    }
    bool ignoredFlag = false;
    is >> ignoredFlag >> ignoredInt;
    if (!is || !complete) {
      QARN_THROW(std::runtime_error(
          "qarn::calibration::DeserializeFromStringZELT: While reading iDummy: Invalid calibration string, ignoring. Was data "
          "written with newer software?"));
    }
  }

  ICalibrationPolynomialZELT1Ptr const polynomial = createCalibrationPolynomialZELT1();
  polynomial->SetZELTCoefficients(zeltCoefficients);
  polynomial->SetParentMassCalib(parentMassCalib);
  polynomial->SetMinCalibTime(minCalibTime);
  polynomial->SetMaxCalibTime(maxCalibTime);
  polynomial->SetParentMass(parentMass);
  polynomial->SetTimeZELT(timeZELT);
  polynomial->SetMinIndex(minIndex);
  polynomial->SetMaxIndex(maxIndex);
  polynomial->SetIgnoreIndexBounds(ignoreIndexBounds);
  polynomial->SetTimeCorr(timeCorr);
  // The calibration mode must be readable but is not restored: the ZELT1 text is read as it always was.
  return createCalibrationTransformatorZELT1(polynomial, base);
}

ICalibrationTransformatorPtr DeserializeFromStringZELT2(std::istringstream& is) {
  auto const refuse = [] {
    QARN_THROW(std::runtime_error("DeserializeFromStringZELT2: Invalid calibration string, ignoring. Was data written with newer software?"));
  };
  std::string word;
  is >> word;
  if (word != "V1.0CZelt2CalibrationConstants") refuse();
  ICalibrationTransformatorPtr const base = DeserializeFromStringTOF(is, 1);
  ICalibrationPolynomialZELT2Ptr const polynomial = createCalibrationPolynomialZELT2();

  int n = 0;
  if (!(is >> n)) refuse();
  if (n < 0) QARN_THROW(std::length_error("DeserializeFromStringZELT2: negative number of parent polynomials " + std::to_string(n)));
  // Every parent polynomial takes some characters of the text: a count beyond what the rest can
  // hold is refused before anything is reserved for it.
  std::streamsize remaining = is.rdbuf()->in_avail();
  if (remaining < 0) remaining = 0;
  if (static_cast<std::streamsize>(n) > remaining / kMinPolynomialText) {
    QARN_THROW(std::length_error("DeserializeFromStringZELT2: " + std::to_string(n) + " parent polynomials exceed the " +
                                 std::to_string(remaining / kMinPolynomialText) + " the rest of the text can hold"));
  }
  std::vector<ICalibrationPolynomialSimplePtr> parents;
  parents.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) parents.push_back(Transformation::DeserializePolynomialSimple(is));
  polynomial->SetParentPolynomials(parents);
  polynomial->SetGlobalPolynomial(Transformation::DeserializePolynomialSimple(is));
  std::vector<double> vc0;
  bool const vc0Read = readVector(is, vc0);
  polynomial->SetVC0Coeffs(vc0);
  int interpolationMode = 0;
  int ignoredInt = 0;
  is >> interpolationMode >> ignoredInt;
  polynomial->SetInterpolationMode(interpolationMode);
  double timeZELT = 0.0;
  double timeCorr = 0.0;
  double parentMassMeas = 0.0;
  is >> timeZELT >> timeCorr >> parentMassMeas;
  polynomial->SetTimeZELT(timeZELT);
  polynomial->SetTimeCorr(timeCorr);
  polynomial->SetParentMassMeas(parentMassMeas);
  // The derived ZELT2 and measured global polynomials, which InitInternalData computes again.
  bool const derivedSkipped = skipPolynomialSimple(is) && skipPolynomialSimple(is);
  int minIndex = 0;
  int maxIndex = 0;
  bool ignoreIndexBounds = false;
  is >> minIndex >> maxIndex >> ignoreIndexBounds;
  polynomial->SetMinIndex(minIndex);
  polynomial->SetMaxIndex(maxIndex);
  polynomial->SetIgnoreIndexBounds(ignoreIndexBounds);
  int calibMode = 0;
  is >> ignoredInt >> ignoredInt >> calibMode;
  if (!is || !vc0Read || !derivedSkipped) refuse();
  ICalibrationTransformatorPtr const result = createCalibrationTransformatorZELT2(polynomial, base);
  result->SetCalibMode(calibMode);
  return result;
}

}  // namespace detail
}  // namespace qarn::calibration
