#pragma once

namespace qarn::mavo {

class ProcessingEvent;

/// Receives events that bodies report without throwing.
class IEventReceiver {
public:
  virtual void processEvent(ProcessingEvent const& event) = 0;

protected:
  IEventReceiver() = default;
  IEventReceiver(IEventReceiver const&) = default;
  IEventReceiver& operator=(IEventReceiver const&) = default;
  ~IEventReceiver() = default;
};

}  // namespace qarn::mavo
