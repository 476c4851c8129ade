/*
 * Turns result files into plain text that tests can compare. featuresContent dumps the tables in
 * key order and adds the MS/MS peak lists in a form free of database ids, while msmsRows keeps the
 * ids and the writing order of the MS/MS tables. mgfContent does the like for MGF text by masking
 * compound numbers and sorting the records. contentDigest shortens any such text to a fixed-length
 * value.
 */
#include "result_content.hpp"

#include "temp_dir.hpp"

#include <sqlite/cppsqlite3_db.hpp>
#include <sqlite/cppsqlite3_query.hpp>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace zvx_test {

namespace {

std::string real(double value) {
  char text[40];
  // Seventeen significant digits are enough to tell any two different doubles apart, so 0.1
  // becomes 0.10000000000000001. Fewer digits could hide a small difference between two results.
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

std::string field(CppSQLite3Query const& q, int column) {
  // The type is asked per value, as SQLite columns can hold mixed types. Quotes around text keep
  // the string 'NULL' distinct from a null and '5' distinct from the integer 5.
  switch (q.fieldDataType(column)) {
    case SQLITE_NULL:
      return "NULL";
    case SQLITE_INTEGER:
      return std::to_string(q.getInt64Field(column));
    case SQLITE_FLOAT:
      return real(q.getFloatField(column));
    case SQLITE_BLOB: {
      int length = 0;
      unsigned char const* bytes = q.getBlobField(column, length);
      std::string hex;
      // Two hex digits and the terminating zero; the bytes 0a ff come out as x'0aff'.
      char digits[3];
      for (int i = 0; i < length; ++i) {
        std::snprintf(digits, sizeof digits, "%02x", bytes[i]);
        hex += digits;
      }
      return "x'" + hex + "'";
    }
    default:
      return std::string("'") + q.getStringField(column) + "'";
  }
}

/// The rows of `sql`, fields separated by '|', under "== <title> (<rows>)".
void appendRows(CppSQLite3DB& db, std::string const& title, std::string const& sql, std::string& out) {
  // Rows are gathered apart from out because the header in front of them needs their count.
  std::string rows;
  std::size_t count = 0;
  for (CppSQLite3Query q = db.execQuery(sql.c_str()); !q.eof(); q.nextRow()) {
    for (int i = 0; i < q.numFields(); ++i) {
      if (i > 0) rows += '|';
      rows += field(q, i);
    }
    rows += '\n';
    ++count;
  }
  out += "== " + title + " (" + std::to_string(count) + ")\n" + rows;
}

// One peak list gathered from several tables, with the ids already replaced by precursor numbers
// and peak positions.
struct Peaklist {
  std::vector<long long> precursors;
  std::string peaks;
  std::string chargeStates;
};

/// The MS/MS peak lists, one line each, independent of the order in which they were written.
void appendPeaklists(CppSQLite3DB& db, std::string& out) {
  // Maps the row id of a precursor to its PrecursorId, the number that the text shows in place of
  // the row id.
  std::map<long long, long long> precursorNumber;
  for (CppSQLite3Query q = db.execQuery("SELECT Id, PrecursorId FROM Precursor"); !q.eof(); q.nextRow())
    precursorNumber[q.getInt64Field(0)] = q.getInt64Field(1);
  std::map<long long, Peaklist> lists;
  // The bare lookup creates an empty entry, so a list without peaks or precursors still gets its
  // line.
  for (CppSQLite3Query q = db.execQuery("SELECT Id FROM MsmsPeaklist ORDER BY Id"); !q.eof(); q.nextRow())
    lists[q.getInt64Field(0)];
  for (CppSQLite3Query q = db.execQuery("SELECT MsmsPeaklistId, PrecursorId FROM MsmsPeaklistToPrecursor"); !q.eof();
       q.nextRow()) {
    auto const number = precursorNumber.find(q.getInt64Field(1));
    // A link to a precursor that does not exist shows as -1 instead of vanishing from the text.
    lists[q.getInt64Field(0)].precursors.push_back(number == precursorNumber.end() ? -1 : number->second);
  }
  // A peak by its position in its list.
  std::map<long long, std::size_t> position;
  std::map<long long, std::size_t> listSize;
  for (CppSQLite3Query q = db.execQuery("SELECT Id, MsmsPeaklistId, MZ, Intensity FROM MsmsPeak ORDER BY Id"); !q.eof();
       q.nextRow()) {
    long long const list = q.getInt64Field(1);
    // Positions count from 0 within each list: peaks 10 and 11 of list 5 and peak 12 of list 6 get
    // 0, 1 and 0. The query's order by Id is what makes them repeatable, so the order of peaks
    // inside a list does count in the comparison.
    position[q.getInt64Field(0)] = listSize[list]++;
    lists[list].peaks += real(q.getFloatField(2)) + "/" + real(q.getFloatField(3)) + " ";
  }
  auto positionText = [&](long long peak) {
    auto const found = position.find(peak);
    return found == position.end() ? std::string("?") : std::to_string(found->second);
  };
  std::map<long long, std::vector<std::string>> members;
  for (CppSQLite3Query q = db.execQuery("SELECT DeisotopedChargeStateId, MsmsPeakId FROM DeisotopedChargeStateToMsmsPeak");
       !q.eof(); q.nextRow())
    members[q.getInt64Field(0)].push_back(positionText(q.getInt64Field(1)));
  std::vector<std::string> withoutList;
  for (CppSQLite3Query q = db.execQuery(
           "SELECT Id, MZ, Intensity, Charge, MsmsPeaklistId, MonoisotopicMsmsPeakId FROM DeisotopedChargeState ORDER BY Id");
       !q.eof(); q.nextRow()) {
    auto& peaks = members[q.getInt64Field(0)];
    // Sorted as text, so "10" comes before "2"; any fixed order serves, since the link table is
    // read without one.
    std::sort(peaks.begin(), peaks.end());
    std::string text = real(q.getFloatField(1)) + "/" + real(q.getFloatField(2)) + "/" + std::to_string(q.getInt64Field(3)) +
                       "/mono " + (q.fieldIsNull(5) ? std::string("NULL") : positionText(q.getInt64Field(5))) + "/peaks";
    for (auto const& peak : peaks) text += " " + peak;
    // A charge state without a list has no line to join, so it goes to a section of its own.
    if (q.fieldIsNull(4)) {
      withoutList.push_back(text);
    } else {
      lists[q.getInt64Field(4)].chargeStates += "[" + text + "] ";
    }
  }
  std::vector<std::string> lines;
  for (auto& [id, list] : lists) {
    std::sort(list.precursors.begin(), list.precursors.end());
    std::string line = "precursors";
    for (long long number : list.precursors) line += " " + std::to_string(number);
    lines.push_back(line + " | peaks " + list.peaks + "| charge states " + list.chargeStates);
  }
  // The map runs in id order, which depends on when a list was written; sorting the finished
  // lines, which carry no list id, removes that dependence.
  std::sort(lines.begin(), lines.end());
  std::sort(withoutList.begin(), withoutList.end());
  out += "== MS/MS peak lists (" + std::to_string(lines.size()) + ")\n";
  for (auto const& line : lines) out += line + "\n";
  out += "== charge states without a peak list (" + std::to_string(withoutList.size()) + ")\n";
  for (auto const& line : withoutList) out += line + "\n";
}

}  // namespace

std::string featuresContent(std::string const& path) {
  CppSQLite3DB db;
  db.open(path, CppSQLite3DB::OpenMode::ReadOnly);
  std::string out;
  // Each table is sorted by its key columns, because SQLite promises no row order without ORDER
  // BY.
  appendRows(db, "GlobalMetadata", "SELECT * FROM GlobalMetadata ORDER BY Key", out);
  appendRows(db, "LcTimsMsCluster", "SELECT * FROM LcTimsMsCluster ORDER BY Id", out);
  appendRows(db, "LcTimsMsFeature", "SELECT * FROM LcTimsMsFeature ORDER BY Id", out);
  appendRows(db, "FeatureClusterMapping", "SELECT * FROM FeatureClusterMapping ORDER BY FeatureId, ClusterId", out);
  appendRows(db, "RawPeaks", "SELECT * FROM RawPeaks ORDER BY Id", out);
  appendRows(db, "Precursor", "SELECT * FROM Precursor ORDER BY Id", out);
  appendRows(db, "MsmsFrame", "SELECT * FROM MsmsFrame ORDER BY PrecursorId, FrameId", out);
  appendRows(db, "FeaturePrecursorMapping", "SELECT * FROM FeaturePrecursorMapping ORDER BY FeatureId, PrecursorId", out);
  appendPeaklists(db, out);
  return out;
}

// Two files with the same peak lists written in another order can agree in featuresContent and
// still differ here.
std::string msmsRows(std::string const& path) {
  CppSQLite3DB db;
  db.open(path, CppSQLite3DB::OpenMode::ReadOnly);
  std::string out;
  for (char const* table :
       {"MsmsPeaklist", "MsmsPeaklistToPrecursor", "MsmsPeak", "DeisotopedChargeState", "DeisotopedChargeStateToMsmsPeak"}) {
    // Fixed names of the code only; the rowid order is the order the rows were written in.
    appendRows(db, table, std::string("SELECT * FROM ") + table + " ORDER BY rowid", out);
  }
  return out;
}

std::string mgfContent(std::string const& path) {
  std::string const text = readFile(path);
  std::string const begin = "BEGIN IONS\n";
  std::string const end = "END IONS\n";
  std::size_t const first = text.find(begin);
  // Without any record, first is npos: the whole text is kept and the loop does not run.
  std::string out = text.substr(0, first);
  std::vector<std::string> records;
  for (std::size_t at = first; at != std::string::npos && at < text.size();) {
    std::size_t const stop = text.find(end, at);
    if (stop == std::string::npos) {
      records.push_back(text.substr(at));  // an unterminated tail stays visible
      break;
    }
    std::string record = text.substr(at, stop + end.size() - at);
    // The leading newline ties the match to the start of a line. "TITLE=Cmpd 12, x" becomes
    // "TITLE=Cmpd #, x", so records that differ only in their number compare equal.
    std::string const title = "\nTITLE=Cmpd ";
    if (std::size_t const t = record.find(title); t != std::string::npos) {
      std::size_t const digits = t + title.size();
      std::size_t const after = record.find_first_not_of("0123456789", digits);
      record.replace(digits, after - digits, "#");
    }
    records.push_back(std::move(record));
    at = text.find(begin, stop);
    // Text between two records is moved to the front part, where sorting the records cannot hide
    // it.
    if (at != stop + end.size() && at != std::string::npos) out += text.substr(stop + end.size(), at - stop - end.size());
  }
  std::sort(records.begin(), records.end());
  for (auto const& record : records) out += record;
  return out;
}

std::string contentDigest(std::string const& text) {
  // Each byte is mixed in by xor and then multiplied, with unsigned overflow wrapping modulo 2^64,
  // so the order of the bytes matters. Equal digests make equal texts likely but do not prove
  // them.
  std::uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  // Sixteen zero-padded digits and the terminating zero, so the length is the same for every text.
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  return hex;
}

}  // namespace zvx_test
