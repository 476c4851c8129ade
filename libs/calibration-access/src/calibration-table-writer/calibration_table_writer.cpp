/*
 * Appends calibration records as rows of one SQLite table whose last columns are coefficients C0,
 * C1 and so on, and adds columns when a record has more of them. The constructor checks the names
 * and counts the existing columns. An insert checks the record, widens the table or compiles the
 * statement if needed, then binds keys, fixed values, coefficients and NULL padding in the column
 * order of buildStatement. The column count and the compiled statement must match the table, so
 * handleRollback has to follow a rollback that may have removed added columns.
 */
#include <calibration-table-writer/calibration_table_writer.hpp>

#include <qarn/diag/throw.hpp>
#include <qarn/logging/logger_stream.hpp>

#include <boost/format.hpp>

#include <cctype>
#include <cmath>
#include <stdexcept>
#include <variant>

namespace qarn::io::calibration {

namespace {

using qarn::logging::Level;
using qarn::logging::LoggerStream;

// Table and column names cannot be bound as SQL parameters and are joined into the statement text,
// so only letters, digits and underscores pass, with no digit in front. The casts are needed
// because the character functions are undefined for negative char values.
bool isIdentifier(std::string const& text) {
  if (text.empty() || !(std::isalpha(static_cast<unsigned char>(text[0])) || text[0] == '_')) return false;
  for (char const c : text) {
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
  }
  return true;
}

/// The number of names in a list of identifiers each followed by a comma; -1 when it is not one.
int countFixedColumns(std::string const& list) {
  // "A,B," gives 2 and an empty list 0. "A,B" gives -1 for the missing last comma, and "A, B,"
  // gives -1 because a space is not part of a name.
  int count = 0;
  std::string::size_type start = 0;
  while (start < list.size()) {
    std::string::size_type const comma = list.find(',', start);
    if (comma == std::string::npos || !isIdentifier(list.substr(start, comma - start))) return -1;
    ++count;
    start = comma + 1;
  }
  return count;
}

}  // namespace

CalibrationTableWriter::CalibrationTableWriter(CppSQLite3DB& db, std::string table, int numFixed, std::string fixedColumns,
                                               bool hasStateColumn)
    : logger_(qarn::logging::Logger::getLogger("qarn.io.tims.TdfWriter.CalibrationTableWriter")),
      db_(db),
      table_(std::move(table)),
      hasStateColumn_(hasStateColumn),
      keyColumns_(hasStateColumn ? 3 : 2),
      numFixed_(numFixed),
      fixedColumns_(std::move(fixedColumns)) {
  // Both checks must stay ahead of the column count below, which is the first to put the table
  // name into SQL.
  if (!isIdentifier(table_)) QARN_THROW(std::invalid_argument("Not a table name: \"" + table_ + "\""));
  if (numFixed_ < 0 || countFixedColumns(fixedColumns_) != numFixed_) {
    QARN_THROW(std::invalid_argument("Fixed columns \"" + fixedColumns_ + "\" of table " + table_ + " are not " +
                                     std::to_string(numFixed_) + " names each followed by a comma"));
  }
  numCoefficients_ = getNumberOfAnonymousColumns();
}

// Exceptions are logged and stopped here, since one that left the destructor would end the
// program.
CalibrationTableWriter::~CalibrationTableWriter() {
  if (!statementBuilt_) return;
  try {
    statement_.finalize();
  } catch (std::exception const& e) {
    LoggerStream(logger_, Level::ERROR) << "In ~(): std::exception: " << e.what();
  } catch (...) {
    LoggerStream(logger_, Level::ERROR) << "In ~(): caught an exception.";
  }
}

int CalibrationTableWriter::getNumberOfAnonymousColumns() {
  // The table name is an identifier of the program (checked in the constructor).
  CppSQLite3Table columns = db_.getTable("PRAGMA TABLE_INFO(" + table_ + ");");
  int const rows = columns.numRows();
  if (rows == 0) QARN_THROW(std::runtime_error("Calibration table " + table_ + " does not exist"));
  // Whatever is not a key or fixed column counts as a coefficient, by number and not by name: 9
  // columns with 3 keys and 2 fixed ones leave 4, taken to be C0 to C3.
  int const count = rows - numFixed_ - keyColumns_;
  if (count < 0) {
    QARN_THROW(std::runtime_error("Calibration table " + table_ + " has " + std::to_string(rows) +
                                  " columns, fewer than its " + std::to_string(numFixed_ + keyColumns_) +
                                  " key and fixed columns"));
  }
  return count;
}

std::string CalibrationTableWriter::getCalibCoeffColumnList(int count) {
  std::string list;
  for (int k = 0; k < count; ++k) {
    if (k > 0) list += ',';
    list += 'C';
    list += std::to_string(k);
  }
  return list;
}

std::string CalibrationTableWriter::getCalibCoeffQuestionMarks(int count) {
  std::string marks;
  for (int k = 0; k < count; ++k) {
    if (k > 0) marks += ',';
    marks += '?';
  }
  return marks;
}

// Grows the table but never shrinks it. With 3 coefficient columns and n = 5 it adds C3 and C4.
void CalibrationTableWriter::ensureNumColumns(int n) {
  if (numCoefficients_ < n) {
    for (int k = numCoefficients_; k < n; ++k) {
      db_.execDML("ALTER TABLE " + table_ + " ADD COLUMN C" + std::to_string(k));
      // Counted one by one, so that a failure part-way leaves the count of the columns that exist.
      numCoefficients_ = k + 1;
    }
    // A statement compiled earlier still names the old columns, so it is replaced after widening.
    buildStatement();
  } else if (!statementBuilt_) {
    buildStatement();
  }
}

// The column order here (state if present, Id, ModelType, fixed columns, coefficients) is the
// order in which insertRow binds its values; change both together.
void CalibrationTableWriter::buildStatement() {
  std::string sql = "INSERT INTO " + table_ + " (";
  if (hasStateColumn_) sql += "CalibrationState,";
  sql += "Id,ModelType," + fixedColumns_ + getCalibCoeffColumnList(numCoefficients_);
  // The part before the coefficients ends in a comma, which would be a syntax error when no
  // coefficient follows.
  if (numCoefficients_ == 0 && sql.back() == ',') sql.pop_back();
  sql += ") VALUES (" + getCalibCoeffQuestionMarks(keyColumns_ + numFixed_ + numCoefficients_) + ")";
  CppSQLite3Statement statement = db_.compileStatement(sql);
  statement_ = std::move(statement);
  statementBuilt_ = true;
}

void CalibrationTableWriter::insert(std::int64_t stateId, std::int64_t id, TrafoData const& record) {
  if (!hasStateColumn_) {
    QARN_THROW(std::runtime_error("Unsupported operation, table " + table_ + " has no calibration state column"));
  }
  // Passed by address so that insertRow can tell a state id of 0 from no state id.
  insertRow(&stateId, id, record);
}

void CalibrationTableWriter::insert(std::int64_t id, TrafoData const& record) {
  if (hasStateColumn_) QARN_THROW(std::runtime_error("Unsupported operation, calibration state id is required!"));
  insertRow(nullptr, id, record);
}

void CalibrationTableWriter::insertRow(std::int64_t const* stateId, std::int64_t id, TrafoData const& record) {
  int const numValues = static_cast<int>(record.values.size());
  // The record holds the fixed values first and the coefficients after them: with 2 fixed columns,
  // 6 values mean 4 coefficients.
  if (numValues < numFixed_) {
    QARN_THROW(std::invalid_argument("A row of table " + table_ + " needs at least " + std::to_string(numFixed_) +
                                     " values, the record has " + std::to_string(numValues)));
  }
  // The whole record is checked before the table is widened, so a refused record adds no columns.
  for (int i = 0; i < numValues; ++i) {
    if (auto const* value = std::get_if<double>(&record.values[static_cast<std::size_t>(i)]); value && std::isnan(*value)) {
      QARN_THROW(std::invalid_argument("Value " + std::to_string(i) + " of a row of table " + table_ +
                                       " is NaN, which would be stored as NULL"));
    }
  }
  ensureNumColumns(numValues - numFixed_);

  // SQLite numbers parameters from 1. With a state column the record's values start at parameter
  // 4, without one at 3.
  int parameter = 1;
  if (stateId != nullptr) statement_.bind(parameter++, static_cast<long long>(*stateId));
  statement_.bind(parameter++, static_cast<long long>(id));
  statement_.bind(parameter++, static_cast<long long>(record.modelType));
  int const maxValues = numFixed_ + numCoefficients_;
  int bound = 0;
  for (TrafoData::Value const& value : record.values) {
    if (bound == maxValues) QARN_THROW(std::runtime_error((boost::format("Max number %d of coeffs reached.") % maxValues).str()));
    if (auto const* integer = std::get_if<std::int64_t>(&value)) {
      statement_.bind(parameter++, static_cast<long long>(*integer));
    } else {
      statement_.bind(parameter++, std::get<double>(value));
    }
    ++bound;
  }
  // SQLite keeps bindings when a statement is reset, so a shorter record must clear the rest or it
  // would repeat values of the row before. With 5 coefficient columns and 3 coefficients, C3 and
  // C4 become NULL.
  for (; bound < maxValues; ++bound) statement_.bindNull(parameter++);
  statement_.execDML();
}

// A rollback can undo added columns, which leaves both the count and the statement out of date. If
// 3 columns had grown to 5, the count goes back to 3, and the next insert adds what it needs and
// compiles again.
void CalibrationTableWriter::handleRollback() {
  if (statementBuilt_) {
    // Cleared before finalizing, so that if this throws the destructor does not finalize a second
    // time.
    statementBuilt_ = false;
    statement_.finalize();
  }
  numCoefficients_ = getNumberOfAnonymousColumns();
}

}  // namespace qarn::io::calibration
