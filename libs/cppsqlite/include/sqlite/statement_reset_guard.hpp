#pragma once

class CppSQLite3Statement;

namespace qarn::cppsqlite {

/// Resets a kept statement on every way out of a scope, so that it is ready for its next use and
/// no read stays open on the database: a statement left on a row keeps a read lock. A failing
/// reset is swallowed; the step that failed has reported it already.
class StatementResetGuard {
public:
  explicit StatementResetGuard(CppSQLite3Statement& statement) : statement_(statement) {}
  StatementResetGuard(StatementResetGuard const&) = delete;
  StatementResetGuard& operator=(StatementResetGuard const&) = delete;
  ~StatementResetGuard();

private:
  CppSQLite3Statement& statement_;
};

}  // namespace qarn::cppsqlite
