/*
 * Creates measurement mode records as shared objects behind their interface; the four values have
 * one type, so the compiler does not notice when two of them are swapped.
 */
#include <calibration-core/factories/measurement_mode_info_factory.hpp>

#include "transformation/measurement_mode_info.hpp"

#include <boost/make_shared.hpp>

namespace qarn::calibration {

IMeasurementModeInfoPtr createMeasurementModeInfo() { return boost::make_shared<Transformation::MeasurementModeInfo>(); }

IMeasurementModeInfoPtr createMeasurementModeInfo(std::uint8_t acquisitionMode, std::uint8_t polarity, std::uint8_t scanMode,
                                                  std::uint8_t msmsLevel) {
  return boost::make_shared<Transformation::MeasurementModeInfo>(acquisitionMode, polarity, scanMode, msmsLevel);
}

}  // namespace qarn::calibration
