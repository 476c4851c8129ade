/*
 * Checks how processArgs turns the parameters of a tree into command-line options and writes the
 * given values back into that tree. The tests build a small ParameterSet, pass it through process
 * with a fresh ZorvexCmdLine2 and then look at the options, at the tree or at the exception. As
 * processArgs changes the tree it gets, a test that uses one tree for several command lines gives
 * each its own copy.
 */
#include <zvx-cmdline2/cmdline2.hpp>

#include <cmdline/arg_exception.hpp>
#include <parameters/parameter_set.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <boost/any.hpp>

#include <stdexcept>
#include <string>
#include <vector>

namespace zvx_test {
namespace {

using qarn::mavo::ParameterSet;
using qarn::zvx::ZorvexCmdLine2;
using IntRows = std::vector<std::vector<int>>;

void process(ZorvexCmdLine2& cmdLine, ParameterSet& parameters, std::vector<std::string> words) {
  // The program name and a valid "--ff" come first in every command line, so the tests list only
  // the words they are about. They are inserted before the pointers below are taken, because the
  // insertion moves the strings.
  words.insert(words.begin(), {"prog", "--ff", "3d"});
  std::vector<char const*> argv;
  for (auto const& w : words) argv.push_back(w.c_str());
  cmdLine.processArgs(static_cast<int>(argv.size()), argv.data(), parameters);
}

// Covers bool, int, float, double and string, each as a single value, a list and a list of lists.
// The C++ type of the default value decides the option's type, so the literals matter: 1 is an
// int, 1.0f a float, 1.0 a double.
TEST(ZorvexCmdLine2, EveryVisibleParameterBecomesAnOptionOfItsExactType) {
  ParameterSet tree("root");
  ParameterSet node("node");
  node.addParameter("b", "", true, false);
  node.addParameter("bl", "", std::vector<bool>{true}, false);
  node.addParameter("bll", "", std::vector<std::vector<bool>>{{true}}, false);
  node.addParameter("i", "", 1, false);
  node.addParameter("il", "", std::vector<int>{1}, false);
  node.addParameter("ill", "", IntRows{{1}}, false);
  node.addParameter("f", "", 1.0f, false);
  node.addParameter("fl", "", std::vector<float>{1.0f}, false);
  node.addParameter("fll", "", std::vector<std::vector<float>>{{1.0f}}, false);
  node.addParameter("d", "", 1.0, false);
  node.addParameter("dl", "", std::vector<double>{1.0}, false);
  node.addParameter("dll", "", std::vector<std::vector<double>>{{1.0}}, false);
  node.addParameter("s", "the text", std::string("x"), false);
  node.addParameter("sl", "", std::vector<std::string>{"x"}, false);
  node.addParameter("sll", "", std::vector<std::vector<std::string>>{{"x"}}, false);
  node.addParameter("secret", "", 1, false);
  // Makes 16 parameters with 15 expected options; the size check below fails if this one gets an
  // option too.
  node.hideParameter("secret");
  tree.addChildParameterSet(node);

  ZorvexCmdLine2 cmdLine;
  process(cmdLine, tree, {});

  struct Case {
    char const* key;
    char const* longId;
  };
  // A key is the path below the root: it holds the name of the child set, but not "root".
  Case const cases[] = {
      {"node.b", "--node.b <bool>"},
      {"node.bl", "--node.bl <list of bool>"},
      {"node.bll", "--node.bll <list of list of bool>"},
      {"node.i", "--node.i <integer>"},
      {"node.il", "--node.il <list of integer>"},
      {"node.ill", "--node.ill <list of list of integer>"},
      {"node.f", "--node.f <float>"},
      {"node.fl", "--node.fl <list of float>"},
      {"node.fll", "--node.fll <list of list of float>"},
      {"node.d", "--node.d <double>"},
      {"node.dl", "--node.dl <list of double>"},
      {"node.dll", "--node.dll <list of list of double>"},
      {"node.s", "--node.s <string>"},
      {"node.sl", "--node.sl <list of string>"},
      {"node.sll", "--node.sll <list of list of string>"},
  };
  auto const& args = cmdLine.getParameterArgs();
  // The exact size also shows that general options such as "--ff" are not in this map.
  EXPECT_EQ(args.size(), std::size(cases)) << "the hidden parameter has no option";
  for (auto const& c : cases) {
    auto it = args.find(c.key);
    // ASSERT leaves the test here, since the lines below would dereference the end iterator.
    ASSERT_NE(it, args.end()) << c.key;
    EXPECT_EQ(it->second->longID(), c.longId);
    EXPECT_FALSE(it->second->isRequired()) << c.key;
  }
  EXPECT_EQ(args.at("node.s")->getDescription(), "the text");
  // The option's value type is the parameter's: reading it back as that type works.
  EXPECT_EQ(boost::any_cast<IntRows>(args.at("node.ill")->getValueAny()), (IntRows{{1}}));
}

// All three parameters have a default value, the required one an empty string. If defaults were
// written back like given values, "dir" would count as set and its absence would go unnoticed.
TEST(ZorvexCmdLine2, OnlyGivenValuesAreWrittenSoMissingRequiredParametersAreCaught) {
  ParameterSet tree("root");
  tree.addParameter("dir", "acquisition", std::string(), true);
  tree.addParameter("n", "count", 1, false);
  tree.addParameter("m", "other count", 2, false);

  {
    ParameterSet given(tree);
    ZorvexCmdLine2 cmdLine;
    process(cmdLine, given, {"--dir", "/a.d", "--n", "5"});
    EXPECT_EQ(boost::any_cast<std::string>(given.getParameterValueAny("dir")), "/a.d");
    // any_cast throws unless the stored type is exactly int, so this checks the type of the
    // written value as well as the 5.
    EXPECT_EQ(boost::any_cast<int>(given.getParameterValueAny("n")), 5);
    EXPECT_TRUE(given.isParameterSet("n"));
    EXPECT_FALSE(given.isParameterSet("m")) << "a parameter given nowhere keeps its state";
    EXPECT_TRUE(given.sanityCheck(ParameterSet::Policy::Ignore));
  }
  {
    // Named for the report of the failure instead of a console line of its own.
    ParameterSet missing(tree);
    ZorvexCmdLine2 cmdLine;
    // The capture must start before process and end with GetCapturedStdout, which returns what was
    // printed in between.
    testing::internal::CaptureStdout();
    process(cmdLine, missing, {"--n", "5"});
    EXPECT_THAT(testing::internal::GetCapturedStdout(), testing::Not(testing::HasSubstr("required argument not set")));
    // ElementsAre wants the whole list: "m" is not given either, but it is optional and must not
    // appear.
    EXPECT_THAT(cmdLine.requiredNotGiven(), testing::ElementsAre("dir"));
    EXPECT_FALSE(missing.isParameterSet("dir"));
    EXPECT_THROW(missing.sanityCheck(ParameterSet::Policy::Throw), std::invalid_argument);
  }
}

// A mapping hands the value of its source to its target, even when the source only has its
// default. The four defaults 2, 3, 0 and 4 all differ, so a result shows which parameter it came
// from.
TEST(ZorvexCmdLine2, DefaultsOfOptionalMappingSourcesReachTheirTargets) {
  ParameterSet tree("root");
  ParameterSet node("node");
  node.addParameter("max", "", 2, false);
  node.addParameter("a", "", 3, false);
  node.addParameter("b", "", 0, false);
  node.mapParameter("a", "b");
  tree.addChildParameterSet(node);
  tree.addParameter("limit", "", 4, false);
  // The target is named by its path from the root, as it lies in a child set.
  tree.mapParameter("limit", "node.max");

  struct Case {
    std::vector<std::string> words;
    int max;
    int b;
  };
  // Without words, "limit" puts its 4 over the 2 of "node.max" and "node.a" its 3 over the 0 of
  // "node.b". A given "--limit 9" changes only the first target, "--node.a 7" only the second.
  Case const cases[] = {{{}, 4, 3}, {{"--limit", "9"}, 9, 3}, {{"--node.a", "7"}, 4, 7}};
  for (auto const& c : cases) {
    ParameterSet copy(tree);
    ZorvexCmdLine2 cmdLine;
    process(cmdLine, copy, c.words);
    EXPECT_EQ(boost::any_cast<int>(copy.getParameterValueAny("node.max")), c.max);
    EXPECT_EQ(boost::any_cast<int>(copy.getParameterValueAny("node.b")), c.b);
  }
}

TEST(ZorvexCmdLine2, ParametersWithoutCommandLineFormAreRejected) {
  {
    ParameterSet tree("root");
    tree.addParameter("big", "", 5L, false);
    ZorvexCmdLine2 cmdLine;
    // A try block instead of EXPECT_THROW, so that the message can be compared. FAIL returns from
    // the test and does not throw, so the handler cannot swallow it.
    try {
      process(cmdLine, tree, {});
      FAIL() << "accepted a long parameter";
    } catch (std::logic_error const& e) {
      // The handler also takes classes derived from logic_error; the exact text, which names the
      // key, tells this failure from others.
      EXPECT_STREQ(e.what(), "parameter big: type not supported by cmdline tool");
    }
  }
  {
    ParameterSet tree("root");
    // A string is a supported type, so only the name can be refused: directly under the root the
    // key has no prefix and its option would be "--readconfig", which the command line already
    // has.
    tree.addParameter("readconfig", "", std::string("x"), false);
    ZorvexCmdLine2 cmdLine;
    try {
      process(cmdLine, tree, {});
      FAIL() << "accepted a parameter named like a general option";
    } catch (TCLAPS::ArgException const& e) {
      EXPECT_EQ(e.error(), "Argument with same flag/name already exists!");
    }
  }
}

}  // namespace
}  // namespace zvx_test
