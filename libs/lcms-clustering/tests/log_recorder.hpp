#pragma once

#include <qarn/logging/logger.hpp>

#include <boost/shared_ptr.hpp>

#include <mutex>
#include <string>
#include <vector>

namespace clustering_test {

/// Keeps the lines written to it, as "LEVEL message".
class LogRecorder;

/// Replaces a logger handle by one of the same name at `level` that records its lines, and puts
/// the original back when it goes out of scope.
class ScopedLog {
public:
  ScopedLog(qarn::logging::Logger& target, qarn::logging::Level::type level);
  ~ScopedLog();
  ScopedLog(ScopedLog const&) = delete;
  ScopedLog& operator=(ScopedLog const&) = delete;

  /// Every line so far, as "LEVEL message".
  std::vector<std::string> messages() const;
  /// The lines that contain `part`.
  std::vector<std::string> messagesWith(std::string const& part) const;
  void clear();

private:
  qarn::logging::Logger& target_;
  qarn::logging::Logger saved_;
  boost::shared_ptr<LogRecorder> recorder_;
};

}  // namespace clustering_test
