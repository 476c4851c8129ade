/*
 * Implements the TOF2 model whose flight time is quadratic in sqrt(mass + dm), taking the
 * conversions from the base templates and adding copying, the increasing mass range and the blob
 * output.
 */
#include <calibration-core/transformation/tof2/calibration_transformator_tof2_quadratic.hpp>

#include <calibration-core/serialization/legacy_blob.hpp>

#include <calibration-core/utilities/monotonic_range.hpp>

#include "transformation/tof_transformator_base_impl.hpp"

#include <cmath>

namespace qarn::calibration::Transformation {

template class Transformator<CalibrationTransformatorTOF2Quadratic, RMShift<RMQuadratic<SquareRoot>>, RILinear,
                             ConstantsSettingNoAction>;
template class TofTransformator<CalibrationTransformatorTOF2Quadratic, RMShift<RMQuadratic<SquareRoot>>, RILinear>;

// The 2 passed to the base equals the degree of the polynomial built in monotonicMassRange; the
// copy constructor must pass the same number.
CalibrationTransformatorTOF2Quadratic::CalibrationTransformatorTOF2Quadratic(ICalibrationConstantsFunctionalTOF2Ptr const& functional,
                                                                             ICalibrationConstantsPhysicalTOFPtr const& physical)
    : TofTransformator(2, functional, physical) {}

CalibrationTransformatorTOF2Quadratic::CalibrationTransformatorTOF2Quadratic(CalibrationTransformatorTOF2Quadratic const& other)
    : ICloneable(),
      ICalibrationTransformator(),
      ICalibrationSerializationTransformators(),
      TofTransformator(2, other.GetFunctionalConstants(), other.GetPhysicalConstants(), other.GetIndexOffset(),
                       other.GetMeasurementModeInfo()) {}

std::unique_ptr<ICloneable> CalibrationTransformatorTOF2Quadratic::Clone() const {
  return std::make_unique<CalibrationTransformatorTOF2Quadratic>(*this);
}

// Finds where the flight time increases around massInside, then passes the range and this
// transformator to fixRangeRoundtrip. With a slope of 1000, c2 = -0.5 and dm = 25 the increase
// ends at x = 1000, which is mass 1000000 - 25 = 999975.
std::pair<double, double> CalibrationTransformatorTOF2Quadratic::monotonicMassRange(double massInside) const {
  auto const& tof2 = dynamic_cast<ICalibrationConstantsFunctionalTOF2 const&>(functionalConstants());
  vigra::Polynomial<double> polynomial(2);
  polynomial[0] = tof2.GetC0();
  polynomial[1] = std::sqrt(1e12 / tof2.GetC1());
  // c2 enters directly, whereas c1 needs the conversion above because it is stored in reciprocal
  // form.
  polynomial[2] = tof2.GetC2();
  return fixRangeRoundtrip(*this, monotonicPolyShiftedSqrtRange(polynomial, massInside, tof2.GetDM()));
}

// Returns the monotonic range whatever error the caller would accept.
std::pair<double, double> CalibrationTransformatorTOF2Quadratic::usableMassRange(double massInside, double) const {
  return monotonicMassRange(massInside);
}

// The TOF2 writer goes with the true flag in GetTransformatorSerializeType(); the TOF1 classes
// pair SerializeTofToBlob with false.
void CalibrationTransformatorTOF2Quadratic::SerializeToBlob(std::vector<unsigned char>& blob) const { SerializeTof2ToBlob(*this, blob); }

int CalibrationTransformatorTOF2Quadratic::GetTransformatorSerializeType() const { return tofSerializeType(true); }

}  // namespace qarn::calibration::Transformation
