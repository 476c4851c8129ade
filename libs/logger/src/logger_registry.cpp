/*
 * Hands out loggers by name from one process-wide map, building each on its first request.
 * Logger::getLogger reaches the LoggerMapWrapper through registry(), and get then looks up the
 * name, validates it, asks the settings for level and sinks, and stores the result. The slot's
 * mutex guards creation of the registry, while the wrapper's own mutex guards the map.
 */
#include "logger_registry.hpp"

#include <boost/make_shared.hpp>
#include <boost/throw_exception.hpp>

#include <atomic>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace qarn::logging {

namespace impl {

namespace {

bool isAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

// settings_ is built from output_, so output_ must stay declared before it.
LoggerMapWrapper::LoggerMapWrapper()
    : output_(boost::make_shared<ConsoleOutput>()), settings_(output_) {
  loggers_.max_load_factor(1.0f);
}

bool LoggerMapWrapper::isValidLoggerName(std::string const& name) {
  // True where a letter must come next. "net.http-2" passes; "net..http" fails at the second dot,
  // and "2net" at its digit.
  bool segmentStart = true;
  for (char c : name) {
    if (segmentStart) {
      if (!isAsciiLetter(c)) return false;
      segmentStart = false;
    } else if (c == '.') {
      segmentStart = true;
    } else if (!isAsciiLetter(c) && !(c >= '0' && c <= '9') && c != '_' && c != '-') {
      return false;
    }
  }
  return !segmentStart;  // also rejects the empty name and a trailing dot
}

Logger LoggerMapWrapper::get(char const* name) {
  boost::lock_guard<boost::mutex> lock(mutex_);
  if (!name) BOOST_THROW_EXCEPTION(std::runtime_error("Invalid logger name: <NULL>"));
  std::string key(name);
  // Names found here need no validation, since only validated ones are stored.
  if (auto it = loggers_.find(key); it != loggers_.end()) return it->second;
  if (!isValidLoggerName(key)) BOOST_THROW_EXCEPTION(std::runtime_error("Invalid logger name: \"" + key + "\""));
  LoggerParams params = settings_.get_params(name);
  auto wrapper = boost::make_shared<lifetime_wrapper<Logger::Impl>>();
  wrapper->value.name = std::move(params.name);
  wrapper->value.level = params.level;
  wrapper->value.sinks = std::move(params.sinks);
  // This pointer refers to the value but owns the whole wrapper, so the module handle lives as
  // long as the Impl does.
  Logger logger(Logger::Init{boost::shared_ptr<Logger::Impl>(wrapper, &wrapper->value)});
  loggers_.emplace(std::move(key), logger);
  return logger;
}

namespace {

// The registry's slot: lazily filled by the first request, emptied at process exit. A failed
// creation is remembered; requests after the exit handler ran fail instead of rebuilding it.
std::atomic<bool> registryDestroyed{false};

struct RegistrySlot {
  std::mutex mutex;
  std::unique_ptr<LoggerMapWrapper> registry;
  bool broken = false;

  ~RegistrySlot() {
    // Set before the registry is torn down, so a request made during the teardown throws in
    // registry() instead of locking this mutex again.
    registryDestroyed = true;
    std::lock_guard<std::mutex> lock(mutex);
    registry.reset();
  }
};

LoggerMapWrapper& registry() {
  // Must come before the static below is used, since after exit handling that object has ended.
  if (registryDestroyed) BOOST_THROW_EXCEPTION(std::runtime_error("Logger registry used after its destruction"));
  static RegistrySlot slot;
  std::lock_guard<std::mutex> lock(slot.mutex);
  if (slot.broken) BOOST_THROW_EXCEPTION(std::runtime_error("Logger registry could not be initialised"));
  if (!slot.registry) {
    try {
      slot.registry = std::make_unique<LoggerMapWrapper>();
    } catch (...) {
      slot.broken = true;
      throw;
    }
  }
  return *slot.registry;
}

}  // namespace

}  // namespace impl

Logger Logger::getLogger(char const* name) { return impl::registry().get(name); }

}  // namespace qarn::logging
