#pragma once

#include <qarn/logging/level.hpp>
#include <qarn/logging/sink.hpp>

#include <boost/shared_ptr.hpp>

#include <new>
#include <sstream>
#include <string>
#include <vector>

namespace qarn::logging {

/// A cheap, copyable handle to a named logger with a fixed level and sink list.
/// Obtain one with `Logger::getLogger("a.b.c")` and keep it.
class Logger {
public:
  /// Immutable implementation shared by all copies of a handle.
  struct Impl {
    std::string name;
    Level::type level;
    std::vector<impl::SinkInfo> sinks;

    bool isEnabled(Level::type lvl) const;
    static char const* toLevelName(Level::type lvl);
    static std::string formatLogString(std::string const& name, Level::type level, char const* message);
  };

  struct Init {
    boost::shared_ptr<Impl> impl;
  };

  explicit Logger(Init init);

  /// Returns the logger registered under `name`, creating the registry and the logger on first use.
  static Logger getLogger(char const* name);

  /// True when `level` >= the logger's level; throws for a level outside 0..5.
  bool isEnabled(Level::type level) const {
    if (static_cast<unsigned>(level) > static_cast<unsigned>(Level::FATAL)) throwInvalidLevel(level);
    return level >= impl_->level;
  }

  void log(Level::type level, char const* message);
  void doLog(Level::type level, std::string const& message);

  std::string const& name() const { return impl_->name; }

  [[noreturn]] static void throwInvalidLevel(int level);

private:
  boost::shared_ptr<Impl> impl_;
};

namespace details {

/// In-place storage for the statement's string stream, built only on first insertion.
class stream_holder {
public:
  stream_holder() = default;
  stream_holder(stream_holder const&) = delete;
  stream_holder& operator=(stream_holder const&) = delete;
  ~stream_holder() { reset(); }

  void emplace() {
    reset();
    new (&storage_) std::ostringstream();
    built_ = true;
  }
  bool built() const { return built_; }
  std::ostringstream& stream() { return *std::launder(reinterpret_cast<std::ostringstream*>(&storage_)); }
  void reset() {
    if (built_) {
      stream().~basic_ostringstream();
      built_ = false;
    }
  }

private:
  bool built_ = false;
  alignas(std::ostringstream) unsigned char storage_[sizeof(std::ostringstream)];
};

}  // namespace details

/// One log statement, written as a temporary: `LoggerStream(log, Level::INFO) << "x=" << x;`
/// A disabled statement formats nothing; the line is emitted by the destructor.
class LoggerStream {
public:
  LoggerStream(Logger& logger, Level::type level) : logger_(logger), level_(level), enabled_(logger.isEnabled(level)) {}
  LoggerStream(LoggerStream const&) = delete;
  LoggerStream& operator=(LoggerStream const&) = delete;
  ~LoggerStream();

  bool enabled() const { return enabled_; }
  std::ostream& stream() const {
    if (!holder_.built()) holder_.emplace();
    return holder_.stream();
  }

  /// The statement's catch-all; call only from inside a catch handler. Never throws.
  void doHandleAllExceptions() const noexcept;

private:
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
