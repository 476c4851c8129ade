#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

namespace qarn::mavo {

/// An event on its way from a node up to the top-level workflow's queue.
/// The path starts as the bare event name; every workflow on the way puts its child's name in front.
class CoreEvent {
public:
  /// Time stamp 0, path "<Uninitialized CoreEvent>", no info, no abort flag.
  CoreEvent();
  /// Time stamp now (system clock, nanoseconds since the epoch), abort flag false.
  CoreEvent(std::string path, std::string info);

  std::int64_t getTimeStamp() const { return timeStamp_; }
  std::string const& getPathName() const { return path_; }
  std::string const& getInfo() const { return info_; }

  /// True when the sending node's policy for the event was AbortWorkflow.
  bool getAbortFlag() const { return abort_; }
  void setAbortFlag(bool abort) { abort_ = abort; }

  /// An empty path becomes `sender`; any other path becomes sender + "." + path.
  void pushFrontSender(std::string const& sender);
  /// Replaces the whole path.
  void applyMapping(std::string const& newPath);

private:
  std::int64_t timeStamp_;
  std::string path_;
  std::string info_;
  bool abort_;
};

/// "[@" + local time ("%c") + "] " + path, then " (" + info + ")" when the info is not empty.
std::ostream& operator<<(std::ostream& os, CoreEvent const& event);

}  // namespace qarn::mavo
