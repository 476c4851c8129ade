// Reading the isotope-pattern file of small molecules: the line rules as a table of synthetic
// files (shared with the fuzz seeds), what a row becomes, halogen-like rows, files that are not
// regular or too large, and the names relative to the working directory.
#include <cluster-deisotoping/isotope_pattern_file.hpp>
#include <cluster-deisotoping/parameters/pattern_parameters.hpp>

#include <deisotoping-testdata/isotope_pattern_files.hpp>
#include <mavo/nodes/processing_event.hpp>
#include <qarn/test_support/temp_dir.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace qarn::algorithm::cluster_deisotoping {
namespace {

using qarn::mavo::ProcessingEvent;
using qarn::test_support::TempDir;

struct Read {
  std::vector<IsotpPattern> all;
  std::vector<IsotpPattern> nonHalogen;
  std::string event;
  std::string info;
};

Read readFile(std::string const& path, float halogenDelta = 0.05f) {
  PatternParameters p;
  p.isotopePatternsFile = path;
  p.halogenDelta = halogenDelta;
  Read r;
  try {
    readPatterns(p, r.all, r.nonHalogen);
  } catch (ProcessingEvent const& e) {
    r.event = e.getName();
    r.info = e.getInfo();
  }
  return r;
}

Read readText(std::string const& text, float halogenDelta = 0.05f) {
  TempDir dir("qarn-patterns");
  std::string const path = dir.file("patterns.txt");
  testdata::writeTextFile(path, text);
  return readFile(path, halogenDelta);
}

TEST(IsotopePatternFile, EveryRuleOfTheFormat) {
  for (testdata::PatternFileCase const& c : testdata::patternFileCases()) {
    Read const r = readText(c.text);
    EXPECT_EQ(r.event, c.event) << c.name << " (" << r.info << ")";
    if (c.event.empty()) {
      EXPECT_EQ(r.all.size(), c.patterns) << c.name;
    } else {
      // A failure anywhere abandons the whole file, and its detail names the file and the line.
      EXPECT_TRUE(r.all.empty()) << c.name;
      EXPECT_NE(r.info.find(c.text.empty() ? "patterns.txt: " : "patterns.txt: line "), std::string::npos)
          << c.name << ": " << r.info;
    }
  }
}

TEST(IsotopePatternFile, ARowBecomesANormalisedPatternOfItsPeaksWithItsLineNumber) {
  Read const r = readText("300 301 302 0 0 0 3 4 0 9 9 9\n100.0 101.0 0 0 0 0 1.0 0.1 7 7 7 7\n");
  ASSERT_EQ(r.event, "");
  ASSERT_EQ(r.all.size(), 2u);
  // Sorted by the first mass; the row index stays the line of the file.
  IsotpPattern const& first = r.all[0];
  EXPECT_EQ(first.rowIndex, 1u);
  EXPECT_EQ(first.masses, (std::vector<double>{100.0, 101.0}));
  ASSERT_EQ(first.intensities.size(), 2u);
  float const norm = static_cast<float>(std::sqrt(1.01));
  EXPECT_FLOAT_EQ(first.intensities[0], 1.0f / norm);
  EXPECT_FLOAT_EQ(first.intensities[1], 0.1f / norm);
  IsotpPattern const& second = r.all[1];
  EXPECT_EQ(second.rowIndex, 0u);
  EXPECT_EQ(second.masses, (std::vector<double>{300.0, 301.0, 302.0}));
  // The third intensity is the 0 of column 9; the 9s after it are not read.
  EXPECT_EQ(second.intensities, (std::vector<float>{0.6f, 0.8f, 0.0f}));
}

TEST(IsotopePatternFile, HalogenLikeRowsStayOutOfTheSecondListByTheRawIntensities) {
  std::string const text =
      "200 201 202 0 0 0 100 20 60 0 0 0\n"   // 60 - 20 > 5: halogen-like
      "100 101 102 0 0 0 100 80 60 0 0 0\n"   // falling: not
      "150 151 152 0 0 0 100 56 60 0 0 0\n";  // dips by 4: not at 0.05, halogen-like at 0.03
  Read const atDefault = readText(text);
  ASSERT_EQ(atDefault.event, "");
  EXPECT_EQ(atDefault.all.size(), 3u);
  std::vector<double> keys;
  for (IsotpPattern const& p : atDefault.nonHalogen) keys.push_back(p.masses.front());
  EXPECT_EQ(keys, (std::vector<double>{100.0, 150.0}));
  Read const stricter = readText(text, 0.03f);
  ASSERT_EQ(stricter.nonHalogen.size(), 1u);
  EXPECT_EQ(stricter.nonHalogen[0].masses.front(), 100.0);
}

TEST(IsotopePatternFile, ReadsTheSameWhateverTheLocale) {
  // Number reading does not follow the process's locale (a decimal comma would cut every value).
  char const* const previous = std::setlocale(LC_NUMERIC, nullptr);
  std::string const saved = previous ? previous : "C";
  if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "no locale with a decimal comma";
  Read const r = readText("100.5 101.5 0 0 0 0 1.5 0.5 0 0 0 0\n");
  std::setlocale(LC_NUMERIC, saved.c_str());
  ASSERT_EQ(r.event, "");
  ASSERT_EQ(r.all.size(), 1u);
  EXPECT_EQ(r.all[0].masses, (std::vector<double>{100.5, 101.5}));
}

TEST(IsotopePatternFile, WhatIsNotARegularFileOfBoundedSizeFailsAsAMissingFile) {
  TempDir dir("qarn-patterns");
  std::string const fifo = dir.file("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string const large = dir.file("large.txt");
  testdata::writeTextFile(large, "");
  ASSERT_EQ(::truncate(large.c_str(), static_cast<off_t>(isotope_pattern_file::kMaxFileSize + 1)), 0);
  std::string const atCap = dir.file("at-cap.txt");
  testdata::writeTextFile(atCap, "");
  ASSERT_EQ(::truncate(atCap.c_str(), static_cast<off_t>(isotope_pattern_file::kMaxFileSize)), 0);
  struct Case {
    std::string name;
    std::string event;
  } const cases[] = {
      {dir.file("missing.txt"), "IsotopePatternFileNotFound"},
      {fifo, "IsotopePatternFileNotFound"},  // would block without a writer
      {"/dev/zero", "IsotopePatternFileNotFound"},  // would flood
      {dir.path().string(), "IsotopePatternFileNotFound"},
      {large, "IsotopePatternFileNotFound"},
      {"", "IsotopePatternFileNotFound"},
      // A file of the largest size is read (its zero bytes form one overlong line).
      {atCap, "readcsvBufferTooSmall"},
  };
  for (Case const& c : cases) {
    Read const r = readFile(c.name);
    EXPECT_EQ(r.event, c.event) << c.name;
    if (c.name == large) {
      // Still the missing file's event, with the reason in its detail.
      EXPECT_EQ(r.info, large + ": 33554433 bytes, above the cap of 33554432 bytes (32 MiB) of an isotope-pattern file");
    } else if (c.event == "IsotopePatternFileNotFound") {
      EXPECT_EQ(r.info, c.name);
    }
  }
}

TEST(IsotopePatternFile, ARelativeNameIsTakenFromTheWorkingDirectory) {
  TempDir dir("qarn-patterns");
  testdata::writeTextFile(dir.file("isotopePatterns3.txt"), "100 101 0 0 0 0 1 1 0 0 0 0\n");
  std::string const previous = boost::filesystem::current_path().string();
  ASSERT_EQ(::chdir(dir.path().c_str()), 0);
  Read const here = readFile("isotopePatterns3.txt");  // the default name
  ASSERT_EQ(::chdir(previous.c_str()), 0);
  EXPECT_EQ(here.event, "");
  EXPECT_EQ(here.all.size(), 1u);
  Read const elsewhere = readFile("isotopePatterns3.txt");
  EXPECT_EQ(elsewhere.event, "IsotopePatternFileNotFound");
  EXPECT_EQ(elsewhere.info, "isotopePatterns3.txt");
}

TEST(IsotopePatternFile, ReadCsvAndThePatternSizeRuleOnTheirOwn) {
  std::istringstream in("1 2 3\n4 5 6");
  std::vector<std::vector<double>> rows{{0.0, 0.0, 0.0}};
  readcsv(in, rows, 3);  // appends
  EXPECT_EQ(rows, (std::vector<std::vector<double>>{{0, 0, 0}, {1, 2, 3}, {4, 5, 6}}));
  std::istringstream two("1 2 3\n4 5\n");
  try {
    readcsv(two, rows, 3);
    ADD_FAILURE() << "no event";
  } catch (ProcessingEvent const& e) {
    EXPECT_EQ(e.getName(), "readcsvWrongRowSize");
    EXPECT_EQ(e.getInfo(), "line 2");
  }
  struct Case {
    std::vector<double> row;
    std::int32_t count;
    std::int32_t size;  // -1: a gap
  } const cases[] = {
      {{1, 2, 3, 0, 0, 0}, 6, 3}, {{1, 2, 3, 4, 5, 6}, 6, 6}, {{0, 0, 0}, 3, 0},  {{1, 2, 0, 4}, 2, 2},
      {{1, 2}, 0, 0},             {{1, 2}, -3, -3},           {{1, 0, 2}, 3, -1}, {{0, 1}, 2, -1},
  };
  for (Case const& c : cases) {
    if (c.size >= 0 || c.count < 0) {
      EXPECT_EQ(getPatternSize(c.row, c.count), c.size) << c.count;
    } else {
      EXPECT_THROW(getPatternSize(c.row, c.count), ProcessingEvent) << c.count;
    }
  }
}

}  // namespace
}  // namespace qarn::algorithm::cluster_deisotoping
