#include "log_capture.hpp"

#include <data-format-utilities/data_format.hpp>

#include <qarn/test_support/temp_dir.hpp>

#include <boost/filesystem.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = boost::filesystem;
using data_format_test::capturedLog;
using qarn::io::DataFormat;
using qarn::io::detectDataFormat;
using qarn::io::FormatAndPath;

void touch(const fs::path& p) { qarn::test_support::writeFile(p.string(), "x"); }

/// Lines of the detection logger only.
std::vector<std::string> detectionLines(const std::string& log) {
  std::vector<std::string> lines;
  const std::string logger = "qarn.io.data-format-detection: ";
  std::size_t start = 0;
  while (start < log.size()) {
    std::size_t end = log.find('\n', start);
    if (end == std::string::npos) end = log.size();
    const std::string line = log.substr(start, end - start);
    const std::size_t at = line.find(logger);
    if (at != std::string::npos) {
      const std::size_t level = line.rfind('[', at);
      lines.push_back(line.substr(level, at - level) + line.substr(at + logger.size()));
    }
    start = end + 1;
  }
  return lines;
}

struct Outcome {
  std::optional<FormatAndPath> result;
  std::string error;  ///< empty when none
  std::vector<std::string> log;
};

Outcome detect(const fs::path& dir) {
  Outcome o;
  o.log = detectionLines(capturedLog([&] {
    try {
      o.result = detectDataFormat(dir);
    } catch (const std::runtime_error& e) {
      o.error = e.what();
    }
  }));
  return o;
}

std::string quoted(const fs::path& p) {
  std::ostringstream s;
  s << p;
  return s.str();
}

struct DirectoryCase {
  const char* name;
  /// Prepares `dir` (an empty folder) and returns the path to detect.
  std::function<fs::path(const fs::path& dir)> prepare;
  /// Expected format, or none.
  std::optional<DataFormat::type> format;
  /// Marker file expected as the result's path (relative to the detected directory).
  const char* marker;
  /// Expected error: "missing", "notdir", "multiple" or "".
  std::string error;
};

void PrintTo(const DirectoryCase& c, std::ostream* os) { *os << c.name; }

class FormatDetection : public ::testing::TestWithParam<DirectoryCase> {};

TEST_P(FormatDetection, DirectoriesGiveTheirFormatOrError) {
  const DirectoryCase& c = GetParam();
  qarn::test_support::TempDir tmp("format-detection");
  const fs::path dir = c.prepare(tmp.path());
  const Outcome o = detect(dir);

  ASSERT_FALSE(o.log.empty());
  EXPECT_EQ(o.log.front(), "[DEBUG] Trying to determine the data format and file location");
  if (c.error == "missing") {
    EXPECT_EQ(o.error, "The supplied path " + dir.string() + " does not exist!");
  } else if (c.error == "notdir") {
    EXPECT_EQ(o.error, "The supplied path " + dir.string() + " is not a directory!");
  } else if (c.error == "multiple") {
    EXPECT_EQ(o.error, "Detected multiple analysis formats in " + dir.string());
  } else {
    EXPECT_EQ(o.error, "");
    ASSERT_EQ(o.result.has_value(), c.format.has_value());
    EXPECT_EQ(o.log.at(1), "[TRACE] Testing for data format");
    if (c.format) {
      EXPECT_EQ(o.result->format, *c.format);
      EXPECT_EQ(o.result->path, dir / c.marker);
      EXPECT_EQ(o.log.at(2), std::string("[DEBUG] Discovered ") + DataFormat::toString(*c.format) + " format at " +
                                 quoted(dir / c.marker));
      EXPECT_EQ(o.log.size(), 3u);
    } else {
      EXPECT_EQ(o.log.size(), 2u);
    }
  }
}

fs::path with(const fs::path& dir, std::vector<const char*> files) {
  for (const char* f : files) touch(dir / f);
  return dir;
}

std::vector<DirectoryCase> cases() {
  std::vector<DirectoryCase> all;
  // Each marker alone.
  for (DataFormat::type f : {DataFormat::qdx, DataFormat::tdf, DataFormat::qqq, DataFormat::yep, DataFormat::imaging,
                             DataFormat::mcf, DataFormat::tsf}) {
    const char* marker = DataFormat::markerFile(f);
    all.push_back({DataFormat::toString(f), [marker](const fs::path& d) { return with(d, {marker}); }, f, marker, ""});
  }
  all.push_back({"FrameStoreWithBinaryFile",
                 [](const fs::path& d) { return with(d, {"analysis.tdf", "analysis.tdf_bin", "calibration.sqlite"}); },
                 DataFormat::tdf, "analysis.tdf", ""});
  all.push_back({"Empty", [](const fs::path& d) { return d; }, std::nullopt, "", ""});
  all.push_back({"OtherFilesOnly", [](const fs::path& d) { return with(d, {"analysis.tdf_bin", "Analysis.TDF"}); },
                 std::nullopt, "", ""});
  all.push_back({"DirectoryNamedLikeAMarker",
                 [](const fs::path& d) {
                   fs::create_directory(d / "analysis.tdf");
                   return d;
                 },
                 std::nullopt, "", ""});
  all.push_back({"DirectoryNamedLikeAMarkerBesideAMarker",
                 [](const fs::path& d) {
                   fs::create_directory(d / "analysis.qdx");
                   return with(d, {"analysis.tsf"});
                 },
                 DataFormat::tsf, "analysis.tsf", ""});
  all.push_back({"SymbolicLinkToAFile",
                 [](const fs::path& d) {
                   fs::create_directory(d / "run.d");
                   touch(d / "elsewhere");
                   fs::create_symlink(d / "elsewhere", d / "run.d" / "peaks.sqlite");
                   return d / "run.d";
                 },
                 DataFormat::imaging, "peaks.sqlite", ""});
  all.push_back({"DanglingSymbolicLink",
                 [](const fs::path& d) {
                   fs::create_symlink(d / "gone", d / "analysis.tdf");
                   return d;
                 },
                 std::nullopt, "", ""});
  all.push_back({"SymbolicLinkToTheDirectory",
                 [](const fs::path& d) {
                   fs::create_directory(d / "real.d");
                   touch(d / "real.d" / "analysis.qdx");
                   fs::create_symlink(d / "real.d", d / "link.d");
                   return d / "link.d";
                 },
                 DataFormat::qdx, "analysis.qdx", ""});
  all.push_back({"PathWithQuoteAndAmpersand", [](const fs::path& d) {
                   fs::create_directory(d / "a\"b&c.d");
                   return with(d / "a\"b&c.d", {"analysis.tdf"});
                 },
                 DataFormat::tdf, "analysis.tdf", ""});
  all.push_back({"TwoMarkers", [](const fs::path& d) { return with(d, {"analysis.qdx", "analysis.tdf"}); },
                 std::nullopt, "", "multiple"});
  all.push_back({"MissingPath", [](const fs::path& d) { return d / "absent.d"; }, std::nullopt, "", "missing"});
  all.push_back({"PathBelowAFile",
                 [](const fs::path& d) {
                   touch(d / "file");
                   return d / "file" / "run.d";
                 },
                 std::nullopt, "", "missing"});
  all.push_back({"AFile",
                 [](const fs::path& d) {
                   touch(d / "analysis.tdf");
                   return d / "analysis.tdf";
                 },
                 std::nullopt, "", "notdir"});
  return all;
}

INSTANTIATE_TEST_SUITE_P(Directories, FormatDetection, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FormatDetection, MultipleFormatsFailAfterEveryDiscovery) {
  qarn::test_support::TempDir tmp("format-detection");
  with(tmp.path(), {"analysis.qdx", "analysis.tdf", "storage.mcf"});
  const Outcome o = detect(tmp.path());
  EXPECT_EQ(o.error, "Detected multiple analysis formats in " + tmp.path().string());
  const std::vector<std::string> expected = {
      "[DEBUG] Trying to determine the data format and file location",
      "[TRACE] Testing for data format",
      "[DEBUG] Discovered qdx format at " + quoted(tmp.path() / "analysis.qdx"),
      "[DEBUG] Discovered tdf format at " + quoted(tmp.path() / "analysis.tdf"),
      "[DEBUG] Discovered mcf format at " + quoted(tmp.path() / "storage.mcf"),
  };
  EXPECT_EQ(o.log, expected);
}

TEST(FormatDetection, TextPathAndQuotedLogForm) {
  qarn::test_support::TempDir tmp("format-detection");
  const fs::path dir = tmp.path() / "a\"b&c.d";
  fs::create_directory(dir);
  touch(dir / "analysis.tsf");
  const auto found = detectDataFormat(dir.string());
  ASSERT_TRUE(found);
  EXPECT_EQ(found->format, DataFormat::tsf);
  EXPECT_EQ(found->path, dir / "analysis.tsf");
  // The logger's path form: double quotes, quote and ampersand escaped with an ampersand.
  EXPECT_EQ(quoted(dir / "analysis.tsf"), "\"" + tmp.path().string() + "/a&\"b&&c.d/analysis.tsf\"");
  try {
    detectDataFormat((tmp.path() / "none").string());
    ADD_FAILURE();
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "The supplied path " + (tmp.path() / "none").string() + " does not exist!");
  }
}

TEST(DataFormat, TextFormsAndMarkers) {
  const std::vector<std::pair<const char*, const char*>> expected = {
      {"qdx", "analysis.qdx"}, {"tdf", "analysis.tdf"},    {"qqq", "analysis.qqq"}, {"yep", "analysis.yep"},
      {"imaging", "peaks.sqlite"}, {"mcf", "storage.mcf"}, {"tsf", "analysis.tsf"}};
  for (int v = 0; v < 7; ++v) {
    const auto f = static_cast<DataFormat::type>(v);
    EXPECT_STREQ(DataFormat::toString(f), expected[v].first);
    EXPECT_STREQ(DataFormat::markerFile(f), expected[v].second);
  }
  const FormatAndPath none;
  EXPECT_TRUE(none.path.empty());
}

TEST(DataFormat, FromStringIsTheExactInverseOfTheTextForm) {
  for (int v = 0; v < 7; ++v) {
    const auto f = static_cast<DataFormat::type>(v);
    EXPECT_EQ(DataFormat::fromString(DataFormat::toString(f)), f);
  }
  for (const std::string text : {"TDF", "", " tdf", "tdf ", "d", "analysis.tdf"}) {
    try {
      DataFormat::fromString(text);
      ADD_FAILURE() << "no error for '" << text << "'";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), "Unsupported data format string: " + text);
    }
  }
}

}  // namespace
