#pragma once

namespace qarn::mavo {

class ProcessingEvent;

/// What a node body receives for one item: cancellation polling, progress and non-fatal events.
class IAlgorithmCallback {
public:
  virtual bool cancellationRequested() const = 0;
  virtual void reportProgress(double fraction) const = 0;
  virtual void reportEvent(ProcessingEvent const& event) const = 0;

protected:
  IAlgorithmCallback() = default;
  IAlgorithmCallback(IAlgorithmCallback const&) = default;
  IAlgorithmCallback& operator=(IAlgorithmCallback const&) = default;
  ~IAlgorithmCallback() = default;
};

}  // namespace qarn::mavo
