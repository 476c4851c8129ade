/*
 * Tests the two guards in front of the XML reader: reading a configuration file with a size cap,
 * and measuring how deeply a text nests its elements. The file tests use a temporary directory and
 * a few special paths and check the outcome as well as the text length. The depth tests find the
 * exact depth by trying two neighbouring limits.
 */
#include "configuration_text.hpp"
#include "temp_dir.hpp"

#include <qarn/sys/configuration_files.hpp>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

namespace qarn::logging::impl {
namespace {

using Outcome = ConfigurationText::Outcome;

std::string repeated(std::string const& part, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += part;
  return text;
}

TEST(ConfigurationFile, ReadsOnlyRegularFilesUpToTheCap) {
  test::TempDir dir;
  std::string const small = dir.file("small.xml");
  test::writeFile(small, "<qarn-logconf/>");
  std::string const atCap = dir.file("at-cap.xml");
  test::writeFile(atCap, "");
  // Setting the length directly avoids building a text of that size. Exactly at the cap is still
  // read, one byte more is refused.
  boost::filesystem::resize_file(atCap, qarn::sys::maxConfigurationFileSize);
  std::string const overCap = dir.file("over-cap.xml");
  test::writeFile(overCap, "");
  boost::filesystem::resize_file(overCap, qarn::sys::maxConfigurationFileSize + 1);
  std::string const fifo = dir.file("fifo.xml");
  // Opening a pipe for reading normally waits for a writer, and there is none here, so a reader
  // that waited would hang the test.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

  struct Case {
    std::string path;
    Outcome outcome;
    // A refused file gives an empty text, not a shortened one.
    std::size_t size;
  } const cases[] = {
      {small, Outcome::read, 15},
      {atCap, Outcome::read, qarn::sys::maxConfigurationFileSize},
      {overCap, Outcome::tooLarge, 0},
      {fifo, Outcome::notRegular, 0},  // refused at once, not waited for
      {dir.path().string(), Outcome::notRegular, 0},
      {"/dev/zero", Outcome::notRegular, 0},
      {dir.file("missing.xml"), Outcome::cannotOpen, 0},
  };
  for (auto const& c : cases) {
    ConfigurationText file = readConfigurationFile(c.path);
    EXPECT_EQ(file.outcome, c.outcome) << c.path;
    EXPECT_EQ(file.text.size(), c.size) << c.path;
  }
  EXPECT_EQ(readConfigurationFile(small).text, "<qarn-logconf/>");
  EXPECT_EQ(refusalText(Outcome::tooLarge), "larger than 16777216 bytes");
  EXPECT_EQ(refusalText(Outcome::notRegular), "not a regular file");
}

TEST(ConfigurationFile, FileThatReportsNoSizeIsStillReadWhole) {
  // Files of /proc report size 0 and still have content; the reading does not trust the size.
  ConfigurationText file = readConfigurationFile("/proc/self/status");
  ASSERT_EQ(file.outcome, Outcome::read);
  EXPECT_NE(file.text.find("Name:"), std::string::npos);
}

TEST(ConfigurationDepth, CountsElementsAndSkipsWhatIsNotAnElement) {
  struct Case {
    std::string xml;
    std::size_t deepest;  // the smallest limit the text does not exceed
  } const cases[] = {
      {"", 0},
      {"<a/>", 1},
      {"<a><b/><c/></a>", 2},
      {"<a><b><c>text</c></b></a>", 3},
      {"<?xml version=\"1.0\"?><a/>", 1},
      {"<!-- <x><y><z> --><a/>", 1},
      {"<a><![CDATA[<x><y><z>]]></a>", 1},
      {"<!DOCTYPE a [ <!ENTITY e \"<x>\"> ]><a/>", 1},
      {"<a x=\"/>\"><b y='>'/></a>", 2},  // quoted '>' and "/>" inside attribute values
      {"<a></a><b><c/></b>", 2},          // siblings do not add up
      {"<qarn-logconf><sink name=\"c\" class=\"qarn.logging.ConsoleSink\"><layout class=\"x\"/></sink>"
       "<root level=\"INFO\"><sink ref=\"c\"/></root></qarn-logconf>",
       3},
      {repeated("<a>", 64) + repeated("</a>", 64), 64},
      {repeated("<a>", 100000), 100000},
  };
  for (auto const& c : cases) {
    // Together the two checks pin the depth: <a><b/><c/></a> stays within a limit of 2 and exceeds
    // a limit of 1. The printed text is cut because the longest case has 300000 characters.
    EXPECT_FALSE(nestsDeeperThan(c.xml, c.deepest)) << c.xml.substr(0, 80);
    // Below 0 the unsigned limit would wrap round to a huge value.
    if (c.deepest > 0) {
      EXPECT_TRUE(nestsDeeperThan(c.xml, c.deepest - 1)) << c.xml.substr(0, 80);
    }
  }
  // Unterminated constructs are left to the XML reader, which refuses them.
  for (std::string const text : {"<a", "<!-- <a><b>", "<a x=\"><b><c>", "<![CDATA[", "<!DOCTYPE [", "<?pi"})
    EXPECT_FALSE(nestsDeeperThan(text, 1)) << text;
}

}  // namespace
}  // namespace qarn::logging::impl
