#include <ioutils/read_tdf_segment_information.hpp>

namespace qarn::io::mavo {

std::vector<MsInputInfo::SegmentInfo> readTdfSegmentInformation(CppSQLite3DB& db) {
  std::vector<MsInputInfo::SegmentInfo> segments;
  CppSQLite3Query q = db.execQuery(
      "SELECT s.Id, ffirst.Time, flast.Time, s.IsCalibrationSegment from Segments s "
      "join Frames ffirst on s.FirstFrame = ffirst.Id join Frames flast on s.LastFrame = flast.Id");
  for (; !q.eof(); q.nextRow()) {
    MsInputInfo::SegmentInfo segment;
    segment.id = q.getIntField(0);
    segment.rtBegin = q.getFloatField(1);
    segment.rtEnd = q.getFloatField(2);
    segment.isCalibrationSegment = q.getInt64Field(3) != 0;
    segments.push_back(segment);
  }
  return segments;
}

}  // namespace qarn::io::mavo
