#pragma once

#include <mavo/datatypes/taggable.hpp>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace qarn::mavo {

/// Hands out consecutive item numbers (from 0) under a tag name unique to this numberer.
/// Whoever numbers an item stores getNextFreeNumber() as std::size_t under getTagString().
class ItemNumberer {
public:
  ItemNumberer();
  ItemNumberer(ItemNumberer const&) = delete;
  ItemNumberer& operator=(ItemNumberer const&) = delete;

  /// One atomic fetch-and-increment; std::runtime_error "ItemNumberer: close to overflow." at the end of the range.
  std::size_t getNextFreeNumber();
  /// "ItemNumberer #" + this object's address.
  std::string getTagString() const { return tagName_; }
  /// Reads an item's number under this numberer's tag; the numberer must outlive the function.
  std::function<std::size_t(Taggable const&)> getNumberFunction() const;

  ~ItemNumberer() = default;

private:
  std::string tagName_;
  std::atomic<std::uint64_t> nextNumber_;
};

}  // namespace qarn::mavo
