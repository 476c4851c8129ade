// The readers of the time-of-flight, ion-trap, FTMS and linear models in the transformation text
// form: the model's prefix word, then its constants records from the rest of that line.

#include "serialization/text_readers.hpp"

#include <calibration-core/factories/constants_factories.hpp>
#include <calibration-core/factories/transformator_factories.hpp>

#include <qarn/diag/throw.hpp>

#include <array>
#include <stdexcept>

namespace qarn::calibration::detail {

namespace {

// The three prefixes are accepted alike; which of them was read does not change how the records
// are parsed.
std::array<char const*, 3> const kTofIds{"V1.0CTOFCalibrationConstants", "V2.0CTOFCalibrationConstants",
                                         "V3.0CTOFCalibrationConstants"};
// The one prefix accepted for strategies 12 and 13.
char const* const kTof2Id = "V1.0CTOF2CalibrationConstants";

template <std::size_t N>
bool oneOf(std::string const& word, std::array<char const*, N> const& words) {
  // The comparison is exact, including case and version digits.
  for (char const* w : words) {
    if (word == w) return true;
  }
  return false;
}

/// The rest of the current line (its line feed consumed).
std::string restOfLine(std::istringstream& is) {
  std::string line;
  // Extracting the prefix word leaves the separator after it in the stream, so the returned text
  // normally starts with a space. At the end of the text the result is an empty string.
  std::getline(is, line);
  return line;
}

/// Lets the caller go on reading exactly `text`.
void continueWith(std::istringstream& is, std::string const& text) {
  // Reading up to the end sets the stream's end flag, and str() does not reset it. Without clear()
  // every later extraction by the caller would fail. Replacing the buffer also drops whatever
  // followed the line that was taken out.
  is.clear();
  is.str(text);
}

template <class T>
boost::shared_ptr<T> shared(std::unique_ptr<T> p) {
  // Ownership passes from the unique pointer to the shared one, so there is one owner at any time.
  return boost::shared_ptr<T>(p.release());
}

}  // namespace

// The strategy selects the functional record: 9 gives TOF1 with temperature compensation, 12 gives
// TOF2, 13 gives TOF2 with temperature compensation, and any other value gives plain TOF1. The
// fragment readers call this with 1 for their base transformation and then go on reading their own
// values from the same stream, so the unread text must be put back.
ICalibrationTransformatorPtr DeserializeFromStringTOF(std::istringstream& is, int strategy) {
  std::string word;
  ICalibrationConstantsFunctionalPtr functional;
  bool const secondGeneration = strategy == 12 || strategy == 13;
  // The temperature-compensated forms carry two prefix words: their own, tested here, and then the
  // ordinary time-of-flight one, tested below for all strategies.
  if (strategy == 9) {
    is >> word;
    if (word != "V1.0CTOFTemperatureCompensatedCalibrationConstants" && word != "V1.0CBrennoxCalibrationConstants") {
      QARN_THROW(std::invalid_argument("Invalid calibration constants prefix '" + word + "'."));
    }
    functional = shared(createCalibrationConstantsFunctionalTOF1TemperatureCompensation());
  } else if (strategy == 13) {
    is >> word;
    if (word != "V1.0CTOF2TemperatureCompensatedCalibrationConstants") {
      QARN_THROW(std::invalid_argument(
          "Invalid calibration constants prefix (expected 'V1.0CTOF2TemperatureCompensatedCalibrationConstants', but read " + word +
          ")"));
    }
    functional = shared(createCalibrationConstantsFunctionalTOF2TemperatureCompensation());
  } else if (secondGeneration) {
    functional = createCalibrationConstantsFunctionalTOF2();
  } else {
    functional = createCalibrationConstantsFunctionalTOF1();
  }
  // An extraction from an exhausted stream leaves the string as it was. Clearing it makes a
  // missing second prefix show up as an empty word and not as the first prefix again.
  word.clear();
  is >> word;
  bool const known = secondGeneration ? word == kTof2Id : oneOf(word, kTofIds);
  if (!known) QARN_THROW(std::runtime_error("Invalid calibration constants prefix '" + word + "'."));
  ICalibrationConstantsPhysicalPtr const physical = createCalibrationConstantsPhysicalTOF();
  // Here the physical record comes first in the text, whereas the ion-trap and FTMS forms begin
  // with the functional one. Each call consumes its own part and returns the rest, so the order
  // must match the text.
  std::string const afterPhysical = readRecord(*physical, restOfLine(is));
  continueWith(is, readRecord(*functional, afterPhysical));
  return ICalibrationTransformatorPtr(createTransformator(functional, physical).release());
}

ICalibrationTransformatorPtr DeserializeFromStringHalvery(std::istringstream& is) {
  std::string word;
  is >> word;
  if (!oneOf(word, std::array<char const*, 3>{"V1.0CHalveryCalibrationConstants", "V2.0CHalveryCalibrationConstants",
                                              "V3.0CHalveryCalibrationConstants"})) {
    QARN_THROW(std::runtime_error(
        "qarn::calibration::DeserializeFromStringHalvery: Calibration deserialization failed: invalid calibration constants prefix "
        "string. Expected one of 'V1.0CHalveryCalibrationConstants','V2.0CHalveryCalibrationConstants',"
        "'V3.0CHalveryCalibrationConstants', but read '" +
        word + "'."));
  }
  ICalibrationConstantsFunctionalPtr const functional = createCalibrationConstantsFunctionalHalvery();
  ICalibrationConstantsPhysicalPtr const physical = createCalibrationConstantsPhysicalHalvery();
  // Functional before physical, the reverse of the time-of-flight form.
  std::string const afterFunctional = readRecord(*functional, restOfLine(is));
  continueWith(is, readRecord(*physical, afterFunctional));
  return ICalibrationTransformatorPtr(createTransformator(functional, physical).release());
}

namespace {

/// One copy of the FTMS block: its prefix word and its constants; `is` is left after it.
ICalibrationTransformatorPtr readFtmsCopy(std::istringstream& is) {
  std::string word;
  is >> word;
  if (!oneOf(word, std::array<char const*, 3>{"V1.0CICRCalibrationConstants", "V2.0CICRCalibrationConstants",
                                              "V3.0CICRCalibrationConstants"})) {
    QARN_THROW(std::invalid_argument(
        "DeserializeFromStringFTMS: Calibration deserialization failed: invalid calibration constants prefix string. Expected "
        "'V1.0CICRCalibrationConstants', 'V2.0CICRCalibrationConstants', or  'V3.0CICRCalibrationConstants', but found '" +
        word + "'."));
  }
  // The line is kept as a string because it is gone through twice: once to find the mode and once
  // to fill the records that the mode selects.
  std::string const line = restOfLine(is);
  // The sixth number of the two records' texts is the physical record's calibration mode.
  std::istringstream numbers(line);
  double ignored = 0.0;
  int mode = 0;
  // Five numbers are passed over and the sixth is taken as the mode. With "a b c d e 5", where the
  // letters stand for numbers, the mode is 5 and the FTMS1356 record is chosen.
  for (int i = 0; i < 5; ++i) numbers >> ignored;
  numbers >> mode;
  if (!numbers) throwDamagedText();
  ICalibrationConstantsPhysicalFTMSPtr const physical = createCalibrationConstantsPhysicalFTMS();
  // A negative mode matches no case and reaches the default, whose message prints it with its
  // sign.
  switch (static_cast<unsigned>(mode)) {
    case 0:
    case 4: {
      ICalibrationConstantsFunctionalFTMS04Ptr const functional = createCalibrationConstantsFunctionalFTMS04();
      // The inner call runs first: the functional record takes its part of the line, the physical
      // record reads from what is left, and the remainder goes back into the stream.
      continueWith(is, readRecord(*physical, readRecord(*functional, line)));
      return createCalibrationTransformatorFTMS04(functional, physical);
    }
    case 1:
    case 5: {
      ICalibrationConstantsFunctionalFTMS1356Ptr const functional = createCalibrationConstantsFunctionalFTMS1356();
      continueWith(is, readRecord(*physical, readRecord(*functional, line)));
      return createCalibrationTransformatorFTMS15(functional, physical);
    }
    case 2: QARN_THROW(std::runtime_error("DeserializeFromStringFTMS: mode 2 not supported."));
    case 3:
    case 6: QARN_THROW(std::runtime_error("DeserializeFromStringFTMS: mode 3 or 6 not supported."));
    default: QARN_THROW(std::runtime_error("DeserializeFromStringFTMS: unknown FTMS operation mode: " + std::to_string(mode)));
  }
}

}  // namespace

ICalibrationTransformatorPtr DeserializeFromStringFTMS(std::istringstream& is) {
  // The writer stores the block twice. Where a second copy follows, it decides: a first copy
  // that cannot be read is replaced by it, and two readable copies that differ are a damaged
  // form, not one of the two calibrations.
  std::string const text = restOfLine(is);
  // Looks for the second occurrence, starting one character after the first. If there is no first
  // one, npos + 1 wraps to 0 and the repeated search fails again, so the text is read as a single
  // copy.
  std::size_t const second = text.find("CICRCalibrationConstants", text.find("CICRCalibrationConstants") + 1);
  // The search text leaves out the four characters of the version, such as "V3.0", so the second
  // copy starts four characters earlier: a match at 200 means a split at 196. The lower limit
  // keeps that unsigned subtraction from wrapping.
  if (second == std::string::npos || second < 4) {
    continueWith(is, text);
    return readFtmsCopy(is);
  }
  std::istringstream firstCopy(text.substr(0, second - 4));
  std::istringstream secondCopy(text.substr(second - 4));
  ICalibrationTransformatorPtr first;
  // Only the first copy may fail quietly. An exception from the second one reaches the caller even
  // if the first was readable.
  try {
    first = readFtmsCopy(firstCopy);
  } catch (std::exception const&) {
    first.reset();
  }
  ICalibrationTransformatorPtr const last = readFtmsCopy(secondCopy);
  if (first && !first->Equals(*last)) {
    QARN_THROW(std::runtime_error("calibration text form: the two copies of the FTMS constants differ"));
  }
  std::string rest;
  // Reading the second copy left its unread text in its own stream; it is moved to the caller's
  // stream here.
  std::getline(secondCopy, rest);
  continueWith(is, rest);
  // Both are equal when the first exists, so either would serve.
  return first ? first : last;
}

ICalibrationTransformatorPtr DeserializeFromStringLinear(std::istringstream& is) {
  std::string word;
  is >> word;
  if (!oneOf(word, std::array<char const*, 3>{"V1.0CLinearCalibrationConstants", "V2.0CLinearCalibrationConstants",
                                              "V3.0CLinearCalibrationConstants"})) {
    QARN_THROW(std::runtime_error(
        "qarn::calibration::DeserializeFromStringLinear: Calibration deserialization failed: invalid calibration constants prefix "
        "string: Expected one of 'V1.0CLinearCalibrationConstants', 'V2.0CLinearCalibrationConstants', "
        "'V3.0CLinearCalibrationConstants', but read '" +
        word + "'."));
  }
  ICalibrationConstantsPhysicalLinearPtr const physical = createCalibrationConstantsPhysicalLinear();
  ICalibrationConstantsFunctionalLinearPtr const functional = createCalibrationConstantsFunctionalLinear();
  // Evaluated from the inside out: the physical record is read first, then the functional one, and
  // the rest returns to the stream.
  continueWith(is, readRecord(*functional, readRecord(*physical, restOfLine(is))));
  return ICalibrationTransformatorPtr(createCalibrationTransformatorLinear(functional, physical).release());
}

}  // namespace qarn::calibration::detail
