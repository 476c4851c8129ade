#pragma once

#include <qarn/logging/logger.hpp>

#include <string>

namespace qarn::mavo {

/// Brackets a stretch of work with "begin: " + message and "  end: " + message at one level.
/// Whether it writes is decided once, at construction; the end line is written also when the
/// stretch is left by an exception. Callers build the message only when the level is enabled.
class ScopedLog {
public:
  ScopedLog(qarn::logging::Logger logger, qarn::logging::Level::type level, std::string message);
  ScopedLog(ScopedLog const&) = delete;
  ScopedLog& operator=(ScopedLog const&) = delete;
  ~ScopedLog();

private:
  void ScopedLogConstructorCommon();

  qarn::logging::Logger logger_;
  qarn::logging::Level::type level_;
  bool enabled_;
  std::string message_;
};

}  // namespace qarn::mavo
