/*
 * Checks the command line at two levels. The parser is called directly to see that arguments land
 * in the right option fields and that bad ones are refused with a message naming the culprit. The
 * built program is then run as a separate process, where exit codes, printed text and the files
 * left on disk are what counts. The program test works in a temporary directory, and its later
 * runs depend on the output of its first.
 */
#include "fixtures.hpp"

#include <tdfsynth/command_line.hpp>

#include <qarn/test_support/program_run.hpp>
#include <qarn/test_support/refusal.hpp>

#include <gtest/gtest.h>

#include <string>

namespace {

using tdfsynth::parseCommandLine;

// Mixes the forms "--name value" and "--name=value". The values "-" and "-3.5" begin with a dash
// and must still be read as values, a repeated --damage adds to the earlier one, and the bare last
// argument is the output.
TEST(SynthCommandLine, OptionsReachTheirFields) {
  const auto cl = parseCommandLine({"--seed", "42", "--schema=2", "--compression", "1", "--polarity", "-", "--frames",
                                    "30", "--scans", "200", "--msms", "auto", "--scan-range-table", "precursors",
                                    "--calibration-segment", "--mz-shift-ppm", "-3.5", "--damage", "null-timsid",
                                    "--damage", "truncated-bin", "--missing-table", "Segments", "out.d"});
  const tdfsynth::Options& o = cl.options;
  EXPECT_EQ(o.seed, 42u);
  EXPECT_EQ(o.schemaVersion, 2);
  EXPECT_EQ(o.compressionType, 1);
  EXPECT_EQ(o.polarity, "-");
  EXPECT_EQ(o.frames, 30u);
  EXPECT_EQ(o.scans, 200u);
  EXPECT_EQ(o.msms, tdfsynth::MsMsMode::Auto);
  EXPECT_EQ(o.scanRangeTable, tdfsynth::ScanRangeTable::Precursors);
  EXPECT_TRUE(o.calibrationSegment);
  EXPECT_DOUBLE_EQ(o.mzShiftPpm, -3.5);
  EXPECT_TRUE(o.damage.nullTimsId);
  EXPECT_TRUE(o.damage.truncateBinary);
  EXPECT_EQ(o.damage.missingTable, "Segments");
  EXPECT_EQ(cl.output, "out.d");

  const auto variant = parseCommandLine({"--zero-peaks", "3", "--num-peaks", "nonzero", "--index-gap=7", "v.d"});
  EXPECT_EQ(variant.options.zeroPeaks, 3u);
  EXPECT_EQ(variant.options.numPeaksColumn, tdfsynth::NumPeaksColumn::NonZero);
  EXPECT_EQ(variant.options.indexGap, 7u);
  EXPECT_TRUE(parseCommandLine({"--damage", "scan-index", "d.d"}).options.damage.scanIndexBeyondContent);

  // An option given after a preset replaces that one field: frames becomes 100 while scans keeps
  // the preset's value.
  const auto large = parseCommandLine({"--large", "--frames", "100", "big.d"});
  EXPECT_EQ(large.options.frames, 100u);
  EXPECT_EQ(large.options.scans, tdfsynth::Options::large().scans);

  const auto hard = parseCommandLine({"--hard-dense", "--weak-ratio-min", "0.01", "--weak-ratio-max=0.05", "hard.d"});
  const tdfsynth::Options preset = tdfsynth::Options::hardDense();
  EXPECT_EQ(hard.options.frames, preset.frames);
  EXPECT_EQ(hard.options.mobilityPairs, 375u);
  EXPECT_EQ(hard.options.interleavedPairs, 300u);
  EXPECT_EQ(hard.options.weakFeatures, 600u);
  // A pair adds two features, so pairs count twice: 2 * 375 + 2 * 300 + 600 = 1950, which leaves
  // 5550 for the plain and dense features together.
  EXPECT_EQ(preset.features + 2 * preset.mobilityPairs + 2 * preset.interleavedPairs + preset.weakFeatures +
                preset.denseFeatures,
            7500u);
  EXPECT_DOUBLE_EQ(hard.options.weakRatioMin, 0.01);
  EXPECT_DOUBLE_EQ(hard.options.weakRatioMax, 0.05);
}

TEST(SynthCommandLine, BadArgumentsNameTheOption) {
  // `mentions` is text the refusal has to contain, so a case refused for some unrelated reason
  // does not pass.
  struct Case {
    std::vector<std::string> args;
    const char* mentions;
  };
  // Some cases are bad on their own, such as 131073 scans or 65 zero peaks. Others are conflicts
  // between options: zstd-no-size with compression 1, a weak ratio minimum without its maximum, or
  // a maximum of 0.05 below a minimum of 0.1. Order matters for presets: --frames before --large
  // is refused, though the test above accepts it after.
  const Case cases[] = {
      {{"--frames"}, "frames"},
      {{"--scans", "12abc", "x.d"}, "scans"},
      {{"--mz-low", "nan", "x.d"}, "mz-low"},
      {{"--polarity", "positive", "x.d"}, "polarity"},
      {{"--compression", "3", "x.d"}, "compression"},
      {{"--schema", "4", "x.d"}, "schema"},
      {{"--scans", "131073", "x.d"}, "scans"},
      {{"--store", "tsf", "--msms", "quelf", "x.d"}, "msms"},
      {{"--damage", "scan-offsets", "x.d"}, "scan-offsets"},
      {{"--compression", "1", "--damage", "zstd-no-size", "x.d"}, "zstd-no-size"},
      {{"--compression", "1", "--damage", "scan-index", "x.d"}, "scan-index"},
      {{"--damage", "melt", "x.d"}, "melt"},
      {{"--num-peaks", "some", "x.d"}, "num-peaks"},
      {{"--zero-peaks", "65", "x.d"}, "zero-peaks"},
      {{"--compression", "1", "--index-gap", "2", "x.d"}, "index-gap"},
      {{"--missing-table", "Frames; DROP TABLE x", "x.d"}, "missing-table"},
      {{"--store", "tsf", "--missing-table", "TimsCalibration", "x.d"}, "TimsCalibration"},
      {{"--damage-frame", "999", "x.d"}, "damage-frame"},
      {{"--calibration-segment", "--calibration-frames", "24", "x.d"}, "calibration-frames"},
      {{"--frames", "5", "--large", "x.d"}, "large"},
      {{"--seed", "5", "--hard-dense", "x.d"}, "hard-dense"},
      {{"--weak-ratio-min", "0.01", "x.d"}, "weak-ratio-min"},
      {{"--weak-ratio-min", "0.1", "--weak-ratio-max", "0.05", "x.d"}, "weak-ratio-max"},
      {{"--weak-ratio-min", "0.5", "--weak-ratio-max", "2", "x.d"}, "weak-ratio-max"},
      {{"--features", "0", "--weak-ratio-min", "0.01", "--weak-ratio-max", "0.02", "x.d"}, "neighbour"},
  };
  for (const auto& c : cases) {
    qarn::test_support::expectRefused(parseCommandLine, c.args, c.mentions);
  }
}

// Returns the exit code and leaves the program's printed text in `output`, which the checks also
// show when they fail.
int run(const std::string& arguments, std::string& output) {
  return qarn::test_support::runCommand(std::string(TDF_SYNTH_PROGRAM) + " " + arguments, output);
}

TEST(SynthProgram, WritesTheAcquisitionReportsItsRateAndFailsWithExitOne) {
  qarn::test_support::TempDir dir("tdf-synth");
  const std::string target = dir.path().string() + "/cli.d";
  std::string out;
  // An ASSERT, because the file checks and the overwrite check below need this run to have
  // succeeded.
  ASSERT_EQ(run("--seed 3 --calibration-db " + target, out), 0) << out;
  EXPECT_NE(out.find("peaks/s"), std::string::npos) << out;
  EXPECT_TRUE(std::filesystem::exists(target + "/analysis.tdf"));
  EXPECT_TRUE(std::filesystem::exists(target + "/analysis.tdf_bin"));
  EXPECT_TRUE(std::filesystem::exists(target + "/calibration.sqlite"));
  // The truth is written next to the .d directory, not inside it: cli.d gives cli.truth.sqlite.
  EXPECT_TRUE(std::filesystem::exists(dir.path().string() + "/cli.truth.sqlite"));

  // The same target exists by now, so the run must stop and point to --overwrite.
  EXPECT_EQ(run("--seed 3 " + target, out), 1);
  EXPECT_NE(out.find("--overwrite"), std::string::npos) << out;
  // The target becomes cli.d2, which does not exist yet, so the refusal comes from the bin count
  // and not from existing output.
  EXPECT_EQ(run("--bins 10 " + target + "2", out), 1);
  EXPECT_NE(out.find("bins"), std::string::npos) << out;
  // Help needs no output path and counts as success.
  EXPECT_EQ(run("--help", out), 0);
  EXPECT_NE(out.find("usage: tdf-synth"), std::string::npos);
}

}  // namespace
