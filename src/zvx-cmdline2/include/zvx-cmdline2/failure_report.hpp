#pragma once

#include <qarn/logging/logger.hpp>

#include <functional>
#include <string>
#include <vector>

namespace qarn::zvx {

/// Reports why a run failed so that the console stays readable: the record that says what failed
/// (the file or key and the reason) goes to every sink of the logger, the console's and the log
/// file's; the details (where the failure was raised, its stack trace and the notices of the trace's
/// symbolisation) go into the log files only; the console then gets one line that names the log
/// file. When the logger writes no file of its own, nothing is hidden: the details go wherever its
/// other records go.
class FailureReport {
public:
  explicit FailureReport(qarn::logging::Logger logger);

  /// True when the logger has a sink that writes a file (and takes ERROR records).
  bool hasLogFile() const { return !logFiles_.empty(); }
  /// The paths of the log files that receive the details.
  std::vector<std::string> const& logFiles() const { return logFiles_; }

  /// An ERROR record for the console and the log file.
  void headline(std::string const& message);
  /// An ERROR record for the log files only.
  void detail(std::string const& message);
  /// The ERROR record "<prefix><text>" for the log files only, the text made by `makeText` (which
  /// may symbolise a stack trace: it runs only after the console has been told what failed). The
  /// notices of the symbolisation are written after it as records of their own, to the log files.
  void detail(std::string const& prefix, std::function<std::string()> const& makeText);
  /// On the console only: where the details are ("details: see the log file <path>"); nothing
  /// when there is no log file; when the log file lost records (a full disk), that it could not
  /// be written ("the log file could not be written, its details are lost: <path>: <reason>").
  void pointToDetails();

private:
  qarn::logging::Logger logger_;
  std::vector<std::string> logFiles_;
};

}  // namespace qarn::zvx
