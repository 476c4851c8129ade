/*
 * Builds the text and blob pieces that the models share. Constants and mode information become
 * strings, and a finished block is appended to a blob through a write cursor.
 */
#include "transformation/model_forms.hpp"

#include <calibration-core/interfaces/constants/serialization.hpp>
#include <calibration-core/legacy/calib_blob_write_access.hpp>

#include <boost/throw_exception.hpp>

#include <stdexcept>

namespace qarn::calibration::Transformation::detail {

std::string constantsText(ICloneable const& record, char const* kind) {
  // A cross-cast to a separate interface: the record's dynamic type decides, so a record that
  // lacks the interface ends in the exception, not in empty text.
  auto const* serializable = dynamic_cast<ICalibrationSerializationConstants const*>(&record);
  if (serializable == nullptr) BOOST_THROW_EXCEPTION(std::runtime_error(std::string(kind) + " constants not serializable."));
  std::string text;
  serializable->SerializeToString(text);
  return text;
}

void appendLegacyBlock(std::vector<unsigned char>& blob, std::vector<unsigned char> const& block) {
  vxqlegacy::CALIBRATION::CalibBlobWriteAccess access(blob);
  vxqlegacy::CALIBRATION::WriteAndThrow(access, block.data(), static_cast<std::int64_t>(block.size()));
}

std::string measurementModeText(IMeasurementModeInfo const* info) { return info != nullptr ? info->ToString() : std::string(); }

}  // namespace qarn::calibration::Transformation::detail
