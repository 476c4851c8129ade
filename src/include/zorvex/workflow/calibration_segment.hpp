#pragma once

#include <ioutils/ms_input_info.hpp>

#include <optional>

namespace qarn::zvx {

/// A copy of the first segment, in stored order, that was acquired for calibration; none when
/// the acquisition has no such segment.
std::optional<qarn::io::mavo::MsInputInfo::SegmentInfo> detectFirstCalibrationSegment(
    qarn::io::mavo::MsInputInfo const& info);

}  // namespace qarn::zvx
