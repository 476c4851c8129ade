#include <sqlite/cppsqlite_quick_check.hpp>

#include <sqlite/cppsqlite3_exception.hpp>
#include <sqlite/cppsqlite3_query.hpp>

#include <sqlite3.h>

namespace qarn::cppsqlite {

namespace {

/// quick_check lists up to this many problems; a few name the damage well enough.
constexpr int kReportedProblems = 5;

}  // namespace

std::optional<std::string> quickCheckFailure(CppSQLite3DB& db) {
  try {
    CppSQLite3Query q = db.execQuery("PRAGMA quick_check(" + std::to_string(kReportedProblems) + ")");
    std::string report;
    for (; !q.eof(); q.nextRow()) {
      std::string const row = q.getStringField(0, "");
      if (!report.empty()) report += "; ";
      report += row;
    }
    if (report == "ok") return std::nullopt;
    return report.empty() ? std::string("no result") : report;
  } catch (CppSQLite3Exception const& e) {
    // Only damage stops the check so; a busy database or a file that is no database at all is
    // another failure, left to the caller as it is.
    if ((e.errorCode() & 0xFF) != SQLITE_CORRUPT) throw;
    return std::string(e.what());
  }
}

std::optional<std::string> quickCheckDamage(CppSQLite3DB& db, std::string const& file) {
  std::optional<std::string> const report = quickCheckFailure(db);
  if (!report) return std::nullopt;
  return file + " is damaged: PRAGMA quick_check: " + *report;
}

}  // namespace qarn::cppsqlite
