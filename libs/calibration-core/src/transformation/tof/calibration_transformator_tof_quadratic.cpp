/*
 * Implements the TOF1 model with an added quadratic term, so that flight time is c0 + sqrt(1e12 /
 * c1) * x + c2 * x * x with x = sqrt(mass), and supplies its copying, mass range and blob output.
 */
#include <calibration-core/transformation/tof/calibration_transformator_tof_quadratic.hpp>

#include <calibration-core/serialization/legacy_blob.hpp>

#include <calibration-core/factories/tof_constants_factory.hpp>
#include <calibration-core/utilities/monotonic_range.hpp>

#include "transformation/tof_transformator_base_impl.hpp"

#include <cmath>

namespace qarn::calibration::Transformation {

template class Transformator<CalibrationTransformatorTOFQuadratic, RMQuadratic<SquareRoot>, RILinear, ConstantsSettingNoAction>;
template class TofTransformator<CalibrationTransformatorTOFQuadratic, RMQuadratic<SquareRoot>, RILinear>;

// Delegates to the constructor below with the records the factories create by default.
CalibrationTransformatorTOFQuadratic::CalibrationTransformatorTOFQuadratic()
    : CalibrationTransformatorTOFQuadratic(createCalibrationConstantsFunctionalTOF1(), createCalibrationConstantsPhysicalTOF()) {}

CalibrationTransformatorTOFQuadratic::CalibrationTransformatorTOFQuadratic(ICalibrationConstantsFunctionalTOF1Ptr const& functional,
                                                                           ICalibrationConstantsPhysicalTOFPtr const& physical)
    : TofTransformator(2, functional, physical) {}

// Rebuilds the base from the other object's constants, index offset and measurement mode info; a
// new member would have to be carried over here for Clone() to keep it.
CalibrationTransformatorTOFQuadratic::CalibrationTransformatorTOFQuadratic(CalibrationTransformatorTOFQuadratic const& other)
    : ICloneable(),
      ICalibrationTransformator(),
      ICalibrationSerializationTransformators(),
      TofTransformator(2, other.GetFunctionalConstants(), other.GetPhysicalConstants(), other.GetIndexOffset(),
                       other.GetMeasurementModeInfo()) {}

std::unique_ptr<ICloneable> CalibrationTransformatorTOFQuadratic::Clone() const {
  return std::make_unique<CalibrationTransformatorTOFQuadratic>(*this);
}

// A negative c2 makes the flight time turn back. With a slope of 1000 and c2 = -0.5 the derivative
// 1000 - x is zero at x = 1000, so the increase ends at mass 1000000. The range then goes through
// fixRangeRoundtrip together with this transformator, a step the linear model does without.
std::pair<double, double> CalibrationTransformatorTOFQuadratic::monotonicMassRange(double massInside) const {
  auto const& tof1 = dynamic_cast<ICalibrationConstantsFunctionalTOF1 const&>(functionalConstants());
  vigra::Polynomial<double> polynomial(2);
  polynomial[0] = tof1.GetC0();
  polynomial[1] = std::sqrt(1e12 / tof1.GetC1());
  polynomial[2] = tof1.GetC2();
  return fixRangeRoundtrip(*this, monotonicPolyShiftedSqrtRange(polynomial, massInside, 0.0));
}

// The acceptable error has no influence here; the range depends on the constants and massInside.
std::pair<double, double> CalibrationTransformatorTOFQuadratic::usableMassRange(double massInside, double) const {
  return monotonicMassRange(massInside);
}

void CalibrationTransformatorTOFQuadratic::SerializeToBlob(std::vector<unsigned char>& blob) const { SerializeTofToBlob(*this, blob); }

int CalibrationTransformatorTOFQuadratic::GetTransformatorSerializeType() const { return tofSerializeType(false); }

}  // namespace qarn::calibration::Transformation
