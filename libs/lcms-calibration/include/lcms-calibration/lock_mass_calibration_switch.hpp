#pragma once

#include <lcms-calibration/lcms_calibration_tables.hpp>

#include <parameters/i_parameterset.hpp>

#include <boost/mpl/vector.hpp>

#include <cstddef>

namespace qarn::algorithm {

namespace lcms_calibration_detail {

/// The switch's setting: "enable" (required, default false), logged when read.
class LockMassSwitchSetting {
public:
  static void getParameterDefinition(qarn::mavo::IParameterSet& definition);
  void setParameters(qarn::mavo::IParameterSet const& parameters);
  /// 1 (to the lock-mass calibration) when enabled, else 0 (past it).
  std::size_t port() const { return enable_ ? 1 : 0; }

private:
  bool enable_ = false;
};

}  // namespace lcms_calibration_detail

/// Router body that sends the recalibrated run to the lock-mass calibration or past it; the item
/// passes unchanged.
template <class InputTypelist = boost::mpl::vector<LCMSSpectrumTable>>
class LockMassCalibrationSwitch : public lcms_calibration_detail::LockMassSwitchSetting {
public:
  using input_typelist = InputTypelist;

  template <class... Payload>
  std::size_t decide(Payload const&...) const {
    return port();
  }
};

}  // namespace qarn::algorithm
