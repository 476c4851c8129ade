/*
 * Extends a set of time-of-flight constants with temperatures, correction factors and a
 * compensation mode. An inner TOF1 record holds the coefficients and the calibration mode, and
 * comparing, printing, writing and reading each combine its result with the added members. In the
 * text the TOF1 values come first, so the inner record must read before the rest is parsed.
 * Setting new temperatures also changes the compensation mode.
 */
#include "constants/tof/calibration_constants_functional_tof1_temperature_compensation.hpp"

#include "utilities/constants_text.hpp"

#include <calibration-core/utilities/remembered_cast.hpp>
#include <calibration-core/utilities/serialize_vector.hpp>

#include <qarn/diag/throw.hpp>

#include <boost/pointer_cast.hpp>

#include <sstream>
#include <stdexcept>
#include <utility>

namespace qarn::calibration::Constants {

CalibrationConstantsFunctionalTOF1TemperatureCompensation::CalibrationConstantsFunctionalTOF1TemperatureCompensation(
    std::vector<double> const& temperatures)
    : temperatures_(temperatures) {}

CalibrationConstantsFunctionalTOF1TemperatureCompensation::CalibrationConstantsFunctionalTOF1TemperatureCompensation(
    double c0, double c1, double c2, std::vector<double> const& temperatures)
    : tof1_(c0, c1, c2), temperatures_(temperatures) {}

// `mode` is the compensation mode. The inner record is built from three coefficients and so gets
// calibration mode -1.
CalibrationConstantsFunctionalTOF1TemperatureCompensation::CalibrationConstantsFunctionalTOF1TemperatureCompensation(
    double c0, double c1, double c2, std::vector<double> const& temperatures, int mode)
    : tof1_(c0, c1, c2), temperatures_(temperatures), compensationMode_(mode) {}

CalibrationConstantsFunctionalTOF1TemperatureCompensation::CalibrationConstantsFunctionalTOF1TemperatureCompensation(
    double c0, double c1, double c2, std::vector<double> const& temperatures, std::vector<double> const& correctionFactors,
    int mode)
    : tof1_(c0, c1, c2), temperatures_(temperatures), correctionFactors_(correctionFactors), compensationMode_(mode) {}

CalibrationConstantsFunctionalTOF1TemperatureCompensation::CalibrationConstantsFunctionalTOF1TemperatureCompensation(
    ICalibrationConstantsFunctionalTemperatureCompensationPtr const& other) {
  // The temperature interface gives no access here to c0, c1 and c2, so the source must offer the
  // TOF1 interface too. The check comes before any copying. Unlike the constructors taking
  // coefficients, this one carries over the calibration mode.
  auto const tof1 = rememberedPointerCast<ICalibrationConstantsFunctionalTOF1>(other);
  if (!tof1) {
    QARN_THROW(std::invalid_argument(
        "qarn::calibration::Transformation::CalibrationConstantsFunctionalTOF1TemperatureCompensation::"
        "CalibrationConstantsFunctionalTOF1TemperatureCompensation: tempCompConsts is not of type "
        "ICalibrationConstantsFunctionalTOF1"));
  }
  // The inner record is always a plain TOF1 record, also when `other` is a record of this class,
  // so the text and debug forms hold the TOF1 values once.
  tof1_ = CalibrationConstantsFunctionalTOF1(tof1->GetC0(), tof1->GetC1(), tof1->GetC2(), tof1->GetCalibMode());
  temperatures_ = other->GetTemperatures();
  correctionFactors_ = other->GetCorrectionFactors();
  compensationMode_ = other->GetCompensationMode();
}

std::unique_ptr<ICloneable> CalibrationConstantsFunctionalTOF1TemperatureCompensation::Clone() const {
  return std::make_unique<CalibrationConstantsFunctionalTOF1TemperatureCompensation>(*this);
}

bool CalibrationConstantsFunctionalTOF1TemperatureCompensation::Equals(ICalibrationConstantsFunctionalPtr const& other) const {
  auto const tc = rememberedPointerCast<ICalibrationConstantsFunctionalTemperatureCompensation>(other);
  if (!tc) return false;
  // The inner record receives the whole of `other` and picks out its TOF1 interface. Coefficients
  // may differ by the rounding tolerance, temperatures must match exactly, and correction factors
  // are not compared.
  return GetCompensationMode() == tc->GetCompensationMode() && tof1_.Equals(other) &&
         detail::exactlyEqual(temperatures_, tc->GetTemperatures());
}

std::string CalibrationConstantsFunctionalTOF1TemperatureCompensation::ToString() const {
  std::ostringstream os;
  os << tof1_.ToString() << "\tCalibrationConstantsFunctionalTOF1TemperatureCompensation[ compensation mode = "
     << GetCompensationMode() << ", temperatures: (";
  detail::writeList(os, temperatures_);
  os << "), correction factors: (";
  detail::writeList(os, correctionFactors_);
  os << ")] \n";
  return os.str();
}

void CalibrationConstantsFunctionalTOF1TemperatureCompensation::SetTemperatures(std::vector<double> const& temperatures) {
  temperatures_ = temperatures;
  // New temperatures put the record back into reference mode, so a mode given to a constructor or
  // read from text is lost. The correction factors stay as they were.
  compensationMode_ = TEMPERATURE_COMPENSATION_REFERENCE;
}

void CalibrationConstantsFunctionalTOF1TemperatureCompensation::SerializeToString(std::string& text) const {
  tof1_.SerializeToString(text);
  std::ostringstream os;
  os << GetCompensationMode() << ' ';
  // A list of zeros as long as the temperatures holds a place in the layout; the reader has to
  // step over it to reach the real list.
  SerializeVector(std::vector<double>(temperatures_.size(), 0.0), os);
  SerializeVector(temperatures_, os);
  SerializeVector(correctionFactors_, os);
  // These four values are derived from the record. The reader stops after the correction factors,
  // so they are left in the rest it returns.
  os << GetA0() << ' ' << GetA1() << ' ' << GetA2() << ' ' << (IsTemperatureCompensated() ? 1 : 0) << ' ';
  text += os.str();
}

ConstantsReadResult CalibrationConstantsFunctionalTOF1TemperatureCompensation::DeserializeFromStringChecked(std::string text) {
  // If the TOF1 values cannot be read, the rest is the whole text again; parsing still goes on
  // from its start, but the result stays incomplete.
  ConstantsReadResult const tof1 = tof1_.DeserializeFromStringChecked(std::move(text));
  std::istringstream is(tof1.rest);
  bool complete = tof1.complete;
  if (!(is >> compensationMode_)) complete = false;
  std::vector<double> discarded;
  // The call stands before `&& complete` so that it runs even after an earlier failure. The other
  // way round, short-circuiting would skip the list and leave the members below with their old
  // contents.
  complete = DeserializeVector(discarded, is) && complete;
  complete = DeserializeVector(temperatures_, is) && complete;
  complete = DeserializeVector(correctionFactors_, is) && complete;
  return {detail::restOfLine(is), complete};
}

}  // namespace qarn::calibration::Constants
