/*
 * Reads through the values of an existing cache and reports the first one the generator would not
 * have written. SQLite lets a column hold values of another type than declared, so a matching
 * schema does not settle this. Counting queries run in table order, then the compressor id is
 * tried out; the result is empty when all pass, else the end of a sentence the caller starts with
 * the cache's name.
 */
#include "qdx2sql/cache_value_checks.hpp"

#include <qdx2sql/compressor_factory.hpp>

#include <sqlite/cppsqlite3.hpp>

#include <boost/uuid/string_generator.hpp>

#include <array>
#include <exception>
#include <utility>

namespace qarn::io::qdx2sql {

namespace {

/// A check: a query that counts the offending rows, and what they are.
struct ValueCheck {
  // Passes on a count of 0. A comparison with NULL is not true, so NULL slips through unless a
  // query tests for it, as the m/z range does when only one bound is NULL. The duplicate checks
  // subtract distinct from total: ids 4, 4 and NULL give 2 - 1 = 1.
  const char* countQuery;
  const char* problem;
};

// Integer columns hold integers or NULL: text such as 'abc' keeps its storage class in a column of
// integer affinity. 1e300 stands for the largest finite double (an infinity compares above it).
const std::array<ValueCheck, 9> kValueChecks = {{
    {"SELECT COUNT(*) FROM Spectra WHERE typeof(Rt) NOT IN ('real', 'integer', 'null') OR Rt < 0 OR Rt > 1e300",
     "holds a Spectra.Rt that is no finite, non-negative number."},
    {"SELECT COUNT(*) FROM Spectra WHERE typeof(Segment) NOT IN ('integer', 'null') OR typeof(AcquisitionKey) NOT IN "
     "('integer', 'null') OR typeof(Parent) NOT IN ('integer', 'null')",
     "holds a Spectra row with a value other than an integer in Segment, AcquisitionKey or Parent."},
    {"SELECT COUNT(*) FROM Spectra WHERE typeof(ProfileMzId) NOT IN ('integer', 'null') OR typeof(ProfileIntensityId) "
     "NOT IN ('integer', 'null') OR typeof(LineIndexId) NOT IN ('integer', 'null') OR typeof(LineMzId) NOT IN "
     "('integer', 'null') OR typeof(LineIntensityId) NOT IN ('integer', 'null') OR typeof(LineIndexWidthId) NOT IN "
     "('integer', 'null') OR typeof(LinePeakAreaId) NOT IN ('integer', 'null') OR typeof(LineSnrId) NOT IN "
     "('integer', 'null')",
     "holds a Spectra row with an array id other than an integer."},
    {"SELECT COUNT(*) FROM Spectra WHERE AcquisitionKey IS NOT NULL AND AcquisitionKey NOT IN (SELECT Id FROM "
     "AcquisitionKeys)",
     "holds a Spectra.AcquisitionKey that is no row of AcquisitionKeys."},
    {"SELECT COUNT(*) FROM Spectra WHERE Parent IS NOT NULL AND (Parent < 1 OR Parent >= Id)",
     "holds a Spectra.Parent that is no spectrum before its own."},
    {"SELECT COUNT(*) FROM Spectra WHERE typeof(MzAcqRangeLower) NOT IN ('integer', 'real', 'null') OR "
     "typeof(MzAcqRangeUpper) NOT IN ('integer', 'real', 'null') OR (MzAcqRangeLower IS NULL) <> (MzAcqRangeUpper IS "
     "NULL) OR MzAcqRangeUpper <= MzAcqRangeLower OR MzAcqRangeUpper > 1e300",
     "holds an acquired m/z range (Spectra.MzAcqRangeLower, MzAcqRangeUpper) that is no pair of finite numbers "
     "with the upper bound above the lower one."},
    {"SELECT COUNT(TransformatorId) - COUNT(DISTINCT TransformatorId) FROM Spectra",
     "holds two Spectra rows with one TransformatorId (a spectrum given twice)."},
    {"SELECT COUNT(LineIndexId) - COUNT(DISTINCT LineIndexId) + COUNT(ProfileMzId) - COUNT(DISTINCT ProfileMzId) "
     "FROM Spectra",
     "holds two Spectra rows with the same line or profile arrays (a spectrum given twice)."},
    {"SELECT COUNT(*) FROM Info WHERE typeof(QDXSize) <> 'integer' OR typeof(IDXSize) <> 'integer' OR typeof(XTRSize) "
     "<> 'integer' OR typeof(Compressor) <> 'text'",
     "holds an Info row whose file sizes are no integers or whose compressor is no text."},
}};

/// Whether the Info row's compressor id is empty (no compressor) or names a known codec.
bool knownCompressor(CppSQLite3DB& db) {
  // Outside the try block, so an SQLite error here reaches the caller instead of passing for an
  // unknown compressor.
  CppSQLite3Query q = db.execQuery("SELECT Compressor FROM Info");
  if (q.eof()) return true;  // the opening reports a missing Info row itself
  const std::string id = q.getStringField(0, "");
  // Has to come before the parsing, because string_generator throws on an empty string and the
  // cache would be reported as damaged.
  if (id.empty()) return true;
  try {
    // The compressor itself is discarded; only whether it can be created counts. Text that is no
    // UUID fails here as well.
    compression::createCompressor(boost::uuids::string_generator()(id));
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

// Expects the schema to have been checked already, since a missing table or column makes a query
// throw rather than yield a problem text.
std::optional<std::string> cacheValueProblem(CppSQLite3DB& db) {
  for (const ValueCheck& check : kValueChecks) {
    // Stopping at the first hit lets later checks build on earlier ones: Parent is known to be an
    // integer or NULL before it is compared with Id.
    if (db.execScalar(check.countQuery, 0) != 0) return std::string(check.problem);
  }
  // Comes last because the final query has by then established that Compressor is text.
  if (!knownCompressor(db)) return std::string("holds an Info.Compressor that names no known compressor.");
  return std::nullopt;
}

}  // namespace qarn::io::qdx2sql
