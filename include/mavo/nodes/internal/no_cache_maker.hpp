#pragma once

#include <memory>

namespace qarn::mavo::detail {

/// The cache of an algorithm node that caches nothing; it is made and never consulted.
template <class OutputItem>
class NoCacheImpl {};

/// The only cache policy of algorithm nodes: makes an empty NoCacheImpl.
struct NoCacheMaker {
  template <class OutputItem>
  static std::shared_ptr<NoCacheImpl<OutputItem>> makeCache() {
    return std::make_shared<NoCacheImpl<OutputItem>>();
  }
};

}  // namespace qarn::mavo::detail
