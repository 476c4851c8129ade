/*
 * Implements the TOF2 model whose flight time is linear in sqrt(mass + dm), taking the conversions
 * from the base templates and adding construction, copying, the increasing mass range and the blob
 * output.
 */
#include <calibration-core/transformation/tof2/calibration_transformator_tof2_linear.hpp>

#include <calibration-core/serialization/legacy_blob.hpp>

#include <calibration-core/factories/tof2_constants_factory.hpp>
#include <calibration-core/factories/tof_constants_factory.hpp>
#include <calibration-core/utilities/monotonic_range.hpp>

#include "transformation/tof_transformator_base_impl.hpp"

#include <cmath>

namespace qarn::calibration::Transformation {

// RMShift wraps the linear model that TOF1 uses unshifted; this wrapper and the dm passed in
// monotonicMassRange have to describe the same shift.
template class Transformator<CalibrationTransformatorTOF2Linear, RMShift<RMLinear<SquareRoot>>, RILinear, ConstantsSettingNoAction>;
template class TofTransformator<CalibrationTransformatorTOF2Linear, RMShift<RMLinear<SquareRoot>>, RILinear>;

CalibrationTransformatorTOF2Linear::CalibrationTransformatorTOF2Linear()
    : CalibrationTransformatorTOF2Linear(createCalibrationConstantsFunctionalTOF2(), createCalibrationConstantsPhysicalTOF()) {}

CalibrationTransformatorTOF2Linear::CalibrationTransformatorTOF2Linear(ICalibrationConstantsFunctionalTOF2Ptr const& functional,
                                                                       ICalibrationConstantsPhysicalTOFPtr const& physical)
    : TofTransformator(1, functional, physical) {}

// Clone() depends on this constructor, which passes on the constants, index offset and measurement
// mode info by hand.
CalibrationTransformatorTOF2Linear::CalibrationTransformatorTOF2Linear(CalibrationTransformatorTOF2Linear const& other)
    : ICloneable(),
      ICalibrationTransformator(),
      ICalibrationSerializationTransformators(),
      TofTransformator(1, other.GetFunctionalConstants(), other.GetPhysicalConstants(), other.GetIndexOffset(),
                       other.GetMeasurementModeInfo()) {}

std::unique_ptr<ICloneable> CalibrationTransformatorTOF2Linear::Clone() const {
  return std::make_unique<CalibrationTransformatorTOF2Linear>(*this);
}

// The polynomial's variable is sqrt(mass + dm), so dm goes to the range search as a separate
// argument and not into a coefficient. With c0 = 100, c1 = 1e6 and dm = 25, mass 600 gives x = 25
// and a flight time of 100 + 1000 * 25 = 25100.
std::pair<double, double> CalibrationTransformatorTOF2Linear::monotonicMassRange(double massInside) const {
  auto const& tof2 = dynamic_cast<ICalibrationConstantsFunctionalTOF2 const&>(functionalConstants());
  vigra::Polynomial<double> polynomial(1);
  polynomial[0] = tof2.GetC0();
  polynomial[1] = std::sqrt(1e12 / tof2.GetC1());
  return monotonicPolyShiftedSqrtRange(polynomial, massInside, tof2.GetDM());
}

// The second argument is unused, in contrast to the cubic model, which narrows its range by
// round-trip error.
std::pair<double, double> CalibrationTransformatorTOF2Linear::usableMassRange(double massInside, double) const {
  return monotonicMassRange(massInside);
}

void CalibrationTransformatorTOF2Linear::SerializeToBlob(std::vector<unsigned char>& blob) const { SerializeTof2ToBlob(*this, blob); }

// The flag is true in the TOF2 classes, which write with SerializeTof2ToBlob, and false in the
// TOF1 classes.
int CalibrationTransformatorTOF2Linear::GetTransformatorSerializeType() const { return tofSerializeType(true); }

}  // namespace qarn::calibration::Transformation
