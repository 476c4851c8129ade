#include <ioutils/read_tdf_segment_information.hpp>

#include "segment_rows.hpp"

#include <calibration-table-reader/checked_row.hpp>

#include <limits>

namespace qarn::io::mavo {

namespace {

constexpr double kLargestTime = std::numeric_limits<double>::max();

/// The Time of the first and of the last frame (columns 1 and 2) must be numbers of seconds: text
/// would read as 0 and move the segment's start to the run's.
void checkSegmentRow(CppSQLite3Query const& q) {
  using qarn::io::calibration::CheckedRow;
  CheckedRow(q, "Frames", "Id", q.getInt64Field(4)).real(1, "Time", 0.0, kLargestTime);
  CheckedRow(q, "Frames", "Id", q.getInt64Field(5)).real(2, "Time", 0.0, kLargestTime);
}

}  // namespace

std::vector<MsInputInfo::SegmentInfo> readTdfSegmentInformation(CppSQLite3DB& db) {
  CppSQLite3Query q = db.execQuery(
      "SELECT s.Id, ffirst.Time, flast.Time, s.IsCalibrationSegment, ffirst.Id, flast.Id from Segments s "
      "join Frames ffirst on s.FirstFrame = ffirst.Id join Frames flast on s.LastFrame = flast.Id");
  return segmentsOfRows(q, checkSegmentRow);
}

}  // namespace qarn::io::mavo
