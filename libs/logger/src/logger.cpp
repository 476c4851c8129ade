#include <qarn/logging/logger.hpp>

#include <boost/exception/diagnostic_information.hpp>
#include <boost/make_shared.hpp>
#include <boost/throw_exception.hpp>

#include <pthread.h>
#include <sys/time.h>

#include <cstdio>
#include <ctime>
#include <mutex>
#include <stdexcept>
#include <unordered_map>

namespace qarn::logging {

namespace {

// Minimal built-in configuration: INFO and above to the console,
// INFO to standard output, WARN and above to standard error.
class ConsoleSink final : public impl::ISink {
public:
  void write(impl::Event const& event) override {
    static std::mutex outputMutex;
    std::lock_guard<std::mutex> lock(outputMutex);
    FILE* out = event.level >= Level::WARN ? stderr : stdout;
    std::fwrite(event.text.data(), 1, event.text.size(), out);
    std::fflush(out);
  }
};

struct Registry {
  std::mutex mutex;
  std::unordered_map<std::string, Logger> loggers;
  boost::shared_ptr<impl::ISink> console = boost::make_shared<ConsoleSink>();
};

Registry& registry() {
  static Registry* r = new Registry();  // lives until process exit, usable from exit handlers
  return *r;
}

}  // namespace

Logger::Logger(Init init) : impl_(std::move(init.impl)) {}

void Logger::throwInvalidLevel(int level) {
  BOOST_THROW_EXCEPTION(std::runtime_error("Invalid logging level (ordinal value: " + std::to_string(level) + ")"));
}

bool Logger::Impl::isEnabled(Level::type lvl) const {
  if (static_cast<unsigned>(lvl) > static_cast<unsigned>(Level::FATAL)) throwInvalidLevel(lvl);
  return lvl >= level;
}

char const* Logger::Impl::toLevelName(Level::type lvl) {
  static char const* const names[] = {"TRACE", "DEBUG", "INFO", "WARN", "ERROR", "FATAL"};
  if (static_cast<unsigned>(lvl) > static_cast<unsigned>(Level::FATAL)) throwInvalidLevel(lvl);
  return names[lvl];
}

std::string Logger::Impl::formatLogString(std::string const& name, Level::type level, char const* message) {
  char const* word = toLevelName(level);
  timeval tv{};
  gettimeofday(&tv, nullptr);
  std::tm local{};
  time_t secs = tv.tv_sec;
  if (!localtime_r(&secs, &local)) BOOST_THROW_EXCEPTION(std::runtime_error("could not convert calendar time to local time"));
  char head[96];
  std::snprintf(head, sizeof head, "%04d-%02d-%02d %02d:%02d:%02d.%06ld [tid=0x%x] [%-5s] ", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, static_cast<long>(tv.tv_usec),
                static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(reinterpret_cast<void*>(pthread_self())) & 0xffffffffu),
                word);
  std::string line(head);
  line += name;
  line += ": ";
  line += message;
  line += '\n';
  return line;
}

Logger Logger::getLogger(char const* name) {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  if (!name) BOOST_THROW_EXCEPTION(std::runtime_error("Invalid logger name: <NULL>"));
  auto it = r.loggers.find(name);
  if (it != r.loggers.end()) return it->second;
  auto impl = boost::make_shared<Impl>();
  impl->name = name;
  impl->level = Level::INFO;
  impl->sinks.push_back(impl::SinkInfo{r.console, Level::INFO});
  Logger logger(Init{impl});
  r.loggers.emplace(name, logger);
  return logger;
}

void Logger::log(Level::type level, char const* message) {
  if (!isEnabled(level)) return;
  doLog(level, message);
}

void Logger::doLog(Level::type level, std::string const& message) {
  if (impl_->sinks.empty()) return;
  impl::Event event{Impl::formatLogString(impl_->name, level, message.c_str()), level};
  for (auto const& info : impl_->sinks) {
    if (info.level <= level) info.sink->write(event);
  }
}

LoggerStream::~LoggerStream() {
  if (enabled_) {
    try {
      if (!holder_.built()) holder_.emplace();
      logger_.doLog(level_, holder_.stream().str());
    } catch (...) {
      doHandleAllExceptions();
    }
  }
  holder_.reset();
}

void LoggerStream::doHandleAllExceptions() const noexcept {
  try {
    try {
      throw;
    } catch (boost::exception const& e) {
      logger_.log(Level::ERROR, boost::diagnostic_information(e, true).c_str());
    } catch (std::exception const& e) {
      logger_.log(Level::ERROR, boost::diagnostic_information(e, true).c_str());
    } catch (...) {
      logger_.log(Level::ERROR, "Unknown exception during logger IO streaming");
    }
  } catch (...) {
  }
}

}  // namespace qarn::logging
