/*
 * Sets up the TOF2 model whose flight time is cubic in sqrt(mass + dm): construction, copying,
 * blob output and access to its constants. The mass ranges are computed in
 * calibration_transformator_tof2_cubic_ranges.cpp, which reads the coefficients through
 * tof2Constants() and traces through log_. Both constructors that fill the base also fetch the
 * logger, so log_ is set before a range can be requested.
 */
#include <calibration-core/transformation/tof2/calibration_transformator_tof2_cubic.hpp>

#include <calibration-core/serialization/legacy_blob.hpp>

#include <calibration-core/factories/tof2_constants_factory.hpp>
#include <calibration-core/factories/tof_constants_factory.hpp>

#include "transformation/tof_transformator_base_impl.hpp"

namespace qarn::calibration::Transformation {

template class Transformator<CalibrationTransformatorTOF2Cubic, RMShift<RMCubic<SquareRoot>>, RILinear, ConstantsSettingNoAction>;
template class TofTransformator<CalibrationTransformatorTOF2Cubic, RMShift<RMCubic<SquareRoot>>, RILinear>;

namespace {
char const* const kLoggerName = "qarn.calibration_core.CalibrationTransformatorTOF2Cubic";
}

CalibrationTransformatorTOF2Cubic::CalibrationTransformatorTOF2Cubic()
    : CalibrationTransformatorTOF2Cubic(createCalibrationConstantsFunctionalTOF2(), createCalibrationConstantsPhysicalTOF()) {}

// The 3 passed to the base equals the degree of the flight-time polynomial.
CalibrationTransformatorTOF2Cubic::CalibrationTransformatorTOF2Cubic(ICalibrationConstantsFunctionalTOF2Ptr const& functional,
                                                                     ICalibrationConstantsPhysicalTOFPtr const& physical)
    : TofTransformator(3, functional, physical), log_(logging::Logger::getLogger(kLoggerName)) {}

// The logger is looked up again by the same name instead of being taken from the other object, so
// clones log under the same name as their source.
CalibrationTransformatorTOF2Cubic::CalibrationTransformatorTOF2Cubic(CalibrationTransformatorTOF2Cubic const& other)
    : ICloneable(),
      ICalibrationTransformator(),
      ICalibrationSerializationTransformators(),
      TofTransformator(3, other.GetFunctionalConstants(), other.GetPhysicalConstants(), other.GetIndexOffset(),
                       other.GetMeasurementModeInfo()),
      log_(logging::Logger::getLogger(kLoggerName)) {}

std::unique_ptr<ICloneable> CalibrationTransformatorTOF2Cubic::Clone() const {
  return std::make_unique<CalibrationTransformatorTOF2Cubic>(*this);
}

void CalibrationTransformatorTOF2Cubic::SerializeToBlob(std::vector<unsigned char>& blob) const { SerializeTof2ToBlob(*this, blob); }

int CalibrationTransformatorTOF2Cubic::GetTransformatorSerializeType() const { return tofSerializeType(true); }

// The reference cast throws std::bad_cast if the stored constants lack the TOF2 interface, so the
// range code needs no null check.
ICalibrationConstantsFunctionalTOF2 const& CalibrationTransformatorTOF2Cubic::tof2Constants() const {
  return dynamic_cast<ICalibrationConstantsFunctionalTOF2 const&>(functionalConstants());
}

}  // namespace qarn::calibration::Transformation
