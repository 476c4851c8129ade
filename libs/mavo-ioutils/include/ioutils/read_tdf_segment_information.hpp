#pragma once

#include <ioutils/ms_input_info.hpp>

#include <sqlite/cppsqlite3.hpp>

#include <vector>

namespace qarn::io::mavo {

/// The segments of an open frame store, one per Segments row that joins its first and last frame:
/// id, the Time of its first and of its last frame, and whether IsCalibrationSegment is non-zero.
/// SQLite errors (a missing table or column) propagate.
std::vector<MsInputInfo::SegmentInfo> readTdfSegmentInformation(CppSQLite3DB& db);

}  // namespace qarn::io::mavo
