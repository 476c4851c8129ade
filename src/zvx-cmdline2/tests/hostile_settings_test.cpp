// Hostile settings given to the shipped program, on the command line or in the configuration
// file: each ends the run with exit status 1 before any node runs, with a message that names the
// full key, the value given and the values the key admits; the acquisition gets no new file.

#include "child_run.hpp"
#include "example_run.hpp"

#include <gtest/gtest.h>

#include <future>
#include <set>
#include <string>
#include <vector>

namespace zvx_test {
namespace {

struct Case {
  std::string key;
  std::string value;     // as given
  bool inConfigFile;     // else on the command line
  std::string shown;     // the value as the message shows it (quoted for a number)
  std::string allowed;   // the range as the message shows it
};

/// The entry's error lines (the refusal's what() among them) and the standard error.
std::string errors(RunResult const& r) {
  std::string text = r.err;
  for (auto const& message : r.entryRecords("ERROR")) text += message + "\n";
  return text;
}

RunResult runWith(Case const& c, std::string const& directory) {
  TempDir dir;
  std::vector<std::string> args = {"--ff", "4d", "--readconfig",
                                   writeConfig(dir, directory, c.inConfigFile ? c.key + "=" + c.value + "\n" : "")};
  if (!c.inConfigFile) {
    args.push_back("--" + c.key);
    args.push_back(c.value);
  }
  return runChild(ZVX_PROGRAM, dir, args);
}

TEST(HostileSettings, EndTheRunBeforeAnyNodeRunsNamingKeyValueAndRange) {
  std::string const ms = "PeltaWorkflow.Ms.";
  std::string const clustering = ms + "Clustering.";
  std::string const deisotoping = ms + "ClusterDeisotoping.";
  std::string const tolerance = "in [0.0001,100] (double)";
  // Keys the bundled configuration sets are given in the configuration file, whose values
  // replace those of the command line and whose later lines replace earlier ones.
  std::vector<Case> const cases = {
      // Every peak in one bin of the clustering: the work grows with the square of the peaks.
      {clustering + "mzTolerance", "0", false, "'0'", tolerance},
      {clustering + "mzTolerance", "-0.03", true, "'-0.03'", tolerance},
      {clustering + "mzTolerance", "1e-300", false, "'1e-300'", tolerance},
      {clustering + "mzTolerance", "nan", true, "'nan'", tolerance},
      // No features and no error.
      {deisotoping + "massTolerance", "-0.007", true, "'-0.007'", "in [1e-05,100] (double)"},
      {deisotoping + "massTolerance", "nan", true, "'nan'", "in [1e-05,100] (double)"},
      {deisotoping + "minCorrelation", "nan", true, "'nan'", "in [-1,1] (double)"},
      {deisotoping + "maxIsotopePatternError", "nan", false, "'nan'", "in [0,1.79769e+308] (double)"},
      {deisotoping + "maxIsotopePatternError", "-1", false, "'-1'", "in [0,1.79769e+308] (double)"},
      {deisotoping + "timsCutoffFraction", "1.5", true, "'1.5'", "in [0,1] (double)"},
      // Averagine buckets by the hundred million under the pattern factory's lock.
      {deisotoping + "mzRangesEnd", "1e9", false, "'1e+09'", "in [0,10000] (double)"},
      {deisotoping + "patternMzStep", "1e-6", true, "'1e-06'", "in [5,10000] (double)"},
      // Calibrant windows of gigabytes per frame.
      {"PeltaWorkflow.rawMassTolerance", "1e9", true, "'1e+09'", "in [0,1000] (double)"},
      {"PeltaWorkflow.rawMassTolerance", "1.7976931348623157e+308", true, "'1.79769e+308'", "in [0,1000] (double)"},
      {"PeltaWorkflow.rawMassTolerance", "inf", true, "'inf'", "in [0,1000] (double)"},
      // A list is checked element by element.
      {"PeltaWorkflow.referenceMassLists", "(322.048121,inf)", true, "((322.048,inf))",
       "every element in [0,100000] (double)"},
      // Values that are no list: the parser's words with the key and the value given.
      {"PeltaWorkflow.referenceMassLists", "nan", false,
       "Error while parsing vector input. Lists must have the format (1,2,3), lists of lists (1,2,3;4,5;;6,7,8,9) "
       "(value given: 'nan')",
       "with at least one list of at least 2 distinct positive values"},
      {"PeltaWorkflow.referenceMassLists", "nan", true, "(value given: 'nan')",
       "with at least one list of at least 2 distinct positive values"},
      {ms + "Calibration.MassRecalibration.Calibration.segmentFreeLowerRtBoundaries", "1 2", true,
       "Error while parsing vector input. Lists must have the format (1,2,3), lists of lists (1,2,3;4,5;;6,7,8,9) "
       "(value given: '1 2')",
       "with at least one list of at least 2 positive values"},
      {"PeltaWorkflow.referenceMobilityCCSList", "/data/ccs-list.txt", false,
       "Error while parsing vector input. Lists must have the format (1,2,3), lists of lists (1,2,3;4,5;;6,7,8,9) "
       "(value given: '/data/ccs-list.txt')",
       "every element in [0,100000] (double)"},
  };

  TempDir acquisitionDir;
  auto const generated = generateRun(acquisitionDir, "run");
  std::string const directory = generated.dDirectory.string();
  std::set<std::string> const before = filesIn(directory);

  // A few children at a time: every run fails within seconds, most of them spent printing the
  // stack trace of the refusal.
  constexpr std::size_t kAtOnce = 4;
  for (std::size_t first = 0; first < cases.size(); first += kAtOnce) {
    std::vector<std::future<RunResult>> runs;
    for (std::size_t i = first; i < std::min(cases.size(), first + kAtOnce); ++i)
      runs.push_back(std::async(std::launch::async, runWith, cases[i], directory));
    for (std::size_t i = first; i < std::min(cases.size(), first + kAtOnce); ++i) {
      Case const& c = cases[i];
      SCOPED_TRACE(c.key + "=" + c.value + (c.inConfigFile ? " (configuration file)" : " (command line)"));
      RunResult const r = runs[i - first].get();
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.out.find("Running workflow"), std::string::npos) << "a node ran";
      std::string const text = errors(r);
      EXPECT_NE(text.find("'" + c.key + "'"), std::string::npos) << text;
      EXPECT_NE(text.find(c.shown), std::string::npos) << text;
      EXPECT_NE(text.find(c.allowed), std::string::npos) << text;
      EXPECT_EQ(filesIn(directory), before);
    }
  }
}

}  // namespace
}  // namespace zvx_test
