#pragma once

#include <qarn/logging/level.hpp>
#include <qarn/logging/sink.hpp>

#include <boost/shared_ptr.hpp>

#include <string>
#include <vector>

namespace qarn::logging {

/// A cheap, copyable handle to a named logger with a fixed level and sink list.
/// Obtain one with `Logger::getLogger("a.b.c")` and keep it; usable from any thread.
class Logger {
public:
  /// Immutable implementation shared by all copies of a handle.
  struct Impl {
    std::string name;
    Level::type level;
    std::vector<impl::SinkInfo> sinks;

    bool isEnabled(Level::type lvl) const;
    /// The level word; throws the invalid-level error outside 0..5.
    static char const* toLevelName(Level::type lvl);
    /// "YYYY-MM-DD hh:mm:ss.ffffff [tid=0x...] [LEVEL] name: message\n" in local time.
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

  /// Range and level check, then delivery; exceptions of the formatter and sinks propagate.
  void log(Level::type level, char const* message);
  /// Delivery without the level test; only for levels known to be enabled.
  void doLog(Level::type level, std::string const& message);

  std::string const& name() const { return impl_->name; }
  /// The shared implementation (effective level and sink list).
  Impl const& implementation() const { return *impl_; }

  [[noreturn]] static void throwInvalidLevel(int level);

private:
  boost::shared_ptr<Impl> impl_;
};

}  // namespace qarn::logging

#include <qarn/logging/logger_stream.hpp>
