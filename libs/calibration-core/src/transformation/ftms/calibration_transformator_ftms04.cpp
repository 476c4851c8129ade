/*
 * Provides a concrete FTMS transformator on top of the shared Transformator template, which
 * supplies the conversions and holds the constants. This code adds construction, copying, the raw
 * mode and serialization. Operations that change state call ReapplyConstants as their last step,
 * and those that need FTMS-specific constants cast the generic ones held by the template.
 */
#include <calibration-core/transformation/ftms/calibration_transformator_ftms04.hpp>

#include <calibration-core/serialization/transformation_text.hpp>

#include <calibration-core/factories/ftms_constants_factory.hpp>

#include "transformation/ftms/ftms_model_forms.hpp"
#include "transformation/model_forms.hpp"
#include "transformation/transformator_base_impl.hpp"

#include <qarn/diag/throw.hpp>

#include <stdexcept>

namespace qarn::calibration::Transformation {

// Generates the template's members for this class here, where the implementation headers are
// included.
template class Transformator<CalibrationTransformatorFTMS04, RMReciprocal<RMLinear<NoSquareRoot>>,
                             IndexCheck<RILinear, FTMSIndexChecker>, ConstantsSettingAdjustForFTMS>;

CalibrationTransformatorFTMS04::CalibrationTransformatorFTMS04()
    : CalibrationTransformatorFTMS04(createCalibrationConstantsFunctionalFTMS04(), createCalibrationConstantsPhysicalFTMS()) {}

// Starts with index offset 0.0 and a null measurement mode info.
CalibrationTransformatorFTMS04::CalibrationTransformatorFTMS04(ICalibrationConstantsFunctionalFTMS04Ptr const& functional,
                                                               ICalibrationConstantsPhysicalFTMSPtr const& physical)
    : Transformator(functional, physical, 0.0, IMeasurementModeInfoPtr()) {}

// Builds the copy from the four values read through the getters, and default-constructs the
// interface bases. Clone relies on this constructor, so state added later must be passed on here
// too or clones will lose it.
CalibrationTransformatorFTMS04::CalibrationTransformatorFTMS04(CalibrationTransformatorFTMS04 const& other)
    : ICloneable(),
      ICalibrationTransformator(),
      ICalibrationTransformatorFTMS(),
      ICalibrationSerializationTransformators(),
      Transformator(other.GetFunctionalConstants(), other.GetPhysicalConstants(), other.GetIndexOffset(),
                    other.GetMeasurementModeInfo()) {}

std::unique_ptr<ICloneable> CalibrationTransformatorFTMS04::Clone() const { return std::make_unique<CalibrationTransformatorFTMS04>(*this); }

std::string CalibrationTransformatorFTMS04::ToString() const {
  // The functional constants may be of another type than this class's own, so the description is
  // told which case applies.
  bool const own = dynamic_cast<ICalibrationConstantsFunctionalFTMS04 const*>(&functionalConstants()) != nullptr;
  return detail::ftmsDescription("CalibrationTransformatorFTMS04", GetTransformatorSerializePraefix(), own, functionalConstants(),
                                 physicalConstants(), measurementModeInfo(), GetIndexOffset());
}

void CalibrationTransformatorFTMS04::SetCalibMode(int const& calibMode) {
  Transformator::SetCalibMode(calibMode);
  // Must follow the base call, so that it works on the new mode and not on the old one.
  ReapplyConstants();
}

void CalibrationTransformatorFTMS04::AssimilateIndexOffset() {
  Transformator::AssimilateIndexOffset();
  ReapplyConstants();
}

std::int32_t CalibrationTransformatorFTMS04::GetFTMSRawMode() const {
  // Throws std::bad_cast if the constants held are not FTMS constants.
  return dynamic_cast<ICalibrationConstantsFunctionalFTMS const&>(functionalConstants()).GetFTMSRawMode();
}

void CalibrationTransformatorFTMS04::SetFTMSRawMode(std::int32_t const& rawMode) {
  dynamic_cast<ICalibrationConstantsFunctionalFTMS&>(functionalConstantsForChange()).SetFTMSRawMode(rawMode);
  ReapplyConstants();
}

void CalibrationTransformatorFTMS04::SerializeToBlob(std::vector<unsigned char>& blob) const {
  // The pointer cast allows a descriptive error in place of std::bad_cast, and the check comes
  // before anything is appended, so blob is unchanged on this failure.
  if (dynamic_cast<ICalibrationConstantsFunctionalFTMS04 const*>(&functionalConstants()) == nullptr) {
    QARN_THROW(std::runtime_error(
        "CalibrationTransformatorFTMS04::SerializeToBlob: expected functional constants to be of type "
        "ICalibrationConstantsFunctionalFTMS04. Dynamic cast failed."));
  }
  detail::appendFTMSBlock(blob, detail::ftmsBlockValues(functionalConstants(), physicalConstants()));
}

int CalibrationTransformatorFTMS04::GetTransformatorSerializeType() const {
  auto const& ftms = dynamic_cast<ICalibrationConstantsFunctionalFTMS const&>(functionalConstants());
  // Gives 0x101 without space charge correction and 0x102 with it, so the number depends on the
  // current constants and not on the class alone.
  return 0x101 + (ftms.IsSpaceChargeCorrected() ? 1 : 0);
}

void CalibrationTransformatorFTMS04::SerializeToString(std::string& text) const { SerializeTransformatorTemplate(*this, text); }

void CalibrationTransformatorFTMS04::SerializeDataToString(std::string& text) const {
  std::string const functional = detail::constantsText(functionalConstants(), "Functional");
  std::string const physical = detail::constantsText(physicalConstants(), "Physical");
  // With prefix P, functional text F and physical text Q the group is "P FQ", and the text grows
  // by "P FQP FQ ". Existing content is kept. All parts are built before the first append, so an
  // exception while formatting them leaves text unchanged.
  std::string const group = GetTransformatorSerializePraefix() + ' ' + functional + physical;
  text += group;
  text += group;
  text += ' ';
}

}  // namespace qarn::calibration::Transformation
