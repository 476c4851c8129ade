/*
 * Sets up the Transformator template as a model of degree 2 over Halvery constants, using the
 * quadratic policy without square root. Apart from that policy, the degree and the class name in
 * the description, construction, copying and output run as in the linear model. A change to the
 * shared output helpers therefore affects both models at once.
 */
#include <calibration-core/transformation/halvery/calibration_transformator_halvery_quadratic.hpp>

#include <calibration-core/serialization/transformation_text.hpp>

#include <calibration-core/factories/halvery_constants_factory.hpp>

#include "transformation/halvery/halvery_model_forms.hpp"
#include "transformation/model_forms.hpp"
#include "transformation/transformator_base_impl.hpp"

namespace qarn::calibration::Transformation {

// Generates the template's members for these policies in this translation unit. The policy list
// has to agree with the base class in the class definition, and RMQuadratic with the degree 2
// passed below.
template class Transformator<CalibrationTransformatorHalveryQuadratic, RMInverse<RMQuadratic<NoSquareRoot>>, RILinear,
                             ConstantsSettingNoAction>;

// Creates both records through the factories and delegates, so that offset, mode and degree are
// set in one place.
CalibrationTransformatorHalveryQuadratic::CalibrationTransformatorHalveryQuadratic()
    : CalibrationTransformatorHalveryQuadratic(createCalibrationConstantsFunctionalHalvery(), createCalibrationConstantsPhysicalHalvery()) {}

CalibrationTransformatorHalveryQuadratic::CalibrationTransformatorHalveryQuadratic(ICalibrationConstantsFunctionalHalveryPtr const& functional,
                                                                             ICalibrationConstantsPhysicalHalveryPtr const& physical)
    : Transformator(functional, physical, 0.0, IMeasurementModeInfoPtr()), TransformatorFunctionalDegree(2) {}

// Rebuilds the base from the other object's getters. The interface bases carry nothing over and
// are constructed empty; the degree is a constant of the class and is set to 2 directly.
CalibrationTransformatorHalveryQuadratic::CalibrationTransformatorHalveryQuadratic(CalibrationTransformatorHalveryQuadratic const& other)
    : ICloneable(),
      ICalibrationTransformator(),
      ICalibrationSerializationTransformators(),
      Transformator(other.GetFunctionalConstants(), other.GetPhysicalConstants(), other.GetIndexOffset(),
                    other.GetMeasurementModeInfo()),
      TransformatorFunctionalDegree(2) {}

// Clone relies on the copy constructor, so state that is missing there would be missing from
// clones as well.
std::unique_ptr<ICloneable> CalibrationTransformatorHalveryQuadratic::Clone() const {
  return std::make_unique<CalibrationTransformatorHalveryQuadratic>(*this);
}

std::string CalibrationTransformatorHalveryQuadratic::ToString() const {
  return detail::halveryDescription("CalibrationTransformatorHalveryQuadratic", GetTransformatorSerializePraefix(), functionalConstants(),
                                    physicalConstants(), measurementModeInfo(), GetIndexOffset());
}

// Throws std::invalid_argument when either record is not a Halvery one, before the blob is
// changed. The 40 bytes hold the constants but nothing that names the model as quadratic.
void CalibrationTransformatorHalveryQuadratic::SerializeToBlob(std::vector<unsigned char>& blob) const {
  detail::appendTrapBlock(blob, functionalConstants(), physicalConstants());
}

void CalibrationTransformatorHalveryQuadratic::SerializeToString(std::string& text) const { SerializeTransformatorTemplate(*this, text); }

// Unlike the blob, this text carries the prefix and the calibration mode along with the constants.
void CalibrationTransformatorHalveryQuadratic::SerializeDataToString(std::string& text) const {
  detail::appendHalveryData(text, GetTransformatorSerializePraefix(), functionalConstants(), physicalConstants());
}

}  // namespace qarn::calibration::Transformation
