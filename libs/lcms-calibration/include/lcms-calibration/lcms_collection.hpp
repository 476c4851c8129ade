#pragma once

#include <utility>
#include <vector>

namespace qarn::algorithm {

/// Two lists of equal length: values (the final transformation of every spectrum) and keys (the
/// spectrum's retention time). Built by copying both lists and moved as a whole.
template <class Value, class Key>
struct LCMSCollection {
  LCMSCollection() = default;
  LCMSCollection(std::vector<Value> const& valueList, std::vector<Key> const& keyList)
      : values(valueList), keys(keyList) {}
  LCMSCollection(LCMSCollection const&) = default;
  LCMSCollection(LCMSCollection&&) noexcept = default;
  LCMSCollection& operator=(LCMSCollection const&) = default;
  LCMSCollection& operator=(LCMSCollection&&) noexcept = default;
  ~LCMSCollection() = default;

  std::vector<Value> values;
  std::vector<Key> keys;
};

}  // namespace qarn::algorithm
