#pragma once

// Checks of a workflow's children as its constructor creates them: names in creation order and
// the kind of each node.

#include <mavo/nodes/node.hpp>
#include <mavo/nodes/workflow.hpp>

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace qarn::test_support {

/// The names of `workflow`'s children in creation order.
inline std::vector<std::string> childNames(qarn::mavo::Workflow const& workflow) {
  std::vector<std::string> names;
  for (qarn::mavo::Node* child : workflow.getChildNodes()) names.push_back(child->getNodeName());
  return names;
}

/// One row of an expected child list: name and a check of the node's kind.
struct Child {
  std::string name;
  std::function<bool(qarn::mavo::Node&)> isKind;
};

template <class T>
std::function<bool(qarn::mavo::Node&)> kind() {
  return [](qarn::mavo::Node& node) { return dynamic_cast<T*>(&node) != nullptr; };
}

/// Expects exactly the children `expected`, in this order, each of its kind.
inline void expectChildren(qarn::mavo::Workflow const& workflow, std::vector<Child> const& expected) {
  std::vector<qarn::mavo::Node*> const children = workflow.getChildNodes();
  ASSERT_EQ(children.size(), expected.size()) << ::testing::PrintToString(childNames(workflow));
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(children[i]->getNodeName(), expected[i].name) << "child " << i;
    EXPECT_TRUE(expected[i].isKind(*children[i])) << "child " << i << " (" << expected[i].name << ") is of another kind";
  }
}

}  // namespace qarn::test_support
