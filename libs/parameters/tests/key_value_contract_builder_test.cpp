/*
 * Pins down the exact text of contracts, from single values up to whole trees. A ParameterSet
 * feeds its parameters to an IContractBuilder, and toFlatString and buildContract return the
 * resulting text. KeyValueContractBuilder gathers text lines and a key-to-value map side by side,
 * and its two constructor flags decide which parameters get in; a small recording builder shows
 * what buildContract itself passes on.
 */
#include <parameters/key_value_contract_builder.hpp>
#include <parameters/key_value_contract_builder_impl.hpp>
#include <parameters/parameter_set.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace qarn::mavo;

// Floating-point numbers get six fixed digits, so 1e-7 becomes 0.000000 and 1e20 is written out in
// full. The type decides whether a value can be printed: a list of int works, while a list of
// long, a std::uint64_t or an empty any gives the placeholder text.
TEST(KeyValueContractBuilder, ValueTexts) {
  using LL = std::vector<std::vector<double>>;
  std::vector<std::pair<boost::any, std::string>> cases = {
      {boost::any(-12), "-12"},
      {boost::any(0.5), "0.500000"},
      {boost::any(2.0), "2.000000"},
      {boost::any(1e-7), "0.000000"},
      {boost::any(1e20), "100000000000000000000.000000"},
      {boost::any(-0.5), "-0.500000"},
      {boost::any(0.25f), "0.250000"},
      {boost::any(true), "true"},
      {boost::any(std::string("a\"b")), "\"a\"b\""},
      {boost::any(std::vector<int>{1, 2, 3}), "[1,2,3]"},
      {boost::any(std::vector<bool>{true, false}), "[true,false]"},
      {boost::any(std::vector<std::string>{"x", ""}), "[\"x\",\"\"]"},
      {boost::any(std::vector<float>{}), "[]"},
      {boost::any(LL{{1, 2}, {3}}), "[[1.000000,2.000000],[3.000000]]"},
      {boost::any(LL{}), "[]"},
      {boost::any(LL{{}}), "[[]]"},
      {boost::any(std::vector<std::vector<std::string>>{{"a"}}), "[[\"a\"]]"},
      {boost::any(std::uint64_t{5}), "<unprintable type>"},
      {boost::any(std::vector<long>{1}), "<unprintable type>"},
      {boost::any(std::map<std::string, std::string>{}), "<unprintable type>"},
      {boost::any(std::make_shared<int>(1)), "<unprintable type>"},
      {boost::any(), "<unprintable type>"},
  };
  for (auto const& [value, text] : cases) EXPECT_EQ(KeyValueContractBuilderImpl::anyToString(value), text);
  EXPECT_EQ(KeyValueContractBuilderImpl::toString(std::vector<std::vector<int>>{{1}, {}}), "[[1],[]]");
}

TEST(KeyValueContractBuilder, FlagsFilterParameters) {
  ParameterSet s("s");
  s.addParameter("hid", "d", boost::any(1), false);
  s.addParameter("unset", "d", boost::any(2), false);
  s.addParameter("given", "d", boost::any(3), false);
  // One parameter for each state: hid is hidden and not set, unset is visible and not set, given
  // is visible and set.
  s.hideParameter("hid");
  s.setParameterValue("given", boost::any(4));
  struct Case {
    bool onlySet, skipHidden;
    std::string text;
  };
  // Lines come sorted by key, not in order of declaration. With onlySet the hidden parameter is
  // gone already, because it was never set, so skipHidden changes nothing more.
  std::vector<Case> cases = {
      {false, false, "given=4\nhid=1\nunset=2\n"},
      {false, true, "given=4\nunset=2\n"},
      {true, false, "given=4\n"},
      {true, true, "given=4\n"},
  };
  for (auto const& c : cases) {
    KeyValueContractBuilder b(c.onlySet, c.skipHidden);
    EXPECT_EQ(s.toFlatString(b), c.text);
    // The map is filtered like the text: hid is in it only when both flags are false.
    EXPECT_EQ(b.getKeyValueMap().count("hid"), c.skipHidden || c.onlySet ? 0u : 1u);
  }
}

// The text keeps both lines for a repeated key, whereas the map holds on to the first value, 1.
TEST(KeyValueContractBuilder, RepeatedKeyKeepsFirstMapValueAndCommentsAreIgnored) {
  Parameter a("k", "d", boost::any(1), false, nullptr);
  Parameter b("k", "d", boost::any(2), false, nullptr);
  KeyValueContractBuilder builder(false, false);
  EXPECT_EQ(builder.toString(), "");
  builder.appendComment("a comment");
  builder.appendParameter("x.k", a, "");
  builder.appendParameter("x.k", b, "");
  EXPECT_EQ(builder.toString(), "x.k=1\nx.k=2\n");
  EXPECT_EQ(builder.getKeyValueMap().at("x.k"), "1");
}

TEST(ParameterSetContract, FlatKeysAreRelativeContractKeysAreFromTheRoot) {
  auto child = std::make_unique<ParameterSet>("Node");
  child->addParameter("v", "d", boost::any(1), false);
  child->addParameter("h", "d", boost::any(2), false);
  child->hideParameter("h");
  ParameterSet root("");
  root.addParameter("top", "d", boost::any(0.5), false);
  root.addChildParameterSet(std::move(child));
  root.addChildParameterSet(ParameterSet("Empty"));

  KeyValueContractBuilder flat(false, false);
  // Called on Node, so the keys carry no Node prefix; the hidden h appears because this builder
  // does not skip hidden parameters.
  EXPECT_EQ(root.findParameterSet("Node")->toFlatString(flat), "h=2\nv=1\n");

  // Records comments too, to show where buildContract starts a set.
  struct Recorder final : IContractBuilder {
    std::string text;
    void appendComment(std::string const& c) override { text += "# " + c + "\n"; }
    // The dependency text is added only if there is one, so the plain lines expected below also
    // say that there is none.
    void appendParameter(std::string const& key, Parameter const&, std::string const& dep) override {
      text += key + (dep.empty() ? "" : " [" + dep + "]") + "\n";
    }
    std::string toString() override { return text; }
  } recorder;
  // The recorder filters nothing, so it is buildContract that leaves out the hidden Node.h and the
  // heading for the set Empty, which has no parameters.
  EXPECT_EQ(root.buildContract(recorder),
            "# Parameters for ParameterSet path '':\ntop\n# Parameters for ParameterSet path 'Node':\nNode.v\n");
}
