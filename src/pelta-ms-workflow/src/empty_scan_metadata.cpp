/*
 * Clears the metadata list for any acquisition, so entries the caller left vanish.
 */
#include <pelta/empty_scan_metadata.hpp>

namespace qarn::zvx::pelta {

void EmptyScanMetadata::process(qarn::io::mavo::MsInputInfo const&, qarn::io::mavo::CalibrationMetaDataList& metadata) const {
  metadata.clear();
}

}  // namespace qarn::zvx::pelta
