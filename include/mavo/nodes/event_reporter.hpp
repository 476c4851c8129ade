#pragma once

#include <string>

namespace qarn::mavo {

class IEventReceiver;

/// An event receiver (none allowed) and the name under which one reports to it.
class EventReporter {
public:
  IEventReceiver* getEventReceiver() const { return eventReceiver_; }
  void setEventReceiver(IEventReceiver* receiver) { eventReceiver_ = receiver; }
  std::string const& getEventReporterName() const { return eventReporterName_; }
  void setEventReporterName(std::string const& name) { eventReporterName_ = name; }

private:
  IEventReceiver* eventReceiver_ = nullptr;
  std::string eventReporterName_;
};

}  // namespace qarn::mavo
