/*
 * Sets up the Transformator template as a degree 1 model over the linear constants c0 and c1, with
 * output written here and not in helpers of a model family. The blob and the data text are drawn
 * from the functional constants alone; the physical ones appear only in the description. Shared
 * helpers supply the constants text, the measurement mode text and the appending of the block.
 */
#include <calibration-core/transformation/linear/calibration_transformator_linear.hpp>

#include <calibration-core/serialization/transformation_text.hpp>

#include <calibration-core/legacy/calib_blob_write_access.hpp>

#include "transformation/model_forms.hpp"
#include "transformation/transformator_base_impl.hpp"

#include <qarn/diag/throw.hpp>

#include <sstream>
#include <stdexcept>

namespace qarn::calibration::Transformation {

// Uses the same policies as the linear Halvery model, but the first argument is this class, which
// makes it a separate instantiation with its own members.
template class Transformator<CalibrationTransformatorLinear, RMInverse<RMLinear<NoSquareRoot>>, RILinear, ConstantsSettingNoAction>;

CalibrationTransformatorLinear::CalibrationTransformatorLinear(ICalibrationConstantsFunctionalLinearPtr const& functional,
                                                               ICalibrationConstantsPhysicalLinearPtr const& physical)
    : Transformator(functional, physical, 0.0, IMeasurementModeInfoPtr()), TransformatorFunctionalDegree(1) {}

// The base is rebuilt from the getters of the other object, including index offset and measurement
// mode. The degree is not copied, as it is 1 for every object of this class.
CalibrationTransformatorLinear::CalibrationTransformatorLinear(CalibrationTransformatorLinear const& other)
    : ICloneable(),
      ICalibrationTransformator(),
      ICalibrationSerializationTransformators(),
      Transformator(other.GetFunctionalConstants(), other.GetPhysicalConstants(), other.GetIndexOffset(),
                    other.GetMeasurementModeInfo()),
      TransformatorFunctionalDegree(1) {}

std::unique_ptr<ICloneable> CalibrationTransformatorLinear::Clone() const { return std::make_unique<CalibrationTransformatorLinear>(*this); }

std::string CalibrationTransformatorLinear::ToString() const {
  std::ostringstream os;
  os << "CalibrationTransformatorLinear[ " << GetTransformatorSerializePraefix() << "\n";
  // Each record is printed only when it is of the linear kind; any other is left out without an
  // error.
  if (dynamic_cast<ICalibrationConstantsFunctionalLinear const*>(&functionalConstants()) != nullptr) {
    os << functionalConstants().ToString();
  }
  if (dynamic_cast<ICalibrationConstantsPhysicalLinear const*>(&physicalConstants()) != nullptr) os << physicalConstants().ToString();
  os << detail::measurementModeText(measurementModeInfo());
  os << "\tIndex offset[" << GetIndexOffset() << "] \n";
  os << "\t]\n";
  return os.str();
}

// The pointer cast allows a message that names the problem, and it comes before any writing, so
// the blob stays unchanged on failure.
void CalibrationTransformatorLinear::SerializeToBlob(std::vector<unsigned char>& blob) const {
  auto const* linear = dynamic_cast<ICalibrationConstantsFunctionalLinear const*>(&functionalConstants());
  if (linear == nullptr) {
    QARN_THROW(std::invalid_argument(
        "CCOConversionUtil::MapCCO2QDX: transformer.GetFunctionalConstants() is not a linear transformator"));
  }
  std::vector<unsigned char> block;
  vxqlegacy::CALIBRATION::CalibBlobWriteAccess fields(block);
  // c0 must precede c1. The block is two doubles, 2 * 8 = 16 bytes, and holds neither index offset
  // nor calibration mode.
  vxqlegacy::CALIBRATION::WriteLittleEndian(fields, linear->GetC0());
  vxqlegacy::CALIBRATION::WriteLittleEndian(fields, linear->GetC1());
  detail::appendLegacyBlock(blob, block);
}

void CalibrationTransformatorLinear::SerializeToString(std::string& text) const { SerializeTransformatorTemplate(*this, text); }

void CalibrationTransformatorLinear::SerializeDataToString(std::string& text) const {
  // Fetched before the first append, so a throw from here leaves the text as it was.
  std::string const functional = detail::constantsText(functionalConstants(), "Functional");
  std::string const prefix = GetTransformatorSerializePraefix();
  // A literal -1 closes each group, and no physical constants are written. The functional text has
  // to bring its own trailing blank: with prefix "P" and text "1 2 " the result is "P 1 2 -1 P 1 2
  // -1  ", the second group ending in two blanks like the data text of the other models.
  text += prefix + ' ' + functional + "-1 ";
  text += prefix + ' ' + functional + "-1  ";
}

}  // namespace qarn::calibration::Transformation
