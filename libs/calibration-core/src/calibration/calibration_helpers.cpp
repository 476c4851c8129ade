/*
 * Guards both ends of a calibration: the input lists before a fit and the finished model after it.
 * ValidateData applies the value and diversity checks to each list and then compares their
 * lengths. returnTrafoIfMonotonic lets a model through only if one monotonic mass range encloses
 * all reference masses. Failures are reported by exception.
 */
#include <calibration-core/calibration/calibration_helpers.hpp>
#include <calibration-core/calibration/i_calibrator.hpp>

#include <math-base/range.hpp>

#include <qarn/diag/throw.hpp>
#include <qarn/logging/logger.hpp>

#include <cmath>
#include <exception>
#include <stdexcept>
#include <utility>

namespace qarn::calibration::Calibration {

// Zero passes, since only values below zero are refused. An empty list passes too.
void CheckPositiveness(std::vector<double> const& values) {
  for (double const v : values) {
    // A NaN or infinite calibrant is no measurement: refusing it here keeps it out of every fit,
    // where it would turn the coefficients into NaN without any comparison noticing.
    if (!std::isfinite(v)) {
      QARN_THROW(std::invalid_argument(
          "qarn::calibration::Calibration::CheckPositiveness: Invalid calibration data: values: not finite"));
    }
    if (v < 0) {
      QARN_THROW(std::invalid_argument(
          "qarn::calibration::Calibration::CheckPositiveness: Invalid calibration data: values: times negative"));
    }
  }
}

// Comparing neighbours is enough: if no adjacent pair differs, all values are equal. For 5, 5, 7
// the second comparison differs and the check ends.
void CheckDiversity(std::vector<double> const& values) {
  for (std::size_t i = 1; i < values.size(); ++i) {
    if (!(values[i] == values[i - 1])) return;
  }
  // Lists with no value or a single one get through, which leaves one-point calibrations possible.
  if (values.size() >= 2) {
    QARN_THROW(std::invalid_argument(
        "qarn::calibration::Calibration::CheckDiversity: data must contain at least two different values"));
  }
}

// The mode is ignored, so its minimal number of points is not checked here. An empty second list
// passes its own checks and is caught by the length comparison.
void ValidateData(std::vector<double> const& first, std::vector<double> const& second, ICalibrationModePtr const&) {
  if (first.empty()) QARN_THROW(std::invalid_argument("qarn::calibration::Calibration::ValidateData: empty dataset"));
  CheckPositiveness(first);
  CheckDiversity(first);
  CheckPositiveness(second);
  CheckDiversity(second);
  if (second.size() != first.size()) {
    QARN_THROW(std::invalid_argument(
        "qarn::calibration::Calibration::ValidateData: unequal number of reference masses and raw values"));
  }
}

ICalibrationTransformatorPtr returnTrafoIfMonotonic(ICalibrationTransformatorPtr const& transformation,
                                                    std::vector<double> const& referenceMasses) {
  if (!transformation) QARN_THROW(std::invalid_argument("Expected non-zero trafo ptr."));
  auto const [smallest, largest] = math::range(referenceMasses);

  std::pair<double, double> monotonic;
  try {
    // The range is requested around the smallest mass, and the largest must then fall inside that
    // same range. Both limits are exclusive: with a range of 400 to 5000, references from 500 to
    // 4500 pass, but a largest mass of 5000 fails.
    monotonic = transformation->monotonicMassRange(smallest);
  } catch (std::exception const& e) {
    static logging::Logger log = logging::Logger::getLogger("qarn.calibration_core.returnTrafoIfMonotonic");
    logging::LoggerStream(log, logging::Level::INFO) << "Caught exception in monotonicMassRange(): " << e.what();
    // Callers see one error type for both causes; the original text survives only in the log.
    QARN_THROW(NonMonotonicCalibrationError());
  }
  // Written as negated "inside" tests so that a NaN bound (or reference mass) fails too.
  if (!(monotonic.first < smallest) || !(largest < monotonic.second)) QARN_THROW(NonMonotonicCalibrationError());
  return transformation;
}

}  // namespace qarn::calibration::Calibration
