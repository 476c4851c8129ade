#pragma once

#include <ioutils/ms_input_info.hpp>

#include <sqlite/cppsqlite3.hpp>

#include <vector>

namespace qarn::io::mavo {

/// The segments of an open older-format cache that carries the variable
/// "Calibration_MarkSegment": one per segment of the Spectra table, with its number, the least
/// and the greatest retention time of its spectra and whether the segment's value of that
/// variable is non-zero. Without the variable (or with a NULL id) the acquisition has no
/// segments. A variable id that is not an integer is an error naming the table; SQLite errors
/// propagate.
std::vector<MsInputInfo::SegmentInfo> readQdxSegmentInformation(CppSQLite3DB& db);

}  // namespace qarn::io::mavo
