/*
 * Implements the TOF1 model whose flight time is linear in the square root of the mass, taking the
 * conversions from the base templates and adding copying, the increasing mass range and the blob
 * output.
 */
#include <calibration-core/transformation/tof/calibration_transformator_tof_linear.hpp>

#include <calibration-core/serialization/legacy_blob.hpp>

#include <calibration-core/utilities/monotonic_range.hpp>

#include "transformation/tof_transformator_base_impl.hpp"

#include <cmath>

namespace qarn::calibration::Transformation {

// Explicit instantiation emits the base template members in this translation unit, where the
// implementation header is included.
template class Transformator<CalibrationTransformatorTOFLinear, RMLinear<SquareRoot>, RILinear, ConstantsSettingNoAction>;
template class TofTransformator<CalibrationTransformatorTOFLinear, RMLinear<SquareRoot>, RILinear>;

CalibrationTransformatorTOFLinear::CalibrationTransformatorTOFLinear(ICalibrationConstantsFunctionalTOF1Ptr const& functional,
                                                                     ICalibrationConstantsPhysicalTOFPtr const& physical)
    : TofTransformator(1, functional, physical) {}

// Clone() relies on this constructor. It carries over just what it names, so state added to the
// class must be added here too.
CalibrationTransformatorTOFLinear::CalibrationTransformatorTOFLinear(CalibrationTransformatorTOFLinear const& other)
    : ICloneable(),
      ICalibrationTransformator(),
      ICalibrationSerializationTransformators(),
      TofTransformator(1, other.GetFunctionalConstants(), other.GetPhysicalConstants(), other.GetIndexOffset(),
                       other.GetMeasurementModeInfo()) {}

std::unique_ptr<ICloneable> CalibrationTransformatorTOFLinear::Clone() const {
  return std::make_unique<CalibrationTransformatorTOFLinear>(*this);
}

// The polynomial is in sqrt(mass), with a shift of 0.0. c1 must be positive to give a finite
// slope: c1 = 1e6 gives sqrt(1e6) = 1000.
std::pair<double, double> CalibrationTransformatorTOFLinear::monotonicMassRange(double massInside) const {
  auto const& tof1 = dynamic_cast<ICalibrationConstantsFunctionalTOF1 const&>(functionalConstants());
  vigra::Polynomial<double> polynomial(1);
  polynomial[0] = tof1.GetC0();
  polynomial[1] = std::sqrt(1e12 / tof1.GetC1());
  return monotonicPolyShiftedSqrtRange(polynomial, massInside, 0.0);
}

// The acceptable error is ignored: the whole increasing range counts as usable.
std::pair<double, double> CalibrationTransformatorTOFLinear::usableMassRange(double massInside, double) const {
  return monotonicMassRange(massInside);
}

void CalibrationTransformatorTOFLinear::SerializeToBlob(std::vector<unsigned char>& blob) const { SerializeTofToBlob(*this, blob); }

int CalibrationTransformatorTOFLinear::GetTransformatorSerializeType() const { return tofSerializeType(false); }

}  // namespace qarn::calibration::Transformation
