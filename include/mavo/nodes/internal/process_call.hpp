#pragma once

#include <mavo/nodes/internal/body_traits.hpp>

#include <memory>
#include <tuple>
#include <utility>

namespace qarn::mavo::detail {

template <class Body, class InTuple, class OutTuple>
struct ProcessForms;

/// Which forms of `process` a body class offers for the payload tuples of its node.
template <class Body, class... In, class... Out>
struct ProcessForms<Body, std::tuple<std::shared_ptr<In>...>, std::tuple<std::shared_ptr<Out>...>> {
  static constexpr bool takesConstInputs = requires(Body& body, In const&... in, Out&... out) { body.process(in..., out...); };
  static constexpr bool takesMutableInputs = requires(Body& body, In&... in, Out&... out) { body.process(in..., out...); };
};

/// Calls the body's `process` with the input objects, then the output objects to fill.
///
/// The input objects are handed over as modifiable references only when no one else holds any
/// of them (every payload pointer unique), so a body may change them in place without touching
/// objects another item shares. A body that names the inputs it changes (`in_place_inputs`)
/// needs only those unique. Otherwise a body with a const form gets const references, and a
/// body with only the modifiable form works on copies of the inputs.
template <class Body, class InTuple, class OutTuple>
void callProcess(Body& body, InTuple const& in, OutTuple const& out) {
  using Forms = ProcessForms<Body, InTuple, OutTuple>;
  static_assert(Forms::takesConstInputs || Forms::takesMutableInputs,
                "the body's process does not take the node's input and output objects");
  auto withOutputs = [&body, &out](auto&... inputs) {
    std::apply([&](auto const&... outputs) { body.process(inputs..., *outputs...); }, out);
  };
  if constexpr (Forms::takesMutableInputs) {
    if (mayChangeInPlace<Body>(in)) {
      std::apply([&](auto const&... inputs) { withOutputs(*inputs...); }, in);
      return;
    }
  }
  if constexpr (Forms::takesConstInputs) {
    std::apply([&](auto const&... inputs) { withOutputs(std::as_const(*inputs)...); }, in);
  } else {
    std::apply(
        [&](auto const&... inputs) {
          auto copies = std::make_tuple(*inputs...);
          std::apply(withOutputs, copies);
        },
        in);
  }
}

}  // namespace qarn::mavo::detail
