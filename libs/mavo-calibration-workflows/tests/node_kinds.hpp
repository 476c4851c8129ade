#pragma once

// Checks of a workflow's graph: its child nodes in creation order, each with its name and kind.

#include <mavo/nodes/node.hpp>

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace qarn::mavo_calibration::test {

/// Whether a node is of type T.
template <class T>
std::function<bool(qarn::mavo::Node&)> kind() {
  return [](qarn::mavo::Node& node) { return dynamic_cast<T*>(&node) != nullptr; };
}

/// Expected children: name and kind, in creation order.
using NodeKinds = std::vector<std::pair<std::string, std::function<bool(qarn::mavo::Node&)>>>;

/// Expects exactly the `expected` children, in that order, with those names and kinds.
inline void expectChildren(std::vector<qarn::mavo::Node*> const& children, NodeKinds const& expected) {
  ASSERT_EQ(children.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(children[i]->getNodeName(), expected[i].first) << i;
    EXPECT_TRUE(expected[i].second(*children[i])) << i << " " << expected[i].first;
  }
}

}  // namespace qarn::mavo_calibration::test
