#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <thread>

namespace qarn::mavo {

/// Identity of an item: the creating thread and that thread's running count of identities.
/// Making one takes no lock; no identity is handed out twice in one process.
class WorkflowItemId {
public:
  /// A new identity for the calling thread.
  WorkflowItemId();
  WorkflowItemId(WorkflowItemId const&) = default;
  WorkflowItemId& operator=(WorkflowItemId const&) = default;

  std::thread::id getCreatorThread() const { return creatorThread_; }
  std::uint64_t getSequenceNumber() const { return sequenceNumber_; }

  /// "0x" + thread id in lower-case hexadecimal + "." + sequence number in decimal.
  std::string str() const;

  friend bool operator==(WorkflowItemId const&, WorkflowItemId const&) = default;

private:
  std::thread::id creatorThread_;
  std::uint64_t sequenceNumber_;
};

std::ostream& operator<<(std::ostream& os, WorkflowItemId const& id);

}  // namespace qarn::mavo
