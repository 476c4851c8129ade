#pragma once

#include <string>

namespace qarn::mavo {

class IProgressReportReceiver;

/// A progress receiver (none allowed) and the name under which one reports to it.
class ProgressReporter {
public:
  IProgressReportReceiver* getProgressReceiver() const { return progressReceiver_; }
  void setProgressReceiver(IProgressReportReceiver* receiver) { progressReceiver_ = receiver; }
  std::string const& getProgressReporterName() const { return progressReporterName_; }
  void setProgressReporterName(std::string const& name) { progressReporterName_ = name; }

private:
  IProgressReportReceiver* progressReceiver_ = nullptr;
  std::string progressReporterName_;
};

}  // namespace qarn::mavo
