/*
 * Logs a begin line at construction and an end line with the same message at destruction.
 */
#include <mavo/nodes/scoped_log.hpp>

#include <utility>

namespace qarn::mavo {

// The level is tested once and the result kept, so the destructor follows the same decision as the
// constructor.
ScopedLog::ScopedLog(qarn::logging::Logger logger, qarn::logging::Level::type level, std::string message)
    : logger_(std::move(logger)), level_(level), enabled_(logger_.isEnabled(level)), message_(std::move(message)) {
  ScopedLogConstructorCommon();
}

void ScopedLog::ScopedLogConstructorCommon() {
  if (enabled_) qarn::logging::LoggerStream(logger_, level_) << "begin: " << message_;
}

ScopedLog::~ScopedLog() {
  if (!enabled_) return;
  try {
    qarn::logging::LoggerStream(logger_, level_) << "  end: " << message_;
  } catch (...) {
    // a destructor never throws; the logger reports its own failures
  }
}

}  // namespace qarn::mavo
