// The "did you mean" hint of an unknown configuration key.

#include <config-file/closest_key.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qarn::cmdline::closestKey;

std::vector<std::string> const keys = {"MsmsSqliteOutput.enable",
                                       "MGFOutput.enable",
                                       "analysisDirectory",
                                       "count",
                                       "PeltaWorkflow.Ms.ClusterDeisotoping.chargeMin",
                                       "PeltaWorkflow.Ms.ClusterDeisotoping.chargeMax"};

TEST(ClosestKey, NamesTheKeyAMistypedNameMeant) {
  struct Case {
    std::string name;
    std::string meant;
  };
  std::vector<Case> const cases = {
      {"MsmsSqliteOutput.enabel", "MsmsSqliteOutput.enable"},  // two letters swapped
      {"MsmsSqliteOutput.enabled", "MsmsSqliteOutput.enable"},  // one letter too many
      {"MsmsSqliteOutput.Enable", "MsmsSqliteOutput.enable"},  // letter case
      {"analysisDirectory ", "analysisDirectory"},  // blank before "="
      {" count", "count"},  // leading blank
      {"--count", "count"},  // dashes written in the file
      {"PeltaWorkflow.Ms.ClusterDeisotoping.chargeMni", "PeltaWorkflow.Ms.ClusterDeisotoping.chargeMin"},
      // Equally close to two keys: the first one.
      {"PeltaWorkflow.Ms.ClusterDeisotoping.chargeMzz", "PeltaWorkflow.Ms.ClusterDeisotoping.chargeMin"},
      // Nothing close: no hint.
      {"nosuch", ""},
      {"cnt", ""},
      {"", ""},
      {"--", ""},
      {"MsmsSqlite", ""},
  };
  for (auto const& c : cases) EXPECT_EQ(closestKey(c.name, keys), c.meant) << "'" << c.name << "'";
}

TEST(ClosestKey, AHugeNameIsNotComparedLetterByLetter) {
  // A 16 MiB line is no key's near miss; its length alone rules every key out.
  EXPECT_EQ(closestKey(std::string(16u << 20, 'a'), keys), "");
  EXPECT_EQ(closestKey("x", {}), "");
}

}  // namespace
