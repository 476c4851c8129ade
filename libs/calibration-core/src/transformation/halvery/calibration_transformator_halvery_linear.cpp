/*
 * Sets up the Transformator template as a model of degree 1 over Halvery constants. The conversion
 * itself comes from the template and its policies; this code supplies construction, cloning and
 * output. Blob, data text and description are delegated to the helpers in detail, which the
 * quadratic model calls in the same way.
 */
#include <calibration-core/transformation/halvery/calibration_transformator_halvery_linear.hpp>

#include <calibration-core/serialization/transformation_text.hpp>

#include <calibration-core/factories/halvery_constants_factory.hpp>

#include "transformation/halvery/halvery_model_forms.hpp"
#include "transformation/model_forms.hpp"
#include "transformation/transformator_base_impl.hpp"

namespace qarn::calibration::Transformation {

// Generates the template's members for these policies in this translation unit. RMLinear here and
// the degree 1 in the constructors describe the same model and have to change together.
template class Transformator<CalibrationTransformatorHalveryLinear, RMInverse<RMLinear<NoSquareRoot>>, RILinear,
                             ConstantsSettingNoAction>;

CalibrationTransformatorHalveryLinear::CalibrationTransformatorHalveryLinear()
    : CalibrationTransformatorHalveryLinear(createCalibrationConstantsFunctionalHalvery(), createCalibrationConstantsPhysicalHalvery()) {}

// A new transformator starts with index offset 0.0 and a null measurement mode pointer, so code
// that reads the mode has to cope with its absence.
CalibrationTransformatorHalveryLinear::CalibrationTransformatorHalveryLinear(ICalibrationConstantsFunctionalHalveryPtr const& functional,
                                                                             ICalibrationConstantsPhysicalHalveryPtr const& physical)
    : Transformator(functional, physical, 0.0, IMeasurementModeInfoPtr()), TransformatorFunctionalDegree(1) {}

// The degree is fixed by the class, so it is given as 1 again and not read from the other object.
// Constants, index offset and measurement mode are taken over through the getters.
CalibrationTransformatorHalveryLinear::CalibrationTransformatorHalveryLinear(CalibrationTransformatorHalveryLinear const& other)
    : ICloneable(),
      ICalibrationTransformator(),
      ICalibrationSerializationTransformators(),
      Transformator(other.GetFunctionalConstants(), other.GetPhysicalConstants(), other.GetIndexOffset(),
                    other.GetMeasurementModeInfo()),
      TransformatorFunctionalDegree(1) {}

std::unique_ptr<ICloneable> CalibrationTransformatorHalveryLinear::Clone() const {
  return std::make_unique<CalibrationTransformatorHalveryLinear>(*this);
}

std::string CalibrationTransformatorHalveryLinear::ToString() const {
  return detail::halveryDescription("CalibrationTransformatorHalveryLinear", GetTransformatorSerializePraefix(), functionalConstants(),
                                    physicalConstants(), measurementModeInfo(), GetIndexOffset());
}

// The block includes c2 although this model is of degree 1, and no degree is passed along. A
// linear and a quadratic transformator with equal constants therefore hand over equal values.
// Index offset and calibration mode are not part of it either.
void CalibrationTransformatorHalveryLinear::SerializeToBlob(std::vector<unsigned char>& blob) const {
  detail::appendTrapBlock(blob, functionalConstants(), physicalConstants());
}

void CalibrationTransformatorHalveryLinear::SerializeToString(std::string& text) const { SerializeTransformatorTemplate(*this, text); }

// The prefix comes from this object and is repeated in each of the two groups that the helper
// writes; the rest is read from the records alone.
void CalibrationTransformatorHalveryLinear::SerializeDataToString(std::string& text) const {
  detail::appendHalveryData(text, GetTransformatorSerializePraefix(), functionalConstants(), physicalConstants());
}

}  // namespace qarn::calibration::Transformation
