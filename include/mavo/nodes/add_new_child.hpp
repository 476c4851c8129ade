#pragma once

#include <mavo/nodes/workflow.hpp>

#include <memory>
#include <string>
#include <type_traits>
#include <utility>

namespace qarn::mavo {

namespace details {

inline std::string toNodeArgument(char const* text) { return std::string(text); }

template <class A>
decltype(auto) toNodeArgument(A&& argument) {
  return std::forward<A>(argument);
}

}  // namespace details

/// Constructs a T from the parent's top-level workflow and `args` (a character array becomes a
/// std::string), hands it to the parent's addChild and returns it typed. When construction or
/// addChild fails, the node is destroyed and nothing stays added.
template <class T, class... Args>
T& addNewChild(Workflow& parent, Args&&... args) {
  static_assert(std::is_base_of_v<Node, T>, "addNewChild makes nodes");
  auto node = std::make_unique<T>(parent.getTopLevelWorkflow(), details::toNodeArgument(std::forward<Args>(args))...);
  Node& added = parent.addChild(std::move(node));
  return dynamic_cast<T&>(added);
}

}  // namespace qarn::mavo
