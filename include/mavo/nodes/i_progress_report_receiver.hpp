#pragma once

#include <string>

namespace qarn::mavo {

class Taggable;

/// Takes the progress reports of nodes: sender's name, the item, fraction done (0 to 1).
class IProgressReportReceiver {
public:
  virtual void processProgressReport(std::string const& sender, Taggable const& item, double fraction) = 0;

protected:
  IProgressReportReceiver() = default;
  IProgressReportReceiver(IProgressReportReceiver const&) = default;
  IProgressReportReceiver& operator=(IProgressReportReceiver const&) = default;
  ~IProgressReportReceiver() = default;
};

}  // namespace qarn::mavo
