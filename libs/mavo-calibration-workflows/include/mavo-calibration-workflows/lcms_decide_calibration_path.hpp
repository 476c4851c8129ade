#pragma once

#include <mavo-calibration-workflows/decide_calibration_path_setting.hpp>

#include <calibration-core/transformation/i_calibration_transformator.hpp>
#include <ioutils/ms_input_info.hpp>

#include <boost/mpl/vector.hpp>

#include <cstddef>

namespace qarn::mavo_calibration::lcms {

/// Router body of the LC-MS calibration handling: the same decision as the ion-mobility router,
/// on items that also carry the acquisition's map and reference transformation (both passed on
/// untouched; only the description is read).
template <class LCMSMap>
class DecideCalibrationPath : public DecideCalibrationPathSetting {
public:
  using input_typelist =
      boost::mpl::vector<qarn::io::mavo::MsInputInfo, LCMSMap, qarn::calibration::ICalibrationTransformatorConstPtr>;

  DecideCalibrationPath() : DecideCalibrationPathSetting("qarn.mavo_calibration.lcms.DecideCalibrationPath") {}

  std::size_t decide(qarn::io::mavo::MsInputInfo const& input, LCMSMap const&,
                     qarn::calibration::ICalibrationTransformatorConstPtr const&) const {
    return decideFor(input);
  }
};

}  // namespace qarn::mavo_calibration::lcms
