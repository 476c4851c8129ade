/*
 * Turns the remaining rows of a segment query into a list, reading the columns by position, so
 * both callers' SELECT lists must keep the same order for the first four.
 */
#include "segment_rows.hpp"

namespace qarn::io::mavo {

std::vector<MsInputInfo::SegmentInfo> segmentsOfRows(CppSQLite3Query& q, void (*check)(CppSQLite3Query const&)) {
  std::vector<MsInputInfo::SegmentInfo> segments;
  for (; !q.eof(); q.nextRow()) {
    if (check != nullptr) check(q);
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
