// Output file names beside the acquisition's data file, and the analysis identifier.
#include <zorvex/output_filenames.hpp>

#include <gtest/gtest.h>

#include <string>

namespace {

using qarn::io::mavo::MsInputInfo;

MsInputInfo infoOf(std::string const& fileName, std::string const& shortName) {
  MsInputInfo info;
  info.fileName = fileName;
  info.analysisName = shortName;
  return info;
}

TEST(OutputFilenames, NameSitsInTheDataFilesDirectoryAndAlwaysCarriesTheExtension) {
  struct Case {
    std::string fileName, shortName, extension, output, directory;
  };
  Case const cases[] = {
      {"/data/run7.d/analysis.tdf", "run7.d", "features", "/data/run7.d/run7.d.features", "/data/run7.d"},
      {"rel/run7.d/analysis.tdf", "run7.d", "mgf", "rel/run7.d/run7.d.mgf", "rel/run7.d"},
      {"C:\\data\\run7.d\\analysis.qdx", "run7.d", "features", "C:\\data\\run7.d/run7.d.features", ""},
      {"/analysis.tdf", "analysis.tdf", "features", "/analysis.tdf.features", "/"},
      // Without a separator the name is relative to the current directory and never the data
      // file itself, which a writer would otherwise replace.
      {"analysis.tdf", "analysis.tdf", "features", "analysis.tdf.features", ""},
      {"", "", "features", ".features", ""},
  };
  for (Case const& c : cases) {
    MsInputInfo const info = infoOf(c.fileName, c.shortName);
    EXPECT_EQ(qarn::zvx::makeOutputFilename(info, c.extension), c.output) << c.fileName;
    EXPECT_EQ(qarn::zvx::makeDataDirectoryName(info), c.directory) << c.fileName;
    EXPECT_NE(qarn::zvx::makeOutputFilename(info, c.extension), c.fileName);
  }
}

}  // namespace
