// Raw access to a calibrator file: its header, the version-2 blob and the version-1 records.

#include "ami_file_support.hpp"

#include <calibrator-ami-reader/calibrator_data_file.hpp>

#include <gtest/gtest.h>

namespace {

using namespace ami_test;
using qarn::io::ami_reader::CCalibratorDataFile;

TEST(CalibratorDataFile, ReadsTheHeaderAndTheVersion1Records) {
  AmiFiles files;
  ami::CalibratorFile f;
  f.formatVersion = 1;
  // The last member overrides the stored text length; nullopt leaves the real one. The explicit
  // count of 8 keeps the zero byte and "here" in the string, where a plain literal would already
  // end at "cut".
  f.records = {{7, -8, "first", std::nullopt}, {1, 2, std::string("cut\0here", 8), std::nullopt}};
  std::string const path = files.write(f);
  CCalibratorDataFile file;
  int count = -1;
  int first = 0, second = 0;
  std::string text;
  // Before Open both calls report failure by returning false, without throwing, and count keeps
  // its -1.
  EXPECT_FALSE(file.GetNumCalibrators(count));
  EXPECT_FALSE(file.ReadCalibrator(first, second, text));
  EXPECT_EQ(count, -1);
  ASSERT_TRUE(file.Open(path));
  EXPECT_EQ(file.GetFormatVersion(), 1);
  EXPECT_TRUE(file.GetNumCalibrators(count));
  EXPECT_EQ(count, 2);
  // Records are read in sequence: each call moves on to the next one, so the second call below
  // gets the text "cut".
  ASSERT_TRUE(file.ReadCalibrator(first, second, text));
  EXPECT_EQ(first, 7);
  EXPECT_EQ(second, -8);
  EXPECT_EQ(text, "first");
  ASSERT_TRUE(file.ReadCalibrator(first, second, text));
  EXPECT_EQ(text, "cut");  // cut at the first zero byte
  EXPECT_TRUE(file.Close());
  EXPECT_FALSE(file.ReadCalibrator(first, second, text));
}

TEST(CalibratorDataFile, RefusesVersion1RecordsWhoseLengthDoesNotFitTheFile) {
  AmiFiles files;
  // Covers a negative length, the smallest 32-bit value (written as a subtraction because its
  // positive part does not fit an int), one more than the 5 bytes of "abcde", and the largest
  // value.
  for (std::int32_t length : {-1, -2147483647 - 1, 6, 0x7FFFFFFF}) {
    SCOPED_TRACE(length);
    ami::CalibratorFile f;
    f.formatVersion = 1;
    f.records = {{1, 2, "abcde", length}};
    std::string const path = files.write(f);
    CCalibratorDataFile file;
    ASSERT_TRUE(file.Open(path));
    int first = 0, second = 0;
    // The marker shows that a refused record does not touch the output text.
    std::string text = "kept";
    try {
      file.ReadCalibrator(first, second, text);
      // ADD_FAILURE records a failure without throwing, so a length that was wrongly accepted is
      // not swallowed by the catch below.
      ADD_FAILURE() << "nothing thrown";
    } catch (std::runtime_error const& e) {
      EXPECT_NE(std::string(e.what()).find("calibrator record text length " + std::to_string(length)), std::string::npos) << e.what();
      EXPECT_EQ(attachedPath(e), path);
    }
    EXPECT_EQ(text, "kept");
  }
  // A record cut inside its three fields.
  std::string const path = files.writeBytes({1, 0, 0, 0, 1, 0, 0, 0, 5, 0, 0, 0, 6});
  CCalibratorDataFile file;
  ASSERT_TRUE(file.Open(path));
  int first = 0, second = 0;
  std::string text;
  // After the 8 header bytes come one complete field (5) and a single byte of the next, so the
  // read must throw instead of filling up the field.
  EXPECT_THROW(file.ReadCalibrator(first, second, text), std::runtime_error);
}

TEST(CalibratorDataFile, AShortHeaderKeepsItsMissingFieldsAtZero) {
  AmiFiles files;
  CCalibratorDataFile file;
  // Six bytes hold the full version 2 but only half of the four-byte count. The partial 9 is
  // dropped and the count reads as 0, while Open still succeeds.
  ASSERT_TRUE(file.Open(files.writeBytes({2, 0, 0, 0, 9, 0})));
  EXPECT_EQ(file.GetFormatVersion(), 2);
  int count = -1;
  EXPECT_TRUE(file.GetNumCalibrators(count));
  EXPECT_EQ(count, 0);
}

TEST(CalibratorDataFile, ReadsTheBlobOrLeavesTheBufferForLength0) {
  AmiFiles files;
  ami::CalibratorFile f = standardFile(1);
  CCalibratorDataFile file;
  ASSERT_TRUE(file.Open(files.write(f)));
  std::vector<unsigned char> blob;
  EXPECT_TRUE(file.ReadCalibrators(blob));
  Bytes const expected = ami::encodeBlob(f);
  EXPECT_EQ(Bytes(blob.begin(), blob.end()), expected);
  f.blobLengthOverride = 0;
  CCalibratorDataFile empty;
  // A second file name keeps the file that is still open above from being overwritten.
  ASSERT_TRUE(empty.Open(files.write(f, "zero.ami")));
  std::vector<unsigned char> unchanged = {1, 2};
  // True does not mean that bytes arrived: with length 0 the buffer keeps its old content, so a
  // reused buffer would still show the previous blob.
  EXPECT_TRUE(empty.ReadCalibrators(unchanged));
  EXPECT_EQ(unchanged, (std::vector<unsigned char>{1, 2}));
}

}  // namespace
