#pragma once

#include <mavo-calibration-workflows/decide_calibration_path_setting.hpp>

#include <ioutils/ms_input_info.hpp>

#include <boost/mpl/vector.hpp>

#include <cstddef>

namespace qarn::mavo_calibration::tims {

/// Router body of the ion-mobility calibration handling: routes the acquisition description to
/// the recalibration path (port 0) or past it (port 1).
class DecideCalibrationPath : public DecideCalibrationPathSetting {
public:
  using input_typelist = boost::mpl::vector<qarn::io::mavo::MsInputInfo>;

  DecideCalibrationPath() : DecideCalibrationPathSetting("qarn.mavo_calibration.tims.DecideCalibrationPath") {}

  std::size_t decide(qarn::io::mavo::MsInputInfo const& input) const { return decideFor(input); }
};

}  // namespace qarn::mavo_calibration::tims
