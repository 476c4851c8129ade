/*
 * Builds the messages of two corrupt-data errors, putting the place before the text, as in
 * "CorruptScanDataError for FrameId=7, Scan=3: " followed by the text.
 */
#include <tims-data-reader/corrupt_frame_data_error.hpp>

namespace qarn::io::tims {

CorruptFrameDataError::CorruptFrameDataError(std::int64_t frameId, const std::string& text)
    : calibration::CorruptDataError("CorruptFrameDataError for FrameId=" + std::to_string(frameId) + ": " + text) {}

CorruptScanDataError::CorruptScanDataError(std::int64_t frameId, std::uint32_t scan, const std::string& text)
    : calibration::CorruptDataError("CorruptScanDataError for FrameId=" + std::to_string(frameId) +
                                    ", Scan=" + std::to_string(scan) + ": " + text) {}

}  // namespace qarn::io::tims
