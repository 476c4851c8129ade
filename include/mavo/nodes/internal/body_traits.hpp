#pragma once

#include <mavo/datatypes/workflow_item.hpp>
#include <mavo/nodes/i_algorithm_callback.hpp>

#include <chrono>
#include <concepts>
#include <cstddef>
#include <memory>
#include <thread>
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

/// True for body classes that name, as `using in_place_inputs = std::index_sequence<...>`, the
/// positions of the inputs their modifiable form of `process` changes; the other inputs it only
/// reads, even though that form receives them as modifiable references.
template <class Body>
concept DeclaresInPlaceInputs = requires { typename Body::in_place_inputs; };

/// True when the payload objects at `positions` have no other holder.
template <class Tuple, std::size_t... I>
bool payloadsUnique(Tuple const& payload, std::index_sequence<I...>) {
  return ((std::get<I>(payload) && std::get<I>(payload).use_count() == 1) && ...);
}

/// How long a body that names its changed inputs waits for the nodes that delivered them to
/// let go of their copies.
inline constexpr std::chrono::milliseconds kInPlaceHandOverWait{50};

/// Whether `Body` may change its inputs in place: the inputs it names as changed (every input
/// when it names none) have no other holder. Inputs it only reads may be shared, for example a
/// precursor list that a second join holds as well.
///
/// For a body that names its changed inputs the check waits briefly: the node that sent the
/// item (and a join on the way) still holds its own copies for a moment after the put, while
/// this node may already run on another thread. Without the wait such a body would take the
/// read-only path at random; with it, only an input that stays shared (a second successor that
/// keeps it) leads to the read-only path, after the wait.
template <class Body, class Tuple>
bool mayChangeInPlace(Tuple const& payload) {
  if constexpr (DeclaresInPlaceInputs<Body>) {
    auto const deadline = std::chrono::steady_clock::now() + kInPlaceHandOverWait;
    while (!payloadsUnique(payload, typename Body::in_place_inputs{})) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::yield();
    }
    return true;
  } else {
    return allPayloadsUnique(payload);
  }
}

}  // namespace qarn::mavo::detail
