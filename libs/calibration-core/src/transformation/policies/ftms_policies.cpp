/*
 * Feeds FTMS constants into the conversion policies. The index checker takes its size from the
 * physical record, and the adjuster copies two mode settings from the functional record into the
 * physical one. The checker rejects a record of another kind, while the adjuster passes over it.
 */
#include <calibration-core/transformation/policies/ftms_policies.hpp>

#include <calibration-core/interfaces/constants/functional_ftms.hpp>
#include <calibration-core/interfaces/constants/physical_ftms.hpp>

#include <qarn/diag/throw.hpp>

#include <boost/pointer_cast.hpp>

#include <stdexcept>

namespace qarn::calibration::Transformation {

void FTMSIndexChecker::UpdatePhysicalConstants(ICalibrationConstantsPhysicalPtr const& physical) {
  auto const ftms = boost::dynamic_pointer_cast<ICalibrationConstantsPhysicalFTMS>(physical);
  if (!ftms) {
    QARN_THROW(std::logic_error(
        "qarn::calibration::Transformation::FTMSIndexChecker::UpdatePhysicalConstants(ICalibrationConstantsPhysicalPtr "
        "physConsts): This function can only be used with ICalibrationConstantsPhysicalFTMSPtr objects."));
  }
  // Replaces the size held so far; a failed cast throws before this, so the old size then stays.
  size_ = static_cast<double>(ftms->GetSize());
}

void ConstantsSettingAdjustForFTMS::Apply(ICalibrationConstantsFunctionalPtr& functional,
                                          ICalibrationConstantsPhysicalPtr& physical) const {
  auto const ftmsFunctional = boost::dynamic_pointer_cast<ICalibrationConstantsFunctionalFTMS>(functional);
  auto const ftmsPhysical = boost::dynamic_pointer_cast<ICalibrationConstantsPhysicalFTMS>(physical);
  // Records of other kinds are left alone; the conversion policies report what they lack.
  if (!ftmsFunctional || !ftmsPhysical) return;
  // The physical record is changed in place, so other holders of the same pointer see the new
  // modes too.
  ftmsPhysical->SetFTMSRawMode(ftmsFunctional->GetFTMSRawMode());
  ftmsPhysical->SetCalibMode(ftmsFunctional->GetCalibMode());
}

}  // namespace qarn::calibration::Transformation
