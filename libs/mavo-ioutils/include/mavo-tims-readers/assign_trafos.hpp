#pragma once

#include <mavo-tims-readers/scan_meta_data.hpp>

namespace qarn::io::tims {
class SequentialFrameReaderTDF;
}

namespace qarn::io::mavo {

/// Completes the transformators of `meta` (whose scanId names the reader's current frame): an
/// entry of the calibration metadata list for the frame gives those of its transformators that
/// are set; what is still missing comes from the reader (the calibration state it was opened
/// with, or the instrument calibration). The reader's errors pass on.
void assignTrafos(CalibrationMetaDataList const& metaDataList, ScanMetaData& meta,
                  qarn::io::tims::SequentialFrameReaderTDF const& reader);

}  // namespace qarn::io::mavo
