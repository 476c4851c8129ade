#pragma once

#include <mutex>
#include <vector>

namespace qarn::mavo {

/// Thread-safe recorder of item copies, for inspecting what reaches a node.
template <class Item>
class Probe {
public:
  void addPacket(Item const& item) {
    std::lock_guard<std::mutex> lock(mutex_);
    packets_.push_back(item);
  }

  std::vector<Item> getPackets() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return packets_;
  }

private:
  mutable std::mutex mutex_;
  std::vector<Item> packets_;
};

}  // namespace qarn::mavo
