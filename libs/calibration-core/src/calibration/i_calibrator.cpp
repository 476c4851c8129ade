/*
 * Gives calibrators a default for recalibration, which is to refuse it with std::runtime_error,
 * and gives the error for a non-monotonic curve its fixed message.
 */
#include <calibration-core/calibration/i_calibrator.hpp>

#include <qarn/diag/throw.hpp>

namespace qarn::calibration {

// RecalibrationControl catches this exception and treats it as a failed fit, so there it never
// reaches the caller.
ICalibrationTransformatorPtr ICalibrator::Recalibrate(ICalibrationTransformator const&, std::vector<double> const&,
                                                      std::vector<double> const&, ICalibrationMode::ModeId) const {
  QARN_THROW(std::runtime_error("Recalibration not supported by this calibrator."));
}

std::size_t ICalibrator::getMinNumCalibrantsForFullRecal(ICalibrationMode::ModeId) const {
  QARN_THROW(std::runtime_error("Recalibration not supported by this calibrator."));
}

ICalibrator::~ICalibrator() = default;

NonMonotonicCalibrationError::NonMonotonicCalibrationError()
    : std::runtime_error(
          "Unusual calibration data: the fitted calibration curve is not strictly monotonically increasing everywhere "
          "inside the calibrant range.") {}

}  // namespace qarn::calibration
