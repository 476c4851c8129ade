/*
 * Covers the tree itself: how dotted keys and paths resolve, what may be attached where, what a
 * copy keeps, and which errors the accessors raise. Many tests start from makeTree, whose root
 * reaches with dotted keys the same parameters that the children know by their bare names. Lookups
 * answer an unknown key with a null pointer, while reads and updates throw, and messageOf turns
 * the exception into text for comparison.
 */
#include <parameters/parameter_set.hpp>
#include <parameters/range_constraint.hpp>

#include <boost/exception/get_error_info.hpp>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace qarn::mavo;

namespace {

// Root with "x" and "b", child "A" holding "y" and child "B" holding "z".
std::unique_ptr<ParameterSet> makeTree() {
  auto a = std::make_unique<ParameterSet>("A");
  a->addParameter("y", "why", boost::any(1), false);
  auto b = std::make_unique<ParameterSet>("B");
  b->addParameter("z", "zed", boost::any(std::string("z0")), false);
  auto root = std::make_unique<ParameterSet>("root");
  root->addParameter("x", "ex", boost::any(0.5), false);
  root->addParameter("b", "bee", boost::any(true), false);
  root->addChildParameterSet(std::move(a));
  root->addChildParameterSet(std::move(b));
  return root;
}

// E selects the expected type: an exception that is not an E passes through and fails the test, so
// type and message are checked together.
template <class E>
std::string messageOf(std::function<void()> f) {
  try {
    f();
  } catch (E const& e) {
    return e.what();
  }
  return "<no exception>";
}

}  // namespace

TEST(ParameterSetTree, KeysPathsAndLookups) {
  auto root = makeTree();
  // A set's own keys come first in sorted order, b before x although x was declared first; then
  // those of each child, by child name.
  EXPECT_EQ(root->getKeys(), (std::vector<std::string>{"b", "x", "A.y", "B.z"}));
  EXPECT_EQ(root->getPath(), "");
  EXPECT_EQ(root->getChildParameterSet("A")->getPath(), "A");
  EXPECT_EQ(root->getChildParameterSet("A")->getKeys(), std::vector<std::string>{"y"});
  EXPECT_NE(root->getParameterObject("A.y"), nullptr);
  // Unknown children, a doubled, leading or trailing dot and an unknown name give null instead of
  // an exception. Error texts write a root parameter as .x, but that form is no valid key.
  for (std::string key : {"A.C.y", "C.y", "A..y", ".x", "x.", "A.", "q"})
    EXPECT_EQ(root->getParameterObject(key), nullptr) << key;
  EXPECT_EQ(root->findParameterSet("C.A"), nullptr);
  EXPECT_EQ(root->getChildParameterSet("A.y"), nullptr);
}

TEST(ParameterSetTree, NestedPaths) {
  auto leaf = std::make_unique<ParameterSet>("C");
  leaf->addParameter("w", "d", boost::any(1), false);
  auto mid = std::make_unique<ParameterSet>("B");
  mid->addChildParameterSet(std::move(leaf));
  ParameterSet root("r");
  root.addChildParameterSet(std::move(mid));
  EXPECT_EQ(root.findParameterSet("B.C")->getPath(), "B.C");
  root.setParameterValue("B.C.w", boost::any(4));
  EXPECT_EQ(root.getParameterValue<int>("B.C.w"), 4);
  EXPECT_EQ(root.findParameterSet("B")->getParameterValue<int>("C.w"), 4);
}

TEST(ParameterSetTree, FirstDeclarationWinsAndEmpty) {
  ParameterSet s("s");
  EXPECT_TRUE(s.empty());
  s.addParameter("x", "first", boost::any(1), false);
  // Neither the description, the double nor the required flag of the second declaration takes
  // effect, and the call raises no error.
  s.addParameter("x", "second", boost::any(2.0), true);
  EXPECT_EQ(s.getParameterObject("x")->getDescription(), "first");
  EXPECT_EQ(s.getParameterValue<int>("x"), 1);
  ParameterSet onlyChildren("o");
  onlyChildren.addChildParameterSet(ParameterSet("c"));
  EXPECT_FALSE(onlyChildren.empty());
}

TEST(ParameterSetTree, ChildReplacementAndParentRules) {
  auto root = makeTree();
  ParameterSet other("A");
  other.addParameter("q", "d", boost::any(1), false);
  // A child of the same name is replaced as a whole, not merged: A.y is gone and A.q is there.
  root->addChildParameterSet(other);
  EXPECT_EQ(root->getKeys(), (std::vector<std::string>{"b", "x", "A.q", "B.z"}));

  auto attached = root->getChildParameterSet("B");
  // B already belongs to the root and so takes no further child; trees therefore have to be built
  // from the leaves upwards.
  EXPECT_EQ(messageOf<std::runtime_error>([&] { attached->addChildParameterSet(ParameterSet("late")); }),
            "Trying to set parameter set parent which already has another parent.");
  ParameterSet elsewhere("e");
  auto child = std::make_unique<ParameterSet>("k");
  // The parent is set by hand to a set other than the root, so that attaching has to be refused.
  child->setParent(&elsewhere);
  EXPECT_EQ(messageOf<std::runtime_error>([&] { root->addChildParameterSet(std::move(child)); }),
            "Trying to add child parameter set which already has another parent.");
}

TEST(ParameterSetTree, CopyIsDeepAndARoot) {
  auto root = makeTree();
  root->mapParameter("x", "B.z", [](boost::any const&) { return boost::any(std::string("mapped")); });
  // A copied child has no parent, so its path is empty and no longer says A.
  ParameterSet copy(*root->getChildParameterSet("A"));
  EXPECT_EQ(copy.getPath(), "");
  ParameterSet full(*root);
  full.setParameterValue("A.y", boost::any(9));
  EXPECT_EQ(root->getParameterValue<int>("A.y"), 1);
  EXPECT_EQ(full.findParameterSet("A")->getPath(), "A");
  // The mapping was copied too and works on the copy's own B.z; the original keeps z0.
  full.setParameterValue("x", boost::any(1.5));
  EXPECT_EQ(full.getParameterValue<std::string>("B.z"), "mapped");
  EXPECT_EQ(root->getParameterValue<std::string>("B.z"), "z0");
}

TEST(ParameterSetValues, SetGetAndErrors) {
  auto root = makeTree();
  // The default 2 does not make it readable: a required parameter has to be set first.
  root->addParameter("req", "needed", boost::any(2), true);
  EXPECT_EQ(root->getParameterValue<double>("x"), 0.5);
  EXPECT_FALSE(root->isParameterSet("x"));
  root->setParameterValue("A.y", boost::any(7));
  EXPECT_TRUE(root->isParameterSet("A.y"));
  EXPECT_EQ(root->getChildParameterSet("A")->getParameterValue<int>("y"), 7);

  // An unknown key gives invalid_argument on an update but runtime_error on a read; neither
  // derives from the other, so a handler for one misses the other.
  EXPECT_EQ(messageOf<std::invalid_argument>([&] { root->setParameterValue("nope", boost::any(1)); }),
            "setParameterValue: parameter with key 'nope' is not defined.");
  EXPECT_EQ(messageOf<std::runtime_error>([&] { root->getParameterValueAny("nope"); }),
            "ParameterSet::getParameterValueAny(): parameter with key 'nope' is not defined.");
  // Path and name are joined by a dot, so on the root, with its empty path, the name appears as
  // .req; in the child below it is A.r2.
  EXPECT_EQ(messageOf<std::runtime_error>([&] { root->getParameterValueAny("req"); }),
            "ParameterSet::getParameterValueAny(): required parameter '.req' not set.");
  EXPECT_EQ(messageOf<std::runtime_error>([&] { root->isParameterSet("nope"); }),
            "ParameterSet::getParameterValue: parameter with key 'nope' is not defined.");
  EXPECT_EQ(messageOf<std::runtime_error>([&] { root->hideParameter("nope"); }), "hideParameter: Can't find key 'nope'.");
  EXPECT_EQ(messageOf<std::runtime_error>([&] { root->unhideParameter("nope"); }),
            "unhideParameter: Can't find key 'nope'.");
  auto a = root->getChildParameterSet("A");
  // Parameters can still be added to a set that has a parent, unlike child sets.
  a->addParameter("r2", "needed", boost::any(2), true);
  EXPECT_EQ(messageOf<std::runtime_error>([&] { a->getParameterValueAny("r2"); }),
            "ParameterSet::getParameterValueAny(): required parameter 'A.r2' not set.");
}

TEST(ParameterSetValues, TypedReadOfAnotherTypeCarriesKeyAndListing) {
  auto root = makeTree();
  try {
    // x holds the double 0.5; a typed read does not convert, so asking for int throws.
    root->getParameterValue<int>("x");
    ADD_FAILURE();
  } catch (boost::bad_any_cast const& e) {
    ASSERT_NE(boost::get_error_info<errinfo_parameter_key>(e), nullptr);
    EXPECT_EQ(*boost::get_error_info<errinfo_parameter_key>(e), "x");
    // The failed read changed nothing, so the listing in the exception equals a fresh one.
    EXPECT_EQ(*boost::get_error_info<errinfo_parameterset_info>(e), root->toString());
  }
}

// A required value that the workflow derives itself is not required of the user: the sanity
// check no longer misses it, and an unknown key is an error naming it.
TEST(ParameterSetValues, RequiredFlagCanBeDropped) {
  auto root = makeTree();
  root->findParameterSet("A")->addParameter("r", "needed", boost::any(2), true);
  EXPECT_FALSE(root->sanityCheck(ParameterSet::Policy::Ignore));
  // No value is given to r; the check passes afterwards because nothing required is missing any
  // more.
  root->setParameterRequired("A.r", false);
  EXPECT_FALSE(root->getParameterObject("A.r")->isRequired());
  EXPECT_TRUE(root->sanityCheck(ParameterSet::Policy::Ignore));
  EXPECT_EQ(messageOf<std::runtime_error>([&] { root->setParameterRequired("A.nothing", false); }),
            "setParameterRequired: parameter with key 'A.nothing' is not defined.");
}

TEST(ParameterSetValues, HideAndUnhide) {
  auto root = makeTree();
  // One call with two effects, checked separately: the parameter is hidden and counts as set.
  root->setAndHideParameter("A.y", boost::any(3));
  EXPECT_TRUE(root->getParameterObject("A.y")->isHidden());
  EXPECT_TRUE(root->isParameterSet("A.y"));
  root->unhideParameter("A.y");
  EXPECT_FALSE(root->getParameterObject("A.y")->isHidden());
}
