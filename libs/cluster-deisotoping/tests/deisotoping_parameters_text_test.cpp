// The definition and the one-line text form of the deisotoping parameters against golden texts,
// and the path of every key into its own member.

#include <cluster-deisotoping/parameters/deisotoping_parameters.hpp>

#include "parameter_test_support.hpp"

#include <parameters/parameter_set.hpp>
#include <qarn/logging/logger.hpp>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace qarn::algorithm::cluster_deisotoping {
namespace {

using test::goldenConfig;
using test::goldenDefinition;
using test::readGolden;
using test::RecordingParameterSet;
using test::renderDefinition;

qarn::logging::Logger logger() { return qarn::logging::Logger::getLogger("qarn.algorithm.LcmsClusterDeisotoping"); }

// `ionMobility` has to match the flag the set was declared with, because the two definitions
// differ by three keys (85 against 82).
DeisotopingParameters readBack(RecordingParameterSet const& ps, bool ionMobility) {
  DeisotopingParameters p;
  auto log = logger();
  p.set(ps, ionMobility, log);
  return p;
}

// The set comes back holding the declared defaults, so reading it at once gives the default
// record; tests that want other values overwrite keys between this call and readBack.
RecordingParameterSet definition(bool ionMobility) {
  RecordingParameterSet ps;
  DeisotopingParameters::getDef(ps, ionMobility);
  return ps;
}

// The pieces ", "-separated of a text line, by the name before ": ".
std::map<std::string, std::string> segments(std::string const& line) {
  // Drops everything up to the first brace and the one character after it. The line must contain a
  // brace: without one, npos + 2 wraps round to 1 and just the first character would be cut.
  std::string body = line.substr(line.find('{') + 2);
  // Removes exactly one character, so a line taken from a golden file has to lose its newline
  // first, otherwise the brace stays in the last piece.
  body.pop_back();  // "}"
  std::vector<std::string> parts;
  std::string const separator = ", ";
  for (std::size_t start = 0;;) {
    auto const end = body.find(separator, start);
    // For the last piece `end` is npos and the length is clamped to the rest of the body. A value
    // such as "[1,3]" stays whole because its comma has no space after it.
    parts.push_back(body.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + separator.size();
  }
  std::map<std::string, std::string> out;
  // The stored piece keeps its name, so a comparison shows the full "name: value" text. A repeated
  // name would overwrite the earlier piece.
  for (auto const& part : parts) out[part.substr(0, part.find(": "))] = part;
  return out;
}

TEST(DeisotopingParametersDefinition, MatchesTheGoldenTextWithAndWithoutIonMobility) {
  for (bool ionMobility : {false, true}) {
    auto const ps = definition(ionMobility);
    EXPECT_EQ(renderDefinition(ps.declarations), goldenDefinition("deisotoping_definition.txt", ionMobility))
        << "ion mobility " << ionMobility;
    // The same two counts are expected of the real parameter tree below, and the 85 again of the
    // keys seen in the one-by-one test, so adding a key means changing all three places.
    EXPECT_EQ(ps.declarations.size(), ionMobility ? 85u : 82u);
  }
}

TEST(DeisotopingParametersDefinition, TheParameterTreeTakesItWithEveryDefaultAndNothingHidden) {
  for (bool ionMobility : {false, true}) {
    qarn::mavo::ParameterSet tree("LcmsClusterDeisotoping");
    DeisotopingParameters::getDef(tree, ionMobility);
    auto const keys = tree.getKeys();
    EXPECT_EQ(keys.size(), ionMobility ? 85u : 82u);
    for (auto const& key : keys) EXPECT_FALSE(tree.getParameterObject(key)->isHidden()) << key;
    // Required keys must be given; given with their defaults, the record reads the defaults.
    for (auto const& key : keys) {
      auto const* parameter = tree.getParameterObject(key);
      if (parameter->isRequired()) tree.setParameterValue(key, parameter->getValue());
    }
    DeisotopingParameters p;
    auto log = logger();
    p.set(tree, ionMobility, log);
    // One golden file serves both passes, so the three keys that exist with ion mobility alone
    // must default to what the record holds when they are not declared.
    EXPECT_EQ(p.toString() + "\n", readGolden("deisotoping_default.txt"));
  }
}

TEST(DeisotopingParametersText, DefaultsPrintAsTheGoldenLine) {
  std::string const golden = readGolden("deisotoping_default.txt");
  EXPECT_EQ(readBack(definition(false), false).toString() + "\n", golden);
  EXPECT_EQ(readBack(definition(true), true).toString() + "\n", golden);
}

TEST(DeisotopingParametersText, TheRecordDefaultOfChargeMaxIsFiveAndTheDefinitionDefaultThree) {
  DeisotopingParameters const constructed;
  EXPECT_EQ(constructed.chargeRange.lower(), 1);
  EXPECT_EQ(constructed.chargeRange.upper(), 5);
  std::string expected = readGolden("deisotoping_default.txt");
  // 18 is the length of the text being replaced. If the golden line no longer held "[1,3]", find
  // would give npos and replace would throw std::out_of_range.
  expected.replace(expected.find("chargeRange: [1,3]"), 18, "chargeRange: [1,5]");
  EXPECT_EQ(constructed.toString() + "\n", expected);

  auto const read = readBack(definition(false), false);
  EXPECT_EQ(read.chargeRange.lower(), 1);
  EXPECT_EQ(read.chargeRange.upper(), 3);
  // The interval keeps the library's default bounds (right-open, code 2); readers take both ends.
  EXPECT_EQ(read.chargeRange.bounds().bits(), 2);
}

TEST(DeisotopingParametersText, ChangedValuesPrintAsTheGoldenLine) {
  auto ps = definition(true);
  for (auto const& [key, text] : goldenConfig("changed.config")) {
    // Keys of the file that this definition does not declare are skipped.
    if (ps.declares(key)) ps.setFromText(key, text);
  }
  auto const p = readBack(ps, true);
  EXPECT_EQ(p.toString() + "\n", readGolden("deisotoping_changed.txt"));
  // Keys without their own text: the unit word, the fixed members.
  EXPECT_EQ(p.massToleranceUnit, MassToleranceUnit::ppm);
  EXPECT_EQ(p.saturationPlateauFraction, 0.9);
  EXPECT_TRUE(p.checkMonoisotopicOverlap);
  EXPECT_TRUE(p.intensityOnlyCandidateOrder);
}

TEST(DeisotopingParametersText, EveryKeyReachesItsOwnMemberAndNoOther) {
  auto const defaults = segments(readBack(definition(true), true).toString());
  std::string changedLine = readGolden("deisotoping_changed.txt");
  changedLine.pop_back();  // the newline
  auto const changed = segments(changedLine);
  // The printed name of a key's member, where it is not the key itself.
  std::map<std::string, std::string> const printedAs = {
      {"substanceClass", "substance class"}, {"chargeMin", "chargeRange"}, {"chargeMax", "chargeRange"},
      {"massToleranceUnit", "massTolerance"}};
  // The printed value where it depends on more than the one key.
  std::map<std::string, std::string> const alone = {
      {"chargeMin", "chargeRange: [2,3]"},
      {"chargeMax", "chargeRange: [1,7]"},
      {"massTolerance", "massTolerance: 12.5 Da"},
      {"massToleranceUnit", "massTolerance: 0.007 ppm"},
      {"minNumClusters_enforce", "minNumClusters_enforce: 3"}};  // capped at minNumClusters
  std::set<std::string> seen;
  for (auto const& [key, text] : goldenConfig("changed.config")) {
    // A fresh definition for each key keeps the change of the previous key out of this reading, so
    // any differing piece comes from this key alone.
    auto ps = definition(true);
    if (!ps.declares(key)) continue;
    seen.insert(key);
    ps.setFromText(key, text);
    auto const now = segments(readBack(ps, true).toString());
    std::vector<std::string> differing;
    for (auto const& [name, segment] : now) {
      // at() throws for a name that the default line does not have, so a change may alter a
      // printed value but not add a piece.
      if (defaults.at(name) != segment) differing.push_back(segment);
    }
    std::string const name = printedAs.count(key) ? printedAs.at(key) : key;
    // The golden line has the keys changed together, which does not fit pieces fed by two keys:
    // chargeMin alone prints "[2,3]", its upper end still the default 3, and chargeMax alone
    // "[1,7]".
    std::string const expected = alone.count(key) ? alone.at(key) : changed.at(name);
    // Comparing the whole list catches both failures: a key that reaches no printed member leaves
    // it empty, and one that also touches another member makes it longer.
    EXPECT_EQ(differing, std::vector<std::string>{expected}) << key << "=" << text;
  }
  // Guards against keys the loop passed over: each declared key needs an entry in changed.config,
  // with a value other than its default.
  EXPECT_EQ(seen.size(), 85u);
}

TEST(DeisotopingParametersText, NumbersPrintUnsignedWhereTheMemberIsUnsigned) {
  auto ps = definition(false);
  ps.set("hashMask", -1);
  ps.set("minPointsInCommon", -1);
  auto const p = readBack(ps, false);
  EXPECT_EQ(p.hashMask, 0xFFFFFFFFu);
  // Widening through an unsigned 32-bit value would give 4294967295 here, as for hashMask, instead
  // of 2^64 - 1.
  EXPECT_EQ(p.minPointsInCommon, 0xFFFFFFFFFFFFFFFFull);  // sign-extended
  auto const s = segments(p.toString());
  EXPECT_EQ(s.at("hashMask"), "hashMask: 4294967295");
  EXPECT_EQ(s.at("minPointsInCommon"), "minPointsInCommon: 18446744073709551615");
}

TEST(DeisotopingParametersText, ValuesOutsideTheEnumerationsPrintEmptyOrQuestionMarks) {
  // The members are assigned directly, without set(), so the text form alone is under test.
  DeisotopingParameters p;
  p.substanceClass = static_cast<SubstanceClass::name>(9);
  p.massToleranceUnit = static_cast<MassToleranceUnit::Type>(5);
  p.correlationCriterion = static_cast<CorrelationCriterion>(4);
  p.featureIntervalMethod = static_cast<FeatureIntervalMethod>(2);
  // 0 has no sign of its own and falls on the negative side in the text.
  p.polarity = 0;
  auto const s = segments(p.toString());
  EXPECT_EQ(s.at("substance class"), "substance class: ");
  EXPECT_EQ(s.at("massTolerance"), "massTolerance: 0.007 ??");
  EXPECT_EQ(s.at("correlationCriterion"), "correlationCriterion: ");
  EXPECT_EQ(s.at("featureIntervalMethod"), "featureIntervalMethod: ");
  EXPECT_EQ(s.at("polarity"), "polarity: negative");
}

}  // namespace
}  // namespace qarn::algorithm::cluster_deisotoping
