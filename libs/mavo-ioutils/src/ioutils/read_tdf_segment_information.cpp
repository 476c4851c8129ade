#include <ioutils/read_tdf_segment_information.hpp>

#include "segment_rows.hpp"

namespace qarn::io::mavo {

std::vector<MsInputInfo::SegmentInfo> readTdfSegmentInformation(CppSQLite3DB& db) {
  CppSQLite3Query q = db.execQuery(
      "SELECT s.Id, ffirst.Time, flast.Time, s.IsCalibrationSegment from Segments s "
      "join Frames ffirst on s.FirstFrame = ffirst.Id join Frames flast on s.LastFrame = flast.Id");
  return segmentsOfRows(q);
}

}  // namespace qarn::io::mavo
