#include <calibration-table-reader/calibration_table_reader.hpp>

#include <qarn/diag/throw.hpp>

#include <stdexcept>
#include <utility>

namespace qarn::io::calibration {

CalibrationTableReader::CalibrationTableReader(CppSQLite3DB& db, std::string const& table, std::size_t numExtraColumns,
                                               std::string const& extraColumns, std::optional<std::int64_t> stateId)
    : db_(db), stateId_(stateId), numFixed_(stateId ? 3 : 2), numExtra_(numExtraColumns) {
  auto const columns = static_cast<std::size_t>(db_.getTable("PRAGMA TABLE_INFO(" + table + ");").numRows());
  if (columns < numFixed_ + numExtra_ + 1) QARN_THROW(std::runtime_error("Too few columns in table " + table));
  numCoefficients_ = columns - numExtra_ - numFixed_;
  statement_ = "SELECT c.Id, c.ModelType, " + extraColumns + getCalibCoeffColumnList(numCoefficients_) + " FROM " + table +
               (stateId_ ? " c WHERE c.CalibrationState=? AND c.Id = ?" : " c WHERE c.Id = ?");
}

std::string CalibrationTableReader::getCalibCoeffColumnList(std::size_t count) {
  std::string list;
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) list += ", ";
    list += "c.C" + std::to_string(i);
  }
  return list;
}

CoefficientRow::~CoefficientRow() { release(); }

void CoefficientRow::release() noexcept {
  query_ = CppSQLite3Query();  // the cursor goes before its statement
  std::shared_ptr<IdleStatements> const idle = owner_.lock();
  owner_.reset();
  // Without a live reader the statement is finalized with the row (or by the next fetch).
  if (!idle) return;
  try {
    statement_.reset();
  } catch (...) {
    // A statement whose last step failed is not reused; it is finalized with the row.
    return;
  }
  try {
    std::lock_guard<std::mutex> const lock(idle->mutex);
    idle->statements.push_back(std::move(statement_));
  } catch (...) {
    // Without room it is finalized here; the next fetch compiles a new one.
  }
}

CppSQLite3Statement CalibrationTableReader::takeStatement() const {
  {
    std::lock_guard<std::mutex> const lock(idle_->mutex);
    if (!idle_->statements.empty()) {
      CppSQLite3Statement statement = std::move(idle_->statements.back());
      idle_->statements.pop_back();
      return statement;
    }
  }
  return db_.compileStatement(statement_);
}

bool CalibrationTableReader::getCalibratorCoefficients(std::int64_t id, CoefficientRow& row) const {
  row.release();  // lets go of the previous statement before it is replaced
  row.statement_ = takeStatement();
  row.owner_ = idle_;
  int parameter = 1;
  if (stateId_) row.statement_.bind(parameter++, static_cast<long long>(*stateId_));
  row.statement_.bind(parameter, static_cast<long long>(id));
  row.query_ = row.statement_.execQuery();
  return !row.query_.eof() && !row.query_.fieldIsNull(0);
}

}  // namespace qarn::io::calibration
