#include <sqlite/statement_reset_guard.hpp>

#include <sqlite/cppsqlite3_statement.hpp>

namespace qarn::cppsqlite {

StatementResetGuard::~StatementResetGuard() {
  try {
    statement_.reset();
  } catch (...) {
    // the failure of the step was reported already
  }
}

}  // namespace qarn::cppsqlite
