/*
 * Checks the command line in two ways: by calling parseCommandLine on argument lists and by
 * running the built program. Good lists must set the matching option fields, and bad ones must be
 * refused with a message that names what is at fault. The program test looks at exit codes,
 * printed text and the files left on disk, with runs that build on one another in a temporary
 * directory.
 */
#include "fixtures.hpp"

#include <qdxsynth/command_line.hpp>

#include <qarn/test_support/program_run.hpp>
#include <qarn/test_support/refusal.hpp>

#include <gtest/gtest.h>

#include <string>

namespace {

using qdxsynth::parseCommandLine;

TEST(QdxCommandLine, OptionsReachTheirFields) {
  const auto cl = parseCommandLine(
      {"--seed", "42", "--instrument=ftms", "--codec", "zlib", "--profile-values", "f32", "--spectra-kind", "both",
       "--polarity", "mixed", "--calibrants", "throughout", "--mz-shift-ppm", "-3.5", "--acquisition-time",
       "1999-12-31T23:59:59.250", "--time-zone", "-330", "--windows-1252", "--no-instrument-info", "--segments", "2",
       "--line-layout", "1", "--damage", "zlib-short", "--damage", "truncated-xtr", "--second-acquisition-mode",
       "out.d"});
  const qdxsynth::Options& o = cl.options;
  EXPECT_EQ(o.seed, 42u);
  EXPECT_EQ(o.instrumentFamily, 512);
  EXPECT_TRUE(o.fourierTransform());
  EXPECT_EQ(o.codec, qdxsynth::Codec::Zlib);
  EXPECT_EQ(o.profileValues, qdxsynth::ValueType::Float32);
  EXPECT_EQ(o.polarity, qdxsynth::Polarity::Mixed);
  EXPECT_EQ(o.calibrants, qdxsynth::CalibrantMode::Throughout);
  EXPECT_DOUBLE_EQ(o.mzShiftPpm, -3.5);
  // Parsed apart from the list above, because that one selects ftms and a calibration drift is
  // refused there.
  EXPECT_DOUBLE_EQ(parseCommandLine({"--calibration-drift-ppm", "12", "x.d"}).options.calibrationDriftPpm, 12.0);
  EXPECT_DOUBLE_EQ(parseCommandLine({"--mz-delay-error-ppm", "10.5", "x.d"}).options.mzDelayErrorPpm, 10.5);
  EXPECT_EQ(o.acquisitionTime.year, 1999);
  EXPECT_EQ(o.acquisitionTime.millisecond, 250);
  EXPECT_EQ(o.acquisitionTime.timeZoneMinutes, -330);
  EXPECT_TRUE(o.windows1252);
  EXPECT_FALSE(o.instrumentInfo);
  EXPECT_EQ(o.segments, 2u);
  EXPECT_EQ(o.lineLayout, qdxsynth::LineLayout::Float32);
  EXPECT_TRUE(o.damage.zlibCutShort);
  EXPECT_TRUE(o.damage.truncatedExtra);
  EXPECT_TRUE(o.secondAcquisitionMode);
  EXPECT_EQ(cl.output, "out.d");

  // The part before the equals sign picks the field and the rest is the number, minus sign
  // included. The -all form sets everySpectrum as well.
  const auto field = parseCommandLine({"--damage-calibration", "time-base=-0.25", "x.d"}).options.damage.calibrationField;
  ASSERT_TRUE(field.has_value());
  EXPECT_EQ(field->field, qdxsynth::CalibrationFieldDamage::Field::TimeBase);
  EXPECT_DOUBLE_EQ(field->value, -0.25);
  EXPECT_FALSE(field->everySpectrum);
  const auto all = parseCommandLine({"--damage-calibration-all", "c1=1e300", "x.d"}).options.damage.calibrationField;
  ASSERT_TRUE(all.has_value());
  EXPECT_EQ(all->field, qdxsynth::CalibrationFieldDamage::Field::C1);
  EXPECT_DOUBLE_EQ(all->value, 1e300);
  EXPECT_TRUE(all->everySpectrum);

  // Tail limits go in as a pair: --rt-tail-max alone is refused, as the table below shows.
  const qdxsynth::Options shapes =
      parseCommandLine({"--rt-tail-min", "0.5", "--rt-tail-max", "2", "--rt-width-factor-min", "0.5",
                        "--rt-width-factor-max", "3", "--isobars", "4", "--isobar-ppm-min", "8", "--isobar-ppm-max", "9",
                        "--centroid-scatter-ppm", "110", "x.d"})
          .options;
  EXPECT_DOUBLE_EQ(shapes.rtTailMin, 0.5);
  EXPECT_DOUBLE_EQ(shapes.rtTailMax, 2.0);
  EXPECT_DOUBLE_EQ(shapes.rtWidthFactorMin, 0.5);
  EXPECT_DOUBLE_EQ(shapes.rtWidthFactorMax, 3.0);
  EXPECT_EQ(shapes.isobarPartners, 4u);
  EXPECT_DOUBLE_EQ(shapes.isobarPpmMin, 8.0);
  EXPECT_DOUBLE_EQ(shapes.isobarPpmMax, 9.0);
  EXPECT_DOUBLE_EQ(shapes.centroidScatterPpm, 110.0);

  // --large loads a whole set of defaults, so it has to come first; --spectra then changes one
  // field of it. The opposite order is refused.
  const auto large = parseCommandLine({"--large", "--spectra", "100", "big.d"});
  EXPECT_EQ(large.options.spectra, 100u);
  EXPECT_EQ(large.options.features, qdxsynth::Options::large().features);
}

TEST(QdxCommandLine, BadArgumentsNameTheOption) {
  struct Case {
    std::vector<std::string> args;
    const char* mentions;
  };
  // Rows after the first end in an output name, so the refusal cannot be due to a lack of one.
  // Some rows break a single value: 2021 is no leap year, so its 29 February fails although the
  // pattern is right. Others combine values that clash, such as vlc with f32 profiles or four
  // isobars with three features.
  const Case cases[] = {
      {{"--spectra"}, "spectra"},
      {{"--spectra", "1", "x.d"}, "spectra"},
      {{"--mz-low", "nan", "x.d"}, "mz-low"},
      {{"--polarity", "positive", "x.d"}, "polarity"},
      {{"--codec", "lzf", "x.d"}, "codec"},
      {{"--instrument", "orbit", "x.d"}, "instrument"},
      {{"--spectra-kind", "both", "--codec", "vlc", "--profile-values", "f32", "x.d"}, "profile-values"},
      {{"--acquisition-time", "2021-02-29T00:00:00", "x.d"}, "acquisition-time"},
      {{"--acquisition-time", "yesterday", "x.d"}, "acquisition-time"},
      {{"--time-zone", "1440", "x.d"}, "time-zone"},
      {{"--zlib-level", "10", "x.d"}, "zlib-level"},
      {{"--spectra-kind", "profile", "--bins", "5000000", "x.d"}, "bins"},
      {{"--segments", "500", "x.d"}, "segments"},
      {{"--calibration-drift-ppm", "-1", "x.d"}, "calibration-drift-ppm"},
      {{"--instrument", "ftms", "--calibration-drift-ppm", "5", "x.d"}, "calibration-drift-ppm"},
      {{"--damage", "melt", "x.d"}, "melt"},
      {{"--damage", "codec-count", "x.d"}, "codec-count"},
      {{"--damage-spectrum", "9999", "x.d"}, "damage-spectrum"},
      {{"--damage-calibration", "c1", "x.d"}, "damage-calibration"},
      {{"--damage-calibration", "c2=1", "x.d"}, "damage-calibration"},
      {{"--damage-calibration-all", "time-delay=lots", "x.d"}, "damage-calibration-all"},
      {{"--calibrants", "segment", "--calibration-spectra", "120", "x.d"}, "calibration-spectra"},
      {{"--spectra", "5", "--large", "x.d"}, "large"},
      {{"--rt-tail-min", "0.05", "--rt-tail-max", "1", "x.d"}, "rt-tail-min"},
      {{"--rt-tail-min", "2", "--rt-tail-max", "1", "x.d"}, "rt-tail-max"},
      {{"--rt-tail-max", "1", "x.d"}, "rt-tail-min"},
      {{"--rt-width-factor-min", "0", "x.d"}, "rt-width-factor-min"},
      {{"--rt-width-factor-min", "2", "--rt-width-factor-max", "1.5", "x.d"}, "rt-width-factor-max"},
      {{"--features", "3", "--isobars", "4", "x.d"}, "isobars"},
      {{"--isobar-ppm-min", "5", "--isobar-ppm-max", "4", "x.d"}, "isobar-ppm-max"},
      {{"--centroid-scatter-ppm", "-1", "x.d"}, "centroid-scatter-ppm"},
  };
  for (const auto& c : cases) {
    qarn::test_support::expectRefused(parseCommandLine, c.args, c.mentions);
  }
}

// Pastes the arguments unquoted behind the program path, which the build has to supply as
// QDX_SYNTH_PROGRAM, and returns the exit code.
int run(const std::string& arguments, std::string& output) {
  return qarn::test_support::runCommand(std::string(QDX_SYNTH_PROGRAM) + " " + arguments, output);
}

// The order of runs matters. The first creates the target, the second must fail because it exists,
// and the third may replace it thanks to --overwrite.
TEST(QdxProgram, WritesTheAcquisitionReportsItsRateAndFailsWithExitOne) {
  qarn::test_support::TempDir dir("qdx-synth");
  const std::string target = dir.path().string() + "/cli.d";
  std::string out;
  ASSERT_EQ(run("--seed 3 --threads 2 " + target, out), 0) << out;
  EXPECT_NE(out.find("spectra/s"), std::string::npos) << out;
  for (const char* name : {"/analysis.qdx", "/analysis.qdx_idx", "/analysis.qdx_xtr"}) {
    EXPECT_TRUE(std::filesystem::exists(target + name)) << name;
  }
  // The truth database lies beside the .d directory, not in it, and drops the .d from its name.
  EXPECT_TRUE(std::filesystem::exists(dir.path().string() + "/cli.truth.sqlite"));

  EXPECT_EQ(run("--seed 3 " + target, out), 1);
  EXPECT_NE(out.find("--overwrite"), std::string::npos) << out;
  EXPECT_EQ(run("--seed 4 --overwrite " + target, out), 0) << out;
  // Bad options have to be caught before output starts, so no cli.d2 may appear.
  EXPECT_EQ(run("--bins 10 " + target + "2", out), 1);
  EXPECT_NE(out.find("bins"), std::string::npos) << out;
  EXPECT_FALSE(std::filesystem::exists(target + "2"));
  EXPECT_EQ(run("--help", out), 0);
  EXPECT_NE(out.find("usage: qdx-synth"), std::string::npos);
}

}  // namespace
