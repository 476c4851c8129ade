/*
 * Extends the TOF2 record with temperatures, correction factors and a compensation mode.
 * Comparison, printing and text conversion first call the TOF2 version and then handle the added
 * fields, so the TOF2 part comes first in the text. The compensation mode is separate from the
 * calibration mode of the base and decides whether the record counts as compensated. Writer and
 * reader must agree on the sequence of mode and three vectors.
 */
#include "constants/tof2/calibration_constants_functional_tof2_temperature_compensation.hpp"

#include "utilities/constants_text.hpp"

#include <calibration-core/interfaces/constants/functional_tof1.hpp>
#include <calibration-core/utilities/serialize_vector.hpp>

#include <qarn/diag/throw.hpp>

#include <boost/pointer_cast.hpp>

#include <sstream>
#include <stdexcept>
#include <utility>

namespace qarn::calibration::Constants {

CalibrationConstantsFunctionalTOF2TemperatureCompensation::CalibrationConstantsFunctionalTOF2TemperatureCompensation(
    std::vector<double> const& temperatures)
    : temperatures_(temperatures) {}

CalibrationConstantsFunctionalTOF2TemperatureCompensation::CalibrationConstantsFunctionalTOF2TemperatureCompensation(
    double c0, double c1, double c2, double c3, double dm, std::vector<double> const& temperatures)
    : CalibrationConstantsFunctionalTOF2(c0, c1, c2, c3, dm), temperatures_(temperatures) {}

// Here mode is the compensation mode. The calibration mode is not a parameter and becomes -1
// through the five-value base constructor.
CalibrationConstantsFunctionalTOF2TemperatureCompensation::CalibrationConstantsFunctionalTOF2TemperatureCompensation(
    double c0, double c1, double c2, double c3, double dm, std::vector<double> const& temperatures, int mode)
    : CalibrationConstantsFunctionalTOF2(c0, c1, c2, c3, dm), temperatures_(temperatures), compensationMode_(mode) {}

CalibrationConstantsFunctionalTOF2TemperatureCompensation::CalibrationConstantsFunctionalTOF2TemperatureCompensation(
    double c0, double c1, double c2, double c3, double dm, std::vector<double> const& temperatures,
    std::vector<double> const& correctionFactors, int mode)
    : CalibrationConstantsFunctionalTOF2(c0, c1, c2, c3, dm),
      temperatures_(temperatures),
      correctionFactors_(correctionFactors),
      compensationMode_(mode) {}

CalibrationConstantsFunctionalTOF2TemperatureCompensation::CalibrationConstantsFunctionalTOF2TemperatureCompensation(
    ICalibrationConstantsFunctionalTemperatureCompensationPtr const& other) {
  // TOF2 is tried first, so a record that offers both interfaces keeps its c3 and dm.
  if (auto const tof2 = boost::dynamic_pointer_cast<ICalibrationConstantsFunctionalTOF2>(other)) {
    SetC0(tof2->GetC0());
    SetC1(tof2->GetC1());
    SetC2(tof2->GetC2());
    SetC3(tof2->GetC3());
    SetDM(tof2->GetDM());
    SetCalibMode(tof2->GetCalibMode());
  } else if (auto const tof1 = boost::dynamic_pointer_cast<ICalibrationConstantsFunctionalTOF1>(other)) {
    // The base was default-constructed before this body runs, so c3 and dm, which TOF1 does not
    // have, stay 0.
    SetC0(tof1->GetC0());
    SetC1(tof1->GetC1());
    SetC2(tof1->GetC2());
    SetCalibMode(tof1->GetCalibMode());
  } else {
    QARN_THROW(std::invalid_argument(
        "CalibrationConstantsFunctionalTOF2TemperatureCompensation::CalibrationConstantsFunctionalTOF2TemperatureCompensation(("
        "ICalibrationConstantsFunctionalTemperatureCompensationPtr tempCompConsts): tempCompConsts is not of type "
        "ICalibrationConstantsFunctionalTOF2 or ICalibrationConstantsFunctionalTOF1."));
  }
  // An empty pointer fails both casts and has thrown by now, so other can be dereferenced here.
  // The mode is copied directly and not through SetTemperatures, which would reset it.
  temperatures_ = other->GetTemperatures();
  correctionFactors_ = other->GetCorrectionFactors();
  compensationMode_ = other->GetCompensationMode();
}

std::unique_ptr<ICloneable> CalibrationConstantsFunctionalTOF2TemperatureCompensation::Clone() const {
  return std::make_unique<CalibrationConstantsFunctionalTOF2TemperatureCompensation>(*this);
}

bool CalibrationConstantsFunctionalTOF2TemperatureCompensation::Equals(ICalibrationConstantsFunctionalPtr const& other) const {
  // Casts to this class rather than to an interface because the comparison reads the private
  // vectors of the other record.
  auto const tc = boost::dynamic_pointer_cast<CalibrationConstantsFunctionalTOF2TemperatureCompensation>(other);
  if (!tc) return false;
  return CalibrationConstantsFunctionalTOF2::Equals(other) && GetCompensationMode() == tc->GetCompensationMode() &&
         detail::exactlyEqual(temperatures_, tc->temperatures_) &&
         detail::exactlyEqual(correctionFactors_, tc->correctionFactors_);
}

std::string CalibrationConstantsFunctionalTOF2TemperatureCompensation::ToString() const {
  std::ostringstream os;
  os << "\tCalibrationConstantsFunctionalTOF2TemperatureCompensation[ compensation mode = " << GetCompensationMode()
     << " temperatures: (";
  detail::writeList(os, temperatures_);
  os << "), correction factors: (";
  detail::writeList(os, correctionFactors_);
  os << ")] \n";
  return CalibrationConstantsFunctionalTOF2::ToString() + os.str();
}

void CalibrationConstantsFunctionalTOF2TemperatureCompensation::SetTemperatures(std::vector<double> const& temperatures) {
  temperatures_ = temperatures;
  // New temperatures put the record back to not compensated, while the old factors stay. A caller
  // that wants another mode must therefore call SetCompensationMode after SetTemperatures, not
  // before.
  compensationMode_ = TEMPERATURE_COMPENSATION_REFERENCE;
}

void CalibrationConstantsFunctionalTOF2TemperatureCompensation::SerializeToString(std::string& text) const {
  CalibrationConstantsFunctionalTOF2::SerializeToString(text);
  std::ostringstream os;
  os << GetCompensationMode() << ' ';
  // The first vector is a placeholder: for the temperatures 20 and 30 it holds two zeros. The
  // reader expects a vector in this place and drops it, so leaving it out would make the
  // temperatures be taken for the placeholder.
  SerializeVector(std::vector<double>(temperatures_.size(), 0.0), os);
  SerializeVector(temperatures_, os);
  SerializeVector(correctionFactors_, os);
  // These four fields are derived from the coefficients and the mode. The reader does not store
  // them but hands them back as part of the rest of the line.
  os << GetA0() << ' ' << GetA1() << ' ' << GetA2() << ' ' << (IsTemperatureCompensated() ? 1 : 0) << ' ';
  text += os.str();
}

ConstantsReadResult CalibrationConstantsFunctionalTOF2TemperatureCompensation::DeserializeFromStringChecked(std::string text) {
  ConstantsReadResult const tof2 = CalibrationConstantsFunctionalTOF2::DeserializeFromStringChecked(std::move(text));
  // After a complete TOF2 read, rest starts at the compensation mode. After an incomplete one it
  // is the whole input, so the added fields are then parsed from its beginning; callers must go by
  // the complete flag, not by the stored values.
  std::istringstream is(tof2.rest);
  bool complete = tof2.complete;
  if (!(is >> compensationMode_)) complete = false;
  std::vector<double> discarded;
  // The call stands left of && so that it runs even when complete is already false. With the
  // operands swapped, a failure would skip the vector and leave it unread in the stream.
  complete = DeserializeVector(discarded, is) && complete;
  complete = DeserializeVector(temperatures_, is) && complete;
  complete = DeserializeVector(correctionFactors_, is) && complete;
  return {detail::restOfLine(is), complete};
}

}  // namespace qarn::calibration::Constants
