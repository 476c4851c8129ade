/*
 * Derives the segments of a QDX cache from its spectra: the id of the calibration mark variable is
 * looked up first, then the spectra are grouped by segment for their first and last retention
 * time, and segmentsOfRows converts the rows.
 */
#include <ioutils/read_qdx_segment_information.hpp>

#include "segment_rows.hpp"

#include <qarn/diag/throw.hpp>

#include <sqlite3.h>

#include <stdexcept>

namespace qarn::io::mavo {

std::vector<MsInputInfo::SegmentInfo> readQdxSegmentInformation(CppSQLite3DB& db) {
  long long variable = 0;
  {
    CppSQLite3Query q = db.execQuery("SELECT Variable from SupportedVariables where PermanentName = 'Calibration_MarkSegment'");
    // A cache that does not know the variable gives an empty list, not an error.
    if (q.eof() || q.fieldIsNull(0)) return {};
    if (q.fieldDataType(0) != SQLITE_INTEGER) {
      QARN_THROW(std::runtime_error(
          "SupportedVariables: the variable id of 'Calibration_MarkSegment' is not an integer in the cache."));
    }
    variable = q.getInt64Field(0);
  }
  // The id comes from the cache, so it is bound rather than written into the statement.
  CppSQLite3Statement statement = db.compileStatement(
      "SELECT s.segment, min(s.Rt), max(s.Rt), acq.Value from Spectra s join PerSegAcqKeyVariables acq on acq.Segment = "
      "s.Segment where Variable = ? group by s.Segment");
  statement.bind(1, variable);
  CppSQLite3Query q = statement.execQuery();
  return segmentsOfRows(q);
}

}  // namespace qarn::io::mavo
