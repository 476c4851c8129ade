/*
 * Reports one failure at ERROR: headlines go through the logger as ordinary records, details
 * through logDetail, and a closing pointer names the log file. The log file paths are looked up
 * once, at construction.
 */
#include <zvx-cmdline2/failure_report.hpp>

#include <qarn/diag/trace_notices.hpp>
#include <qarn/logging/file_sinks.hpp>

#include <mutex>
#include <utility>

namespace qarn::zvx {

using qarn::logging::Level;

FailureReport::FailureReport(qarn::logging::Logger logger)
    : logger_(std::move(logger)), logFiles_(qarn::logging::logFilePaths(logger_, Level::ERROR)) {}

void FailureReport::headline(std::string const& message) {
  if (logger_.isEnabled(Level::ERROR)) logger_.doLog(Level::ERROR, message);
}

void FailureReport::detail(std::string const& message) {
  qarn::logging::logDetail(logger_, Level::ERROR, message);
}

void FailureReport::detail(std::string const& prefix, std::function<std::string()> const& makeText) {
  // With ERROR off, makeText is never called, so a costly text such as a symbolised stack trace is
  // not built.
  if (!logger_.isEnabled(Level::ERROR)) return;
  std::mutex noticesMutex;
  std::vector<std::string> notices;
  // Notices raised while the text is made are held back and logged after it, so they follow the
  // trace they belong to.
  auto const previous = qarn::diag::setTraceNoticeHandler([&](std::string const& notice) {
    std::lock_guard<std::mutex> lock(noticesMutex);
    notices.push_back(notice);
  });
  std::string text;
  try {
    text = makeText();
  } catch (...) {
    // The handler refers to local variables, so it must be replaced before they go, also when
    // makeText throws.
    qarn::diag::setTraceNoticeHandler(previous);
    throw;
  }
  qarn::diag::setTraceNoticeHandler(previous);
  detail(prefix + text);
  for (auto const& notice : notices) detail("stack trace: " + notice);
}

void FailureReport::pointToDetails() {
  if (!hasLogFile() || !logger_.isEnabled(Level::ERROR)) return;
  // A log file that lost records (its disk is full) holds no details to point to.
  std::vector<std::string> const failed = qarn::logging::failedLogFiles(logger_, Level::ERROR);
  if (!failed.empty()) {
    qarn::logging::logToSinks(logger_, Level::ERROR, "the log file could not be written, its details are lost: " + failed.front(),
                              false);
    return;
  }
  // Only the first log file is named, even when there are several.
  qarn::logging::logToSinks(logger_, Level::ERROR, "details: see the log file " + logFiles_.front(), false);
}

}  // namespace qarn::zvx
