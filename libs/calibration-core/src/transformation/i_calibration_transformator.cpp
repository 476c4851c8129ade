/*
 * Supplies general versions of a few transformator operations, for models that bring none of their
 * own. The ordered conversions fall back on the plain DIndexToMass and make no statement about
 * order, while the mass range queries throw.
 */
#include <calibration-core/transformation/i_calibration_transformator.hpp>

#include <qarn/diag/throw.hpp>

#include <stdexcept>

namespace qarn::calibration {

ICalibrationTransformator::MassOrder ICalibrationTransformator::DIndexToMassInOrder(std::vector<double>& values) const {
  // Converts in place. The result is not inspected, so Unchecked tells the caller not to count on
  // sorted masses.
  DIndexToMass(values);
  return MassOrder::Unchecked;
}

ICalibrationTransformator::MassOrder ICalibrationTransformator::DIndexToMassInOrder(std::vector<double> const& dIndices,
                                                                                  std::vector<double>& masses) const {
  // Earlier contents of masses are replaced, and the in-place overload then works on the copy,
  // which leaves a separate input vector unchanged.
  masses = dIndices;
  return DIndexToMassInOrder(masses);
}

std::pair<double, double> ICalibrationTransformator::monotonicMassRange(double) const {
  // Throws instead of returning a range that a caller could take for a real one.
  QARN_THROW(std::runtime_error("monotonicMassRange() not yet implemented for this particular transformator."));
}

std::pair<double, double> ICalibrationTransformator::usableMassRange(double, double) const {
  QARN_THROW(std::runtime_error("usableMassRange() not yet implemented for this particular transformator."));
}

}  // namespace qarn::calibration
