/*
 * Drives runScorer the way a command line would and checks its exit status, report and error text.
 * The ScorerRun fixture generates an acquisition, derives a perfect feature list from its truth
 * and writes a matching MGF file. It leaves the feature file to the tests, which must write it
 * before they call run, because its content is what most of them vary. The argument tests at the
 * end use no fixture, since they concern options and not file contents.
 */
#include "score_fixture.hpp"

#include <featurescore/scorer.hpp>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

using featurescore::runScorer;

// Status 1 stands for a missed floor as well as for bad input or arguments, so tests have to look
// at err to tell them apart.
struct Outcome {
  int status;
  std::string out;
  std::string err;
};

Outcome run(std::vector<std::string> arguments) {
  std::ostringstream out, err;
  const int status = runScorer(arguments, out, err);
  return {status, out.str(), err.str()};
}

// The temporary stream closes at the end of the statement, so the file is complete before a run
// reads it. An existing file is replaced. Binary mode keeps line feeds as they are; the MGF parser
// rejects carriage returns.
void writeText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

/// Every planted feature written exactly, and an MGF record per planted precursor.
class ScorerRun : public ::testing::Test {
protected:
  // The member initializers have run by now, so the acquisition exists and mgfPath is set. The
  // record's time is that of the precursor's first frame, which requires a non-empty frame list.
  // Numbers go out with the stream's default six significant digits: 523.28712 becomes 523.287,
  // about 0.2 ppm off.
  ScorerRun() {
    for (const auto& f : g.truth().features) all.push_back(score_test::at(f));
    std::ostringstream mgf;
    for (const auto& p : g.truth().precursors) {
      mgf << "BEGIN IONS\nTITLE=Cmpd X\nRTINSECONDS=" << frameTime(p.frames.front()) << "\nPEPMASS=" << p.monoisotopicMz
          << "\nSCANS=" << p.id << "\nCHARGE=" << p.charge << "+\n201.5 30\nEND IONS\n";
    }
    writeText(mgfPath, mgf.str());
  }
  double frameTime(std::uint32_t id) const {
    for (const auto& f : g.truth().frames) {
      if (f.id == id) return f.time;
    }
    // An unknown id does not fail here; it puts a negative time into the record.
    return -1.0;
  }
  std::vector<std::string> args(std::vector<std::string> more = {}) const {
    std::vector<std::string> a = {"--features", featuresPath, "--truth", g.result.truthFile.string()};
    a.insert(a.end(), more.begin(), more.end());
    return a;
  }

  // Must stay declared before the two paths, whose initializers call g.file.
  score_test::Generated g;
  std::vector<featurescore::WrittenFeature> all;
  std::string featuresPath = g.file("run.features");
  std::string mgfPath = g.file("run.mgf");
};

TEST_F(ScorerRun, APerfectResultPassesAndReportsEveryKind) {
  // Without precursors the MGF file would be empty and the record count below would prove nothing.
  ASSERT_FALSE(g.truth().precursors.empty());
  score_test::writeFeatureFile(featuresPath, all);
  const Outcome o = run(args({"--mgf", mgfPath, "--min-observed=0"}));
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.out.find("recall    1.0000"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("precision 1.0000"), std::string::npos) << o.out;
  for (const char* kind : {"regular", "mobility-pair", "interleaved", "weak", "dense"}) {
    // The blanks around the kind tie the search to a row of the report, so the word inside other
    // text does not count.
    EXPECT_NE(o.out.find(std::string("  ") + kind + " "), std::string::npos) << kind;
  }
  const std::size_t records = g.truth().precursors.size();
  EXPECT_NE(o.out.find(std::to_string(records) + " of " + std::to_string(records) + " records match"), std::string::npos)
      << o.out;
  EXPECT_NE(o.out.find("median |error|"), std::string::npos);
}

TEST_F(ScorerRun, FloorsDecideTheExitStatus) {
  // Half the features, and as many false ones: recall 0.5, precision 0.5.
  std::vector<featurescore::WrittenFeature> half(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(all.size() / 2));
  for (std::size_t i = half.size(); i < all.size(); ++i) {
    half.push_back(all[i]);
    // 1.5 is far beyond the ppm tolerance (2500 ppm at m/z 600), so these entries become false
    // features while the list keeps its length.
    half.back().mz += 1.5;
  }
  score_test::writeFeatureFile(featuresPath, half);
  // Integer division, as for the list above: 5 features would give 2/5 = 0.4. The list is as long
  // as the truth, so precision has the same value and one floor serves for both.
  const double recall = static_cast<double>(all.size() / 2) / static_cast<double>(all.size());

  Outcome o = run(args({"--min-observed", "0"}));
  EXPECT_EQ(o.status, 1);
  // No floors are given, so the defaults apply. Both misses must be reported, not just the first.
  EXPECT_NE(o.err.find("recall 0.") , std::string::npos) << o.err;
  EXPECT_NE(o.err.find("below 0.9"), std::string::npos) << o.err;
  EXPECT_NE(o.err.find("precision 0."), std::string::npos) << o.err;

  const std::string floor = std::to_string(recall - 0.01);
  o = run(args({"--min-observed", "0", "--min-recall", floor, "--min-precision", floor}));
  EXPECT_EQ(o.status, 0) << o.err;

  // A malformed MGF fails the run with its file and line.
  writeText(mgfPath, "BEGIN IONS\nPEPMASS=500 1\n500.1\nEND IONS\n");
  // With the floors at 0 the scores cannot fail the run, which leaves the MGF file as the cause of
  // status 1. Its third line is a peak without intensity.
  o = run(args({"--min-observed", "0", "--min-recall", "0", "--min-precision", "0", "--mgf", mgfPath}));
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find(mgfPath + ":3: "), std::string::npos) << o.err;
}

TEST_F(ScorerRun, KindRecallAndMedianPpmFloors) {
  // Every feature 1 ppm off, except the mobility pairs, which are missing.
  std::vector<featurescore::WrittenFeature> some;
  for (const auto& f : g.truth().features) {
    if (f.kind != synthcommon::kKindMobilityPair) some.push_back(score_test::shifted(f, 1.0, 0.0, 0.0));
  }
  score_test::writeFeatureFile(featuresPath, some);
  // The overall floors are switched off so that the status depends on the option under test alone.
  const std::vector<std::string> lenient = {"--min-observed", "0", "--min-recall", "0", "--min-precision", "0"};
  auto with = [&](std::vector<std::string> more) {
    std::vector<std::string> a = lenient;
    a.insert(a.end(), more.begin(), more.end());
    return args(a);
  };
  // The option may be repeated, once per kind. In the joined form the first equals sign ends the
  // option name and the second belongs to the value. The limit of 1.01 leaves room for rounding
  // around the planted 1 ppm.
  Outcome o = run(with({"--min-kind-recall", "regular=1", "--min-kind-recall=weak=1", "--max-median-ppm", "1.01"}));
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.out.find("m/z S/N>=20"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("one-to-one"), std::string::npos) << o.out;

  // No mobility pair was written, so their recall is exactly 0.
  o = run(with({"--min-kind-recall", "mobility-pair=0.5"}));
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("mobility-pair one-to-one recall 0.0000 below 0.5"), std::string::npos) << o.err;
  o = run(with({"--max-median-ppm", "0.5"}));
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("median |m/z error| above S/N 20 1.000 ppm above 0.5"), std::string::npos) << o.err;
  o = run(with({"--min-kind-recall", "regular"}));
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("--min-kind-recall: \"regular\" is not <kind>=<recall>"), std::string::npos) << o.err;
}

TEST_F(ScorerRun, PlantedFeaturesWrittenTwiceAreCountedAndHaveTheirCeiling) {
  // Every feature written once, and the first two a second time 2 ppm off.
  ASSERT_GE(all.size(), 2u);
  std::vector<featurescore::WrittenFeature> copies = all;
  // 2 ppm is within the default tolerance, so each copy matches the same planted feature as its
  // original instead of counting as false.
  for (std::size_t i = 0; i < 2; ++i) copies.push_back(score_test::shifted(g.truth().features[i], 2.0, 0.0, 0.0));
  score_test::writeFeatureFile(featuresPath, copies);
  const std::vector<std::string> lenient = {"--min-observed", "0", "--min-recall", "0", "--min-precision", "0"};
  auto with = [&](std::vector<std::string> more) {
    std::vector<std::string> a = lenient;
    a.insert(a.end(), more.begin(), more.end());
    return args(a);
  };
  // The ceiling is inclusive: two doubled features pass at 2 and fail at 1.
  Outcome o = run(with({"--max-matched-twice", "2"}));
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.out.find("matched twice 2 planted features matched by two or more written features; one-to-one precision"),
            std::string::npos)
      << o.out;
  o = run(with({"--max-matched-twice=1"}));
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("2 planted features matched twice, above 1"), std::string::npos) << o.err;
  // A fraction is refused as an argument, not rounded.
  o = run(with({"--max-matched-twice", "0.5"}));
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("--max-matched-twice: \"0.5\" is not a whole number"), std::string::npos) << o.err;
}

TEST_F(ScorerRun, UnreadableInputNamesTheFile) {
  score_test::writeFeatureFile(featuresPath, all);
  const std::string garbage = g.file("garbage.bin");
  writeText(garbage, std::string(4096, 'x'));
  const std::string truth = g.result.truthFile.string();
  const std::string missing = g.file("missing.features");
  struct Case {
    std::vector<std::string> arguments;
    std::string named;
    const char* problem;
  };
  // Each case spoils one input and keeps the others usable, so the file named in the error is
  // known. An analysis that is not found is reported against the feature file, since it is looked
  // up there.
  const Case cases[] = {
      {{"--features", missing, "--truth", truth}, missing, "not a readable file"},
      {{"--features", garbage, "--truth", truth}, garbage, "SQLite"},
      {{"--features", truth, "--truth", truth}, truth, "TIMS-FEATURE"},
      {{"--features", featuresPath, "--truth", garbage}, garbage, ""},
      {{"--features", featuresPath, "--truth", featuresPath}, featuresPath, "not a truth file"},
      {{"--features", featuresPath, "--truth", missing}, missing, ""},
      {{"--features", featuresPath, "--truth", truth, "--mgf", missing}, missing, "not a readable file"},
      {{"--features", featuresPath, "--truth", truth, "--analysis", "/other.d"}, featuresPath, "no analysis \"/other.d\""},
  };
  for (const Case& c : cases) {
    const Outcome o = run(c.arguments);
    EXPECT_EQ(o.status, 1) << c.named;
    EXPECT_NE(o.err.find(c.named), std::string::npos) << o.err;
    EXPECT_NE(o.err.find(c.problem), std::string::npos) << o.err;
    // Nothing may be printed before all inputs have been read, so a failed run leaves no partial
    // report.
    EXPECT_TRUE(o.out.empty()) << o.out;
  }
}

TEST_F(ScorerRun, AFileOfTwoAnalysesNeedsOneNamed) {
  score_test::writeFeatureFile(featuresPath, all, "/data/a.d");
  // Writing to the same path again adds a second analysis and keeps the first; the count of 2
  // below depends on that.
  score_test::writeFeatureFile(featuresPath, {}, "/data/b.d");
  Outcome o = run(args({"--min-observed=0"}));
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("2 analyses"), std::string::npos) << o.err;
  EXPECT_EQ(run(args({"--min-observed=0", "--analysis", "/data/a.d"})).status, 0);
  // The analysis has no features, so recall is 0 and its floor must be lowered. Precision keeps
  // its default floor, and status 0 shows that an empty list does not miss it.
  o = run(args({"--min-observed=0", "--analysis", "/data/b.d", "--min-recall", "0"}));
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.out.find("recall    0.0000"), std::string::npos) << o.out;
}

TEST(ScorerArguments, BadArgumentsNameTheOption) {
  struct Case {
    std::vector<std::string> arguments;
    const char* message;
  };
  // The names "f" and "t" need not exist, because the argument error is expected before any file
  // matters. Zero is refused as a tolerance, and a recall floor above 1 is out of range.
  const Case cases[] = {
      {{"--truth", "t"}, "--features is required"},
      {{"--features", "f"}, "--truth is required"},
      {{"--features", "f", "--truth", "t", "--tolerance", "3"}, "unknown option --tolerance"},
      {{"--features", "f", "--truth", "t", "--ppm", "abc"}, "--ppm: \"abc\""},
      {{"--features", "f", "--truth", "t", "--ppm=0"}, "--ppm: \"0\""},
      {{"--features", "f", "--truth", "t", "--min-recall", "1.5"}, "--min-recall"},
      {{"--features", "f", "--truth", "t", "--rt-sigmas"}, "--rt-sigmas needs a value"},
      {{"--features", "f", "--truth", "t", "extra"}, "unexpected argument \"extra\""},
  };
  for (const Case& c : cases) {
    const Outcome o = run(c.arguments);
    EXPECT_EQ(o.status, 1) << c.message;
    EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
  }
  // Help succeeds without the required options and goes to the normal output.
  const Outcome help = run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("usage: zvx-feature-score"), std::string::npos);

  // Calls the parser directly, mixing "--name value" with "--name=value", to check that both forms
  // reach the right fields.
  const auto o = featurescore::parseScorerArguments(
      {"--features", "f", "--truth=t", "--ppm", "3", "--rt-sigmas=2.5", "--mobility-sigmas", "1.5", "--min-observed", "10"});
  EXPECT_DOUBLE_EQ(o.score.tolerances.ppm, 3.0);
  EXPECT_DOUBLE_EQ(o.score.tolerances.rtSigmas, 2.5);
  EXPECT_DOUBLE_EQ(o.score.tolerances.mobilitySigmas, 1.5);
  EXPECT_DOUBLE_EQ(o.score.minObservedIntensity, 10.0);
  EXPECT_EQ(o.truth, "t");
}

}  // namespace
