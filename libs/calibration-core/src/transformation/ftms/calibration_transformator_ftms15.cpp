/*
 * Binds the shared Transformator template to the FTMS model that works on FTMS1356 constants, and
 * adds cloning, description, blob and text output. The base holds the constants; the setters here
 * change them through the base and then call ReapplyConstants so that the model follows. Blob and
 * description go through helpers in detail, while the text fields are written out here. Cloning
 * runs through the copy constructor, which reads the other object by its getters.
 */
#include <calibration-core/transformation/ftms/calibration_transformator_ftms15.hpp>

#include <calibration-core/serialization/transformation_text.hpp>

#include <calibration-core/factories/ftms_constants_factory.hpp>

#include "transformation/ftms/ftms_model_forms.hpp"
#include "transformation/model_forms.hpp"
#include "transformation/transformator_base_impl.hpp"

#include <qarn/diag/throw.hpp>

#include <sstream>
#include <stdexcept>

namespace qarn::calibration::Transformation {

// Explicit instantiation: the template's members for this set of policies are generated in this
// translation unit. The policy list has to match the base class that the class definition names.
template class Transformator<CalibrationTransformatorFTMS15, RMReciprocal<RMQuadraticTilt>, IndexCheck<RILinear, FTMSIndexChecker>,
                             ConstantsSettingAdjustForFTMS>;

CalibrationTransformatorFTMS15::CalibrationTransformatorFTMS15()
    : CalibrationTransformatorFTMS15(createCalibrationConstantsFunctionalFTMS1356(), createCalibrationConstantsPhysicalFTMS()) {}

CalibrationTransformatorFTMS15::CalibrationTransformatorFTMS15(ICalibrationConstantsFunctionalFTMS1356Ptr const& functional,
                                                               ICalibrationConstantsPhysicalFTMSPtr const& physical)
    : Transformator(functional, physical, 0.0, IMeasurementModeInfoPtr()) {}

// tilt_ lives outside the constants handed to the base, so it is copied on its own. A member added
// later must be named here too, because a hand-written copy constructor copies nothing by itself.
CalibrationTransformatorFTMS15::CalibrationTransformatorFTMS15(CalibrationTransformatorFTMS15 const& other)
    : ICloneable(),
      ICalibrationTransformator(),
      ICalibrationTransformatorFTMS(),
      ICalibrationTransformatorFTMSQuadratic(),
      ICalibrationSerializationTransformators(),
      Transformator(other.GetFunctionalConstants(), other.GetPhysicalConstants(), other.GetIndexOffset(),
                    other.GetMeasurementModeInfo()),
      tilt_(other.GetTilt()) {}

std::unique_ptr<ICloneable> CalibrationTransformatorFTMS15::Clone() const { return std::make_unique<CalibrationTransformatorFTMS15>(*this); }

std::string CalibrationTransformatorFTMS15::ToString() const {
  bool const own = dynamic_cast<ICalibrationConstantsFunctionalFTMS1356 const*>(&functionalConstants()) != nullptr;
  return detail::ftmsDescription("CalibrationTransformatorFTMS15", GetTransformatorSerializePraefix(), own, functionalConstants(),
                                 physicalConstants(), measurementModeInfo(), GetIndexOffset());
}

void CalibrationTransformatorFTMS15::SetCalibMode(int const& calibMode) {
  Transformator::SetCalibMode(calibMode);
  // Has to follow the base call: run earlier, it would reapply the constants with the old mode.
  ReapplyConstants();
}

void CalibrationTransformatorFTMS15::AssimilateIndexOffset() {
  Transformator::AssimilateIndexOffset();
  ReapplyConstants();
}

std::int32_t CalibrationTransformatorFTMS15::GetFTMSRawMode() const {
  return dynamic_cast<ICalibrationConstantsFunctionalFTMS const&>(functionalConstants()).GetFTMSRawMode();
}

// The reference cast throws std::bad_cast for a record that is not FTMS; the raw mode is then not
// set and nothing is reapplied.
void CalibrationTransformatorFTMS15::SetFTMSRawMode(std::int32_t const& rawMode) {
  dynamic_cast<ICalibrationConstantsFunctionalFTMS&>(functionalConstantsForChange()).SetFTMSRawMode(rawMode);
  ReapplyConstants();
}

// The values are checked and collected before the blob is touched, so a throw leaves it as it was.
// Constants that implement FTMS1356 but not FTMS04 are refused in modes 0 and 4, and mode 2 is
// refused too, whereas the text form has no mode check of its own.
void CalibrationTransformatorFTMS15::SerializeToBlob(std::vector<unsigned char>& blob) const {
  detail::appendFTMSBlock(blob, detail::ftmsBlockValues(functionalConstants(), physicalConstants()));
}

// The type number follows the constants and not just the class: 0x101 without space charge
// correction, 0x102 with it.
int CalibrationTransformatorFTMS15::GetTransformatorSerializeType() const {
  auto const& ftms = dynamic_cast<ICalibrationConstantsFunctionalFTMS const&>(functionalConstants());
  return 0x101 + (ftms.IsSpaceChargeCorrected() ? 1 : 0);
}

void CalibrationTransformatorFTMS15::SerializeToString(std::string& text) const { SerializeTransformatorTemplate(*this, text); }

// Field order differs from the blob: here size comes before the calibration mode, which is the
// first field there. Both casts throw std::bad_cast before the text is touched.
void CalibrationTransformatorFTMS15::SerializeDataToString(std::string& text) const {
  auto const& functional = dynamic_cast<ICalibrationConstantsFunctionalFTMS1356 const&>(functionalConstants());
  auto const& physical = dynamic_cast<ICalibrationConstantsPhysicalFTMS const&>(physicalConstants());
  std::ostringstream os;
  // A double needs 17 significant digits to survive a round trip through text; the stream default
  // of 6 would lose some.
  os.precision(18);
  os << GetTransformatorSerializePraefix() << ' ' << functional.GetAlpha() << ' ' << functional.GetBeta() << ' '
     << functional.GetFrequencyHigh() << ' ' << (functional.GetTilt() ? 1 : 0) << ' ' << physical.GetSize() << ' '
     << functional.GetCalibMode() << ' ' << functional.GetFTMSRawMode() << ' ' << physical.GetFrequencyLow() << ' '
     << physical.GetFrequencyWidth() << ' ';
  std::string const group = os.str();
  // The same group goes out twice. It ends in a blank already, so the extra one makes the text end
  // in two.
  text += group;
  text += group;
  text += ' ';
}

}  // namespace qarn::calibration::Transformation
