#pragma once

#include <qarn/logging/details/stream_holder.hpp>
#include <qarn/logging/level.hpp>
#include <qarn/logging/logger.hpp>

#include <ostream>

namespace qarn::logging {

/// One log statement, written as a temporary: `LoggerStream(log, Level::INFO) << "x=" << x;`
/// A disabled statement formats nothing; the line is emitted by the destructor, which never throws.
class LoggerStream {
public:
  LoggerStream(Logger& logger, Level::type level) : logger_(logger), level_(level), enabled_(logger.isEnabled(level)) {}
  LoggerStream(LoggerStream const&) = delete;
  LoggerStream& operator=(LoggerStream const&) = delete;
  /// Emits the statement when enabled; a disabled statement with nothing built costs nothing here.
  ~LoggerStream() {
    if (enabled_ || holder_.built()) finish();
  }

  bool enabled() const { return enabled_; }
  std::ostream& stream() const {
    if (!holder_.built()) holder_.emplace();
    return holder_.stream();
  }

  /// The statement's catch-all; call only from inside a catch handler. Never throws.
  void doHandleAllExceptions() const noexcept;

private:
  void finish() noexcept;

  Logger& logger_;
  Level::type level_;
  bool enabled_;
  mutable details::stream_holder holder_;
};

template <class T>
LoggerStream const& operator<<(LoggerStream const& s, T const& value) {
  if (s.enabled()) s.stream() << value;
  return s;
}

}  // namespace qarn::logging
