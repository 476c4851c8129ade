#pragma once

#include <mavo/datatypes/workflow_item.hpp>
#include <mavo/nodes/i_algorithm_callback.hpp>

#include <concepts>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>

namespace qarn::mavo::detail {

/// True for body classes with a public data member `callback` of type IAlgorithmCallback*.
template <class Body>
concept HasCallbackMember = requires(Body& body, IAlgorithmCallback* callback) {
  { body.callback = callback };
};

/// True for body classes that take the per-item callback through setAlgorithmCallbackInfo.
template <class Body>
concept HasCallbackSetter = requires(Body& body, IAlgorithmCallback* callback) { body.setAlgorithmCallbackInfo(callback); };

/// True for chunk-producer bodies that tell whether their last `process` call filled its outputs.
/// Such a body may end its stream with a call that finds nothing left to hand out; that call
/// makes no chunk.
template <class Body>
concept ReportsChunkDelivery = requires(Body const& body) {
  { body.deliveredChunk() } -> std::convertible_to<bool>;
};

/// Hands the item's callback (or nullptr, once the item is done) to a body that takes one.
template <class Body>
void handCallbackTo(Body& body, IAlgorithmCallback* callback) {
  if constexpr (HasCallbackSetter<Body>) {
    body.setAlgorithmCallbackInfo(callback);
  } else if constexpr (HasCallbackMember<Body>) {
    body.callback = callback;
  }
}

/// A payload tuple of new default-constructed objects, one std::make_shared per element.
template <class Tuple>
Tuple make_output_tuple() {
  return std::apply([](auto... none) { return Tuple(std::make_shared<typename decltype(none)::element_type>()...); },
                    Tuple());
}

/// True when no one but the tuple itself holds any of its payload objects, so that they may be
/// changed in place. A payload shared with another item (a second successor, a repeater, a
/// split or join, the skip path, a source's cached item) is never unique.
template <class Tuple>
bool allPayloadsUnique(Tuple const& payload) {
  return std::apply([](auto const&... p) { return ((p && p.use_count() == 1) && ...); }, payload);
}

}  // namespace qarn::mavo::detail
