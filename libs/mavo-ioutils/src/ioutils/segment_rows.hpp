#pragma once

// The segment rows that both acquisition formats' segment queries give, read the same way.

#include <ioutils/ms_input_info.hpp>

#include <sqlite/cppsqlite3.hpp>

#include <vector>

namespace qarn::io::mavo {

/// One segment per remaining row of `q`, whose columns are: id, retention time of its start and
/// of its end, and a calibration mark (non-zero for a calibration segment). `check`, when given,
/// sees each row before it is taken (and throws to refuse it).
std::vector<MsInputInfo::SegmentInfo> segmentsOfRows(CppSQLite3Query& q, void (*check)(CppSQLite3Query const&) = nullptr);

}  // namespace qarn::io::mavo
