/*
 * Captures what a logger writes so that tests can check it. ScopedLog swaps a recording logger
 * into the caller's handle and its destructor puts the saved one back; in between, the sink stores
 * raw lines under a mutex, and they are parsed only when messages() is called.
 */
#include "log_recorder.hpp"

#include <qarn/logging/sink.hpp>

#include <boost/make_shared.hpp>

namespace clustering_test {

class LogRecorder : public qarn::logging::impl::ISink {
public:
  void write(qarn::logging::impl::Event const& event) override {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.push_back(event.text);
  }
  std::vector<std::string> lines() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // The copy is made while the lock is held, so callers can iterate over it while other threads
    // keep writing.
    return lines_;
  }
  void clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.clear();
  }

private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

namespace {

// "YYYY-MM-DD hh:mm:ss.ffffff [tid=0x...] [LEVEL] name: message\n" -> "LEVEL message".
std::string levelAndMessage(std::string const& line) {
  auto const open = line.find("] [");
  auto const close = open == std::string::npos ? open : line.find(']', open + 3);
  // A failed search passes npos down this chain, so one check covers all three. Starting at the
  // level's bracket skips colons in the timestamp.
  auto const colon = close == std::string::npos ? close : line.find(": ", close);
  if (colon == std::string::npos) return "<unparsed> " + line;
  std::string level = line.substr(open + 3, close - open - 3);
  // Drops padding after the level: "[WARN ] x: hi\n" gives "WARN hi".
  level.erase(level.find_last_not_of(' ') + 1);
  std::string message = line.substr(colon + 2);
  if (!message.empty() && message.back() == '\n') message.pop_back();
  return level + " " + message;
}

}  // namespace

ScopedLog::ScopedLog(qarn::logging::Logger& target, qarn::logging::Level::type level)
    : target_(target), saved_(target), recorder_(boost::make_shared<LogRecorder>()) {
  auto impl = boost::make_shared<qarn::logging::Logger::Impl>();
  impl->name = target.name();
  impl->level = level;
  impl->sinks.push_back(qarn::logging::impl::SinkInfo{recorder_, qarn::logging::Level::TRACE});
  target_ = qarn::logging::Logger(qarn::logging::Logger::Init{impl});
}

// The referenced handle must outlive this object, because it is assigned here.
ScopedLog::~ScopedLog() { target_ = saved_; }

std::vector<std::string> ScopedLog::messages() const {
  std::vector<std::string> out;
  for (auto const& line : recorder_->lines()) out.push_back(levelAndMessage(line));
  return out;
}

std::vector<std::string> ScopedLog::messagesWith(std::string const& part) const {
  std::vector<std::string> out;
  for (auto const& m : messages())
    if (m.find(part) != std::string::npos) out.push_back(m);
  return out;
}

void ScopedLog::clear() { recorder_->clear(); }

}  // namespace clustering_test
