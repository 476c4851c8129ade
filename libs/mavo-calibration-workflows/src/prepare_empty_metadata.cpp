#include <mavo-calibration-workflows/prepare_empty_metadata.hpp>

namespace qarn::mavo_calibration::tims {

void PrepareEmptyMetadata::process(qarn::io::mavo::MsInputInfo const&, qarn::io::mavo::CalibrationMetaDataList&) const {
  // The node hands a newly made, empty map on.
}

}  // namespace qarn::mavo_calibration::tims
