/*
 * Prepares input for runs on generated acquisitions: options for the two synthesizers, a finished
 * store, and a configuration made from an example. The seed is fixed at 7, so a test gets the same
 * request each time. writeConfig passes the bundled example to writeConfigFrom, which does the
 * copying.
 */
#include "example_run.hpp"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <fstream>
#include <sstream>

namespace zvx_test {

tdfsynth::Options recalibratingStore(std::uint32_t frames) {
  tdfsynth::Options options;
  options.seed = 7;
  options.frames = frames;
  options.features = 40;
  options.calibrationSegment = true;
  options.calibrationFrames = 6;
  options.calibrantIntensity = 4000.0;
  options.temperatureDrift = 0.0;
  options.mzShiftPpm = 20.0;
  return options;
}

qdxsynth::Options recalibratingAcquisition(std::uint32_t spectra) {
  qdxsynth::Options options;
  options.seed = 7;
  options.threads = 1;
  options.spectra = spectra;
  options.calibrants = qdxsynth::CalibrantMode::Segment;
  options.calibrationSpectra = 6;
  options.mzShiftPpm = 20.0;
  return options;
}

tdfsynth::GenerationResult generateRun(TempDir const& dir, std::string const& name) {
  tdfsynth::Options options;
  options.seed = 7;
  options.frames = 60;
  options.features = 40;
  return tdfsynth::generate(options, dir.path().string() + "/" + name + ".d");
}

std::string writeConfig(TempDir const& dir, std::string const& analysisDirectory, std::string const& extraLines) {
  return writeConfigFrom(ZVX_EXAMPLE_CONFIG, dir, analysisDirectory, extraLines);
}

std::string writeConfigFrom(std::string const& example, TempDir const& dir, std::string const& analysisDirectory,
                            std::string const& extraLines) {
  std::ifstream in(example);
  std::ostringstream out;
  std::string line;
  bool replaced = false;
  while (std::getline(in, line)) {
    // Only a line that starts with the key is replaced; a longer key ending in it stays as it is.
    if (line.rfind("analysisDirectory=", 0) == 0) {
      line = "analysisDirectory=" + analysisDirectory;
      replaced = true;
    }
    out << line << "\n";
  }
  // EXPECT, since ASSERT cannot be used in a function that returns a value. An example that cannot
  // be opened also ends up here, as no line is read.
  EXPECT_TRUE(replaced) << "no analysisDirectory line in " << example;
  out << extraLines;
  std::string const path = dir.file("run.config");
  writeFile(path, out.str());
  return path;
}

std::set<std::string> filesIn(std::string const& directory) {
  std::set<std::string> names;
  for (auto const& entry : boost::filesystem::directory_iterator(directory)) names.insert(entry.path().filename().string());
  return names;
}

}  // namespace zvx_test
