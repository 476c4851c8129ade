/*
 * Tests how a value set on one parameter travels through mappings to others, how a failed update
 * is undone, and how sanityCheck and the listing report on a tree. A mapping passes the value on
 * directly or through a transformation, and can set off further mappings in the child it reaches.
 * Where the undoing of a whole tree is checked, the steps are: build the tree, take a snapshot,
 * provoke an exception, compare with the snapshot.
 */
#include <parameters/parameter_set.hpp>
#include <parameters/range_constraint.hpp>
#include <parameters/required_parameter_not_set.hpp>

#include <boost/exception/get_error_info.hpp>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace qarn::mavo;

namespace {

// Root "m" (int) mapped onto the node parameters "A.y" and "B.z"; "B.z" may be of another type.
std::unique_ptr<ParameterSet> makeMapped(boost::any zDefault) {
  auto a = std::make_unique<ParameterSet>("A");
  a->addParameter("y", "why", boost::any(1), false);
  auto b = std::make_unique<ParameterSet>("B");
  b->addParameter("z", "zed", std::move(zDefault), false);
  auto root = std::make_unique<ParameterSet>("");
  root->addChildParameterSet(std::move(a));
  root->addChildParameterSet(std::move(b));
  root->addParameter("m", "master", boost::any(2), false);
  // Both ends must exist by now, since mapParameter throws on an unknown key. The listing shows
  // the mappings in this order, A.y before B.z.
  root->mapParameter("m", "A.y");
  root->mapParameter("m", "B.z");
  return root;
}

// Text and set flags are both kept, as an undone update has to restore the flag as well as the
// value.
struct Snapshot {
  std::string listing;
  std::vector<bool> setFlags;
};

// getKeys also returns the dotted keys of child sets, so the flags cover the whole tree, in the
// order of the keys.
Snapshot snapshot(ParameterSet const& s) {
  Snapshot snap{s.toString(), {}};
  for (auto const& key : s.getKeys()) snap.setFlags.push_back(s.isParameterSet(key));
  return snap;
}

void expectUnchanged(ParameterSet const& s, Snapshot const& before) {
  Snapshot after = snapshot(s);
  EXPECT_EQ(after.listing, before.listing);
  EXPECT_EQ(after.setFlags, before.setFlags);
}

}  // namespace

TEST(ParameterMapping, PropagatesAndHidesTargets) {
  auto root = makeMapped(boost::any(0));
  // Being the target of a mapping is what hides A.y; the source stays visible.
  EXPECT_TRUE(root->getParameterObject("A.y")->isHidden());
  EXPECT_FALSE(root->getParameterObject("m")->isHidden());
  EXPECT_FALSE(root->isParameterSet("A.y"));  // nothing propagated at declaration
  root->setParameterValue("m", boost::any(5));
  EXPECT_EQ(root->getParameterValue<int>("A.y"), 5);
  EXPECT_EQ(root->getParameterValue<int>("B.z"), 5);
  EXPECT_TRUE(root->isParameterSet("B.z"));
}

TEST(ParameterMapping, UnknownKeysAreRejected) {
  auto root = makeMapped(boost::any(0));
  try {
    // ADD_FAILURE is reached only if nothing is thrown; an exception that is no runtime_error
    // leaves the test and fails it too.
    root->mapParameter("nope", "A.y");
    ADD_FAILURE();
  } catch (std::runtime_error const& e) {
    EXPECT_STREQ(e.what(), "Can't find 'from' key 'nope' in ParameterSet::mapParameter.");
  }
  try {
    root->mapParameter("m", "A.nope", [](boost::any const& v) { return v; });
    ADD_FAILURE();
  } catch (std::runtime_error const& e) {
    EXPECT_STREQ(e.what(), "Can't find 'to' key 'A.nope' in ParameterSet::mapParameter.");
  }
}

// A failing mapping must not leave the source or earlier targets changed.
TEST(ParameterMapping, FailedPropagationLeavesTheTreeAsItWas) {
  // extraMapping prepares the tree, and update is the call that has to fail.
  struct Case {
    std::string name;
    std::function<void(ParameterSet&)> extraMapping;
    std::function<void(ParameterSet&)> update;
  };
  std::vector<Case> cases = {
      {"type mismatch in the second target", [](ParameterSet&) {},
       [](ParameterSet& s) { s.setParameterValue("m", boost::any(5)); }},
      {"transform throws",
       [](ParameterSet& s) {
         s.mapParameter("m", "A.y", [](boost::any const&) -> boost::any { throw std::domain_error("no"); });
       },
       [](ParameterSet& s) { s.setParameterValue("m", boost::any(5)); }},
      {"empty transform",
       [](ParameterSet& s) { s.mapParameter("m", "A.y", std::function<boost::any(boost::any const&)>()); },
       [](ParameterSet& s) { s.setAndHideParameter("m", boost::any(5)); }},
      {"propagation of defaults", [](ParameterSet&) {}, [](ParameterSet& s) { s.propagateOptionalDefaultValues(); }},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    auto root = makeMapped(boost::any(0.0));  // "B.z" is a double: the int cannot reach it
    c.extraMapping(*root);
    // Taken after extraMapping, because the listing includes the mappings and would differ
    // otherwise.
    Snapshot before = snapshot(*root);
    EXPECT_ANY_THROW(c.update(*root));
    expectUnchanged(*root, before);
    // Matters for setAndHideParameter: when setting the value fails, the source must not stay
    // hidden.
    EXPECT_FALSE(root->getParameterObject("m")->isHidden());
  }
}

TEST(ParameterMapping, TypeMismatchReportsTheSetterMessage) {
  auto root = makeMapped(boost::any(0.0));
  try {
    root->setParameterValue("m", boost::any(5));
    ADD_FAILURE();
  } catch (std::runtime_error const& e) {
    // The message names the target by its own name z, neither by the path B.z nor by the source m
    // that was set.
    EXPECT_STREQ(e.what(), "Parameter::setValue: types don't match for argument 'z'");
  }
}

TEST(ParameterMapping, BadCastInATransformCarriesKeyAndListing) {
  auto root = makeMapped(boost::any(0));
  root->addParameter("s", "text", boost::any(std::string("t")), false);
  // The source holds a string, so any_cast to int throws inside the transformation, after the
  // source itself has accepted its value.
  root->mapParameter("s", "A.y", [](boost::any const& v) { return boost::any(boost::any_cast<int>(v)); });
  Snapshot before = snapshot(*root);
  try {
    root->setParameterValue("s", boost::any(std::string("u")));
    ADD_FAILURE();
  } catch (boost::bad_any_cast const& e) {
    // get_error_info returns a null pointer if the exception carries no such item, so this is
    // asserted before the pointer is used.
    ASSERT_NE(boost::get_error_info<errinfo_parameter_key>(e), nullptr);
    // The key is that of the source whose update was asked for, not that of the target A.y.
    EXPECT_EQ(*boost::get_error_info<errinfo_parameter_key>(e), "s");
    // The listing shows the tree at the moment of failure, with the source already holding "u".
    std::string listing = *boost::get_error_info<errinfo_parameterset_info>(e);
    // rfind with position 0 can match only at the start, so this tests the prefix.
    EXPECT_EQ(listing.rfind("Parameters for ParameterSet path '':", 0), 0u);
    EXPECT_NE(listing.find("\"value\":\"u\""), std::string::npos);
  }
  // The listing in the exception shows u, but the tree itself is back at t.
  expectUnchanged(*root, before);
}

TEST(ParameterMapping, ConstraintOfATargetRejectsAndIsListedAsDependent) {
  auto a = std::make_unique<ParameterSet>("A");
  a->addParameter("y", "why", boost::any(1), false, std::make_shared<RangeConstraint<int>>(0, 3));
  ParameterSet root("");
  root.addChildParameterSet(std::move(a));
  root.addParameter("m", "master", boost::any(2), false);
  root.mapParameter("m", "A.y");
  // m has no constraint of its own; the 4 is refused by the range [0,3] of A.y, and m goes back to
  // its default 2 and to not set.
  EXPECT_THROW(root.setParameterValue("m", boost::any(4)), ParameterException);
  EXPECT_EQ(root.getParameterValue<int>("m"), 2);
  EXPECT_FALSE(root.isParameterSet("m"));
  EXPECT_EQ(root.constraintListToString(root.getDependentConstraints(*root.getParameterObject("m"))),
            "in [0,3] (int)");
  // A transforming mapping does not pass its target's constraint on.
  root.addParameter("n", "other", boost::any(2), false);
  // Hands the value on unchanged, yet it counts as a transformation: the list of dependent
  // constraints is empty.
  root.mapParameter("n", "A.y", [](boost::any const& v) { return v; });
  EXPECT_EQ(root.constraintListToString(root.getDependentConstraints(*root.getParameterObject("n"))), "");
}

TEST(ParameterMapping, TransformAndDeeperMappingsRunAlongThePath) {
  // Node set "A" maps its own "k" to "y"; the root maps "m" to "A.k" with a transformation.
  auto a = std::make_unique<ParameterSet>("A");
  a->addParameter("k", "kay", boost::any(0), false);
  a->addParameter("y", "why", boost::any(0), false);
  // The keys are relative to A, so the mapping still holds once A is attached to the root.
  a->mapParameter("k", "y", [](boost::any const& v) { return boost::any(boost::any_cast<int>(v) * 10); });
  ParameterSet root("");
  root.addChildParameterSet(std::move(a));
  root.addParameter("m", "master", boost::any(0), false);
  root.mapParameter("m", "A.k", [](boost::any const& v) { return boost::any(boost::any_cast<int>(v) + 1); });
  // 4 becomes 5 in A.k through the root's mapping, and A's own mapping then makes 50 of it in A.y.
  root.setParameterValue("m", boost::any(4));
  EXPECT_EQ(root.getParameterValue<int>("A.k"), 5);
  EXPECT_EQ(root.getParameterValue<int>("A.y"), 50);
  root.setParameterValue("A.k", boost::any(7));  // the child's mapping runs for a dotted key too
  EXPECT_EQ(root.getParameterValue<int>("A.y"), 70);
}

TEST(ParameterMapping, OptionalDefaultsReachTargetsRequiredOnesDoNot) {
  auto a = std::make_unique<ParameterSet>("A");
  a->addParameter("y", "why", boost::any(1), false);
  a->addParameter("w", "dub", boost::any(1), false);
  ParameterSet root("");
  root.addChildParameterSet(std::move(a));
  root.addParameter("opt", "optional", boost::any(8), false);
  root.addParameter("req", "required", boost::any(9), true);
  root.mapParameter("opt", "A.y");
  root.mapParameter("req", "A.w");
  // Pushes 8 from opt to A.y and marks that target as set, while opt itself stays unset. The
  // default 9 of req is not passed on, so A.w keeps its 1.
  root.propagateOptionalDefaultValues();
  EXPECT_EQ(root.getParameterValue<int>("A.y"), 8);
  EXPECT_TRUE(root.isParameterSet("A.y"));
  EXPECT_FALSE(root.isParameterSet("opt"));
  EXPECT_EQ(root.getParameterValue<int>("A.w"), 1);
  EXPECT_FALSE(root.isParameterSet("A.w"));
}

TEST(ParameterSanity, PolicyAppliesToChildSetsToo) {
  auto child = std::make_unique<ParameterSet>("Child");
  child->addParameter("need", "d", boost::any(1), true);
  ParameterSet root("Root");
  root.addChildParameterSet(std::move(child));
  root.addParameter("fine", "d", boost::any(1), false);

  // Ignore and Warn both return false for the missing value; Throw raises an exception instead,
  // naming the path from the root.
  EXPECT_FALSE(root.sanityCheck(ParameterSet::Policy::Ignore));
  EXPECT_FALSE(root.sanityCheck(ParameterSet::Policy::Warn));
  try {
    root.sanityCheck(ParameterSet::Policy::Throw);
    ADD_FAILURE();
  } catch (std::invalid_argument const& e) {
    std::string text = e.what();
    std::string head = "Parameter 'Child.need' required but not set. Details: {\"name\":\"need\"";
    // Only the start is compared, because the details go on with the rest of the parameter's text.
    EXPECT_EQ(text.substr(0, head.size()), head);
  }
  // The default 1 was not enough for a required parameter; once a value is set, the check returns
  // true.
  root.setParameterValue("Child.need", boost::any(2));
  EXPECT_TRUE(root.sanityCheck(ParameterSet::Policy::Throw));
}

// The root has an empty path, so the dot that joins path and name comes first: .x.
TEST(ParameterSanity, OwnRequiredParameterOfARoot) {
  ParameterSet root("r");
  root.addParameter("x", "d", boost::any(1), true);
  EXPECT_FALSE(root.sanityCheck(ParameterSet::Policy::Ignore));
  try {
    root.sanityCheck(ParameterSet::Policy::Throw);
    ADD_FAILURE();
  } catch (std::invalid_argument const& e) {
    // 45 is the length of the expected text up to and including "Details:".
    EXPECT_EQ(std::string(e.what()).substr(0, 45), "Parameter '.x' required but not set. Details:");
    // Its type carries the key, for callers that name it in their own words.
    auto const* missing = dynamic_cast<qarn::mavo::RequiredParameterNotSet const*>(&e);
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->path(), ".x");
  }
}

// An empty set still prints both headings; the path in them is empty although the set is named r.
TEST(ParameterListing, EmptyRootAndMappings) {
  EXPECT_EQ(ParameterSet("r").toString(),
            "Parameters for ParameterSet path '':\n\nMappings for ParameterSet path '':\n\n\n");
  auto root = makeMapped(boost::any(0));
  std::string text = root->toString();
  // The parameter's own text is taken as it comes, so that the test covers only the layout around
  // it: own parameters, own mappings, then the first child.
  std::string p = root->getParameterObject("m")->toString();
  std::string expectedHead = "Parameters for ParameterSet path '':\n\n    " + p +
                             "\n\nMappings for ParameterSet path '':\n\n    m -> A.y\n    m -> B.z\n\n"
                             "Parameters for ParameterSet path 'A':\n\n";
  EXPECT_EQ(text.substr(0, expectedHead.size()), expectedHead);
}

TEST(ParameterSanity, WarnLogsTheMissingParameterOnTheSetsLogger) {
  auto child = std::make_unique<ParameterSet>("Child");
  child->addParameter("need", "d", boost::any(1), true);
  ParameterSet root("Root");
  root.addChildParameterSet(std::move(child));
  // Both streams are captured, so the test does not depend on which of them the logger writes to.
  // Capture has to start before sanityCheck logs.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  bool result = root.sanityCheck(ParameterSet::Policy::Warn);
  std::string printed = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
  EXPECT_FALSE(result);
  // The logger name ends in the path of the child that lacks the value, not in that of the root
  // that was asked.
  EXPECT_NE(printed.find("qarn.mavo.ParameterSet.Child"), std::string::npos) << printed;
  EXPECT_NE(printed.find("WARNING: Parameter Child.need required but not set. Details: {\"name\":\"need\""),
            std::string::npos)
      << printed;
}
