// The cluster-processing parameters: definition and text form against golden texts, reading
// back, and the sizes that are refused.

#include <cluster-deisotoping/parameters/cluster_processing_params.hpp>

#include "parameter_test_support.hpp"

#include <parameters/parameter_error_info.hpp>

#include <boost/exception/get_error_info.hpp>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace qarn::algorithm::cluster_deisotoping {
namespace {

using test::goldenConfig;
using test::goldenDefinition;
using test::messageOf;
using test::readGolden;
using test::RecordingParameterSet;
using test::renderDefinition;

// Records what getDef declares into a fresh set. The set then doubles as the source of values:
// read back untouched it yields the declared defaults, and a test overrides single keys on it
// first.
RecordingParameterSet definition(bool ionMobility) {
  RecordingParameterSet ps;
  ClusterProcessingParams::getDef(ps, ionMobility);
  return ps;
}

// Starts from a constructed record, so a key that set() does not read keeps its constructed value.
// Whatever set() throws reaches the caller, which the refusal tests rely on.
ClusterProcessingParams readBack(RecordingParameterSet const& ps, bool ionMobility) {
  ClusterProcessingParams p;
  p.set(ps, ionMobility);
  return p;
}

// Drops the last character, the line end of the golden text, because toString() prints none. The
// text must not be empty: pop_back() on an empty string is undefined.
std::string goldenLine(std::string const& name) {
  std::string line = readGolden(name);
  line.pop_back();
  return line;
}

// "name: value" pieces of a text line by name.
std::map<std::string, std::string> segments(std::string const& line) {
  std::map<std::string, std::string> out;
  // Skips the brace and the one character after it, then drops the closing character: "X{ a: 1, b:
  // 2}" leaves "a: 1, b: 2".
  std::string body = line.substr(line.find('{') + 2);
  body.pop_back();
  for (std::size_t start = 0;;) {
    auto const end = body.find(", ", start);
    // For the last piece end is npos and the count becomes huge, which substr cuts at the end of
    // the text. The loop breaks only after storing, so that piece is kept. A value containing ", "
    // would be split wrongly.
    std::string const part = body.substr(start, end - start);
    out[part.substr(0, part.find(": "))] = part;
    if (end == std::string::npos) break;
    start = end + 2;
  }
  return out;
}

TEST(ClusterProcessingParamsDefinition, MatchesTheGoldenTextWithAndWithoutIonMobility) {
  for (bool ionMobility : {false, true}) {
    auto const ps = definition(ionMobility);
    EXPECT_EQ(renderDefinition(ps.declarations), goldenDefinition("cluster_processing_definition.txt", ionMobility))
        << "ion mobility " << ionMobility;
    EXPECT_EQ(ps.declarations.size(), ionMobility ? 34u : 6u);
  }
}

TEST(ClusterProcessingParamsText, DefaultsAndChangedValuesPrintAsTheGoldenLines) {
  // The defaults come by three routes, the constructed record and both definitions, and all must
  // print the same line. A default changed only in the record or only in getDef fails here.
  ClusterProcessingParams const constructed;
  EXPECT_EQ(constructed.toString(), goldenLine("cluster_processing_default.txt"));
  EXPECT_EQ(readBack(definition(true), true).toString(), goldenLine("cluster_processing_default.txt"));
  EXPECT_EQ(readBack(definition(false), false).toString(), goldenLine("cluster_processing_default.txt"));

  auto ps = definition(true);
  for (auto const& [key, text] : goldenConfig("changed.config")) {
    // setFromText is called only for declared keys, so the config may also list keys that are no
    // cluster-processing parameters.
    if (ps.declares(key)) ps.setFromText(key, text);
  }
  auto const p = readBack(ps, true);
  EXPECT_EQ(p.toString(), goldenLine("cluster_processing_changed.txt"));
  // 0.1 is held as the nearest float and still printed as 0.1.
  EXPECT_EQ(p.rasterization.timsCutoffFraction, 0.1f);
  EXPECT_EQ(constructed.rasterization.rasterSplit.timsSplitFactor, 1.38f);
}

TEST(ClusterProcessingParamsText, EveryKeyReachesItsOwnMemberAndNoOther) {
  auto const defaults = segments(goldenLine("cluster_processing_default.txt"));
  auto const changed = segments(goldenLine("cluster_processing_changed.txt"));
  std::set<std::string> seen;
  for (auto const& [key, text] : goldenConfig("changed.config")) {
    // A fresh set for each key leaves all others at their defaults, so any difference in the text
    // comes from this key alone.
    auto ps = definition(true);
    if (!ps.declares(key)) continue;
    seen.insert(key);
    ps.setFromText(key, text);
    std::vector<std::string> differing;
    for (auto const& [name, segment] : segments(readBack(ps, true).toString())) {
      // at() throws for a printed name that the golden default line lacks, so a newly printed
      // member needs new golden lines.
      if (defaults.at(name) != segment) differing.push_back(segment);
    }
    // Exactly one piece may differ, and it must be the one printed under the key's own name. This
    // needs a value in changed.config that differs from the default for every declared key.
    EXPECT_EQ(differing, std::vector<std::string>{changed.at(key)}) << key;
  }
  // Guards against a loop that passes by skipping: each of the 34 declared keys must occur in
  // changed.config.
  EXPECT_EQ(seen.size(), 34u);
}

TEST(ClusterProcessingParamsSet, WithoutIonMobilityOnlyTheSixCommonKeysAreRead) {
  auto ps = definition(true);
  for (auto const& [key, text] : goldenConfig("changed.config")) {
    if (ps.declares(key)) ps.setFromText(key, text);
  }
  ClusterProcessingParams p;
  p.rasterization.timsVoxelSzRt = 9;  // a value the record already holds stays
  // The set holds changed ion-mobility values as well, so reading any of them here would show up
  // in the comparison of the whole records below.
  p.set(ps, false);
  EXPECT_EQ(p.rasterization.timsVoxelSzRt, 9);
  ClusterProcessingParams expected;
  expected.rasterization.timsVoxelSzRt = 9;
  expected.stringSplit = {0.6, 1.35, 12};
  expected.smoothTraceSigma = 0.2f;
  expected.smoothTraceSigmaMz = 0.4f;
  expected.parallelClusterProcessing = false;
  EXPECT_EQ(p, expected);

  // An LC-MS definition lacks the ion-mobility keys; reading it as ion mobility names the first.
  EXPECT_EQ(messageOf<std::out_of_range>([&] { readBack(definition(false), true); }),
            "no parameter timsRasterClusters");
}

TEST(ClusterProcessingParamsSet, SizesThatWouldNeverEndTheRasterOrSplittingLoopsAreRefusedNamingTheKey) {
  struct Case {
    char const* key;
    int value;
    int minimum;
  };
  std::vector<Case> cases;
  for (char const* key : {"timsVoxelSzRt", "timsVoxelSzMob", "timsVoxelSzMz", "timsFilterSzRt", "timsFilterSzMob",
                          "timsFilterSzRt2", "timsFilterSzMob2", "timsFilterSzMz", "timsKSizeMz"}) {
    // Zero and a negative value are both tried where the minimum is 1; where it is 0, only -1 is
    // left to refuse.
    cases.push_back({key, 0, 1});
    cases.push_back({key, -2, 1});
  }
  for (char const* key : {"timsMinClusterSizeRt", "timsMinClusterSizeMob", "minClusterSize"}) {
    cases.push_back({key, -1, 0});
  }
  for (auto const& c : cases) {
    auto ps = definition(true);
    ps.set(c.key, c.value);
    try {
      readBack(ps, true);
      // ADD_FAILURE records the failure without throwing, so the handler below does not catch it
      // and the remaining cases still run.
      ADD_FAILURE() << c.key << "=" << c.value << " accepted";
    } catch (std::invalid_argument const& e) {
      EXPECT_EQ(std::string(e.what()), std::string(c.key) + " must be at least " + std::to_string(c.minimum) +
                                           ", but is " + std::to_string(c.value));
      // get_error_info returns null when the exception carries no such entry; the ASSERT leaves
      // the test before the pointer is dereferenced.
      auto const* key = boost::get_error_info<qarn::mavo::errinfo_parameter_key>(e);
      ASSERT_NE(key, nullptr);
      EXPECT_EQ(*key, c.key);
    }
  }
  // minClusterSize is checked for LC-MS nodes too.
  auto lcms = definition(false);
  lcms.set("minClusterSize", -1);
  EXPECT_EQ(messageOf<std::invalid_argument>([&] { readBack(lcms, false); }),
            "minClusterSize must be at least 0, but is -1");
}

// The accepting side of the limits above: together the two tests pin each minimum exactly, so a
// check written as "greater than" instead of "at least" fails here.
TEST(ClusterProcessingParamsSet, TheSmallestAllowedSizesPass) {
  auto ps = definition(true);
  for (char const* key : {"timsVoxelSzRt", "timsVoxelSzMob", "timsVoxelSzMz", "timsFilterSzRt", "timsFilterSzMob",
                          "timsFilterSzRt2", "timsFilterSzMob2", "timsFilterSzMz", "timsKSizeMz"}) {
    ps.set(key, 1);
  }
  ps.set("timsMinClusterSizeRt", 0);
  ps.set("timsMinClusterSizeMob", 0);
  ps.set("minClusterSize", 0);
  auto const p = readBack(ps, true);
  EXPECT_EQ(p.rasterization.timsVoxelSzRt, 1);
  EXPECT_EQ(p.rasterization.timsKSizeMz, 1);
  EXPECT_EQ(p.stringSplit.minClusterSize, 0u);
}

}  // namespace
}  // namespace qarn::algorithm::cluster_deisotoping
