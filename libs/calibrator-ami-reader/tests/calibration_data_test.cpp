// Calibration-data and quality-check records, and the deviation and coverage derived from them.

#include "ami_test_support.hpp"

#include <calibrator-ami-reader/cac_exception.hpp>
#include <calibrator-ami-reader/calibration_status.hpp>

#include <qarn/binaryio/sequence_io.hpp>
#include <qarn/binaryio/stream_error.hpp>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace ami_test;
using qarn::io::ami_reader::CalibrationQualityCheck;
using Data = qarn::io::ami_reader::CCalibrationStatus::CalibrationData;
using qarn::io::ami_reader::CCalibrationStatus;
namespace errc = qarn::binaryio::errc;

// Each list gets its own values and, in most places, its own length, so two lists swapped by the
// reader or a lost entry fails a comparison. The scalars are binary fractions such as 0.125, which
// survive the trip exactly and may be compared with ==. Both coverage values are set for each
// version, although the reading test expects them back from 1.0 alone.
ami::CalibrationData writtenData(ami::Version v) {
  ami::CalibrationData d;
  d.version = v;
  d.input1 = {1.0, 2.0};
  d.input2 = {3.0};
  d.input3 = {4.0, 5.0, 6.0};
  d.output1 = {7.0};
  d.input4 = {1.5, 2.25};
  d.output2 = {8.0, 9.0};
  d.deviation = 0.125;
  d.coverage1 = 0.5;
  d.coverage2 = 0.25;
  return d;
}

// Reads one record into a fresh Data. When the read throws, the exception passes through before
// left is written, so the caller's value stays as it was.
Data readData(Bytes const& bytes, std::uint64_t* left = nullptr) {
  Data d;
  std::uint64_t const rest = readFrom(bytes, [&](auto& in) { in >> d; });
  if (left) *left = rest;
  return d;
}

TEST(CalibrationDataRecord, EveryVersionReadsItsFields) {
  struct Case {
    ami::Version version;
    bool coverage;
  };
  // The three 0.x versions expect coverage factors of 0.0 although writtenData sets 0.5 and 0.25;
  // only 1.0 returns them.
  for (Case const c : {Case{{0, 1}, false}, Case{{0, 2}, false}, Case{{0, 3}, false}, Case{{1, 0}, true}}) {
    SCOPED_TRACE(std::to_string(c.version.major) + "." + std::to_string(c.version.minor));
    // Starts at a value the read cannot leave by accident, so the 0 checked below must come from
    // readData.
    std::uint64_t left = 99;
    Data const d = readData(ami::encode(writtenData(c.version)), &left);
    EXPECT_EQ(left, 0u);
    EXPECT_EQ(d.input.inputList1, (std::vector<double>{1.0, 2.0}));
    EXPECT_EQ(d.input.inputList2, (std::vector<double>{3.0}));
    EXPECT_EQ(d.input.inputList3, (std::vector<double>{4.0, 5.0, 6.0}));
    EXPECT_EQ(d.output.outputList1, (std::vector<double>{7.0}));
    EXPECT_EQ(d.input.inputList4, (std::vector<float>{1.5f, 2.25f}));  // float64 ones narrowed
    EXPECT_EQ(d.output.outputList2, (std::vector<double>{8.0, 9.0}));
    EXPECT_EQ(d.deviation, 0.125);
    EXPECT_EQ(d.coverageFactor1, c.coverage ? 0.5 : 0.0);
    EXPECT_EQ(d.coverageFactor2, c.coverage ? 0.25 : 0.0);
  }
}

TEST(CalibrationDataRecord, OlderVersionsResetTheCoverageFactors) {
  Data d;
  // Non-zero values are put in first, so the zeros below must be written by the read itself and
  // cannot be left over from the defaults of Data.
  d.coverageFactor1 = 3.0;
  d.coverageFactor2 = 4.0;
  readFrom(ami::encode(writtenData({0, 3})), [&](auto& in) { in >> d; });
  EXPECT_EQ(d.coverageFactor1, 0.0);
  EXPECT_EQ(d.coverageFactor2, 0.0);
}

TEST(CalibrationDataRecord, OtherVersionsAndTagsAreRefused) {
  // 0.4 and 1.1 are the direct successors of the accepted 0.3 and 1.0, so neither the gap between
  // the two lines nor a newer minor version slips through.
  EXPECT_EQ(thrownText<UnsupportedVersionError>([] { readData(ami::encode(writtenData({0, 4}))); }),
            "CACException Unsupported VersionNumber 0.4  0");
  EXPECT_EQ(thrownText<UnsupportedVersionError>([] { readData(ami::encode(writtenData({1, 1}))); }),
            "CACException Unsupported VersionNumber 1.1  0");
  Bytes bytes = ami::encode(writtenData({1, 0}));
  // Byte 3 belongs to the tag. Damage there surfaces as a stream error with a magic-number code,
  // not as the UnsupportedVersionError of the two cases above.
  bytes[3] = 0;
  EXPECT_EQ(binaryFailureCode([&] { readData(bytes); }), errc::unexpected_magic_number);
}

TEST(CalibrationDataRecord, AFailingListKeepsTheEntriesReadBefore) {
  ami::CalibrationStatus w = fullStatus();
  w.version = {1, 1};
  CCalibrationStatus s;
  readFrom(ami::encode(w), [&](auto& in) { s.ExtractFromBlob(in); });
  ASSERT_EQ(s.calibrationData.size(), 2u);
  // Only the last of the two entries becomes unreadable, so the second read into the same s fails
  // part way through the list. The list still holds two entries afterwards: a caught exception
  // does not mean an emptied status.
  w.data.back().version = {2, 0};
  EXPECT_THROW(readFrom(ami::encode(w), [&](auto& in) { s.ExtractFromBlob(in); }), UnsupportedVersionError);
  EXPECT_EQ(s.calibrationData.size(), 2u);
}

TEST(CalibrationData, DeviationAndCoverageFollowOutputListOne) {
  Data d;
  d.deviation = 2.5;
  d.coverageFactor1 = 0.5;
  d.coverageFactor2 = 0.8;
  d.input.inputList1 = {1, 2, 3, 4};
  // With output list 1 empty the stored 2.5 is ignored and -1.0 stands for no deviation.
  EXPECT_EQ(d.GetDeviation(), -1.0);
  // The value fits 100 * 0.5 * 0.8 / 4 = 10, with the 4 being the number of entries in input list
  // 1.
  EXPECT_EQ(d.GetCoverage(), 10.0);
  // One entry here swaps the two results: the deviation becomes available and the coverage turns
  // to -1.0.
  d.output.outputList1 = {1.0};
  EXPECT_EQ(d.GetDeviation(), 2.5);
  EXPECT_EQ(d.GetCoverage(), -1.0);  // coverage only without output list 1
  d.output.outputList1.clear();
  d.input.inputList1.clear();
  // No input entries means dividing by zero: a non-zero numerator gives infinity, and the zero
  // factor below gives NaN. Callers therefore meet non-finite results besides the -1.0 marker.
  EXPECT_TRUE(std::isinf(d.GetCoverage()));
  d.coverageFactor1 = 0.0;
  EXPECT_TRUE(std::isnan(d.GetCoverage()));
}

TEST(CalibrationData, StatusValuesComeFromTheLastEntry) {
  CCalibrationStatus s;
  // A status without entries answers -1.0 to both queries.
  EXPECT_EQ(s.GetDeviation(), -1.0);
  EXPECT_EQ(s.GetCoverage(), -1.0);
  Data first;
  first.output.outputList1 = {1.0};
  first.deviation = 9.0;
  // Copied from first, so the two entries differ in nothing but the deviation, and 4.0 instead of
  // 9.0 can only come from the last one.
  Data last = first;
  last.deviation = 4.0;
  s.calibrationData = {first, last};
  EXPECT_EQ(s.GetDeviation(), 4.0);
}

// Fills both the blob and the text of the calibrator, so one helper serves the binary form of
// version 0.2 and the text form of 0.1. The leftover check in the version 0.1 test repeats these
// lists by hand and has to change together with them.
ami::QualityCheck writtenQuality(ami::Version v) {
  ami::QualityCheck q;
  q.version = v;
  q.calibrator.blob = tofBlob();
  q.calibrator.text = "V3.0CCalibrator 1 1";
  q.list1 = {1.0};
  q.list2 = {2.0, 2.5};
  q.value1 = -3.5;
  q.list3 = {3.0};
  q.list4 = {4.0};
  q.list5 = {5.0};
  q.list6 = {6.0, 6.5};
  return q;
}

TEST(QualityCheckRecord, VersionZeroTwoReadsTheCalibratorAndTheListsInRecordOrder) {
  CalibrationQualityCheck q;
  // Preset to show that the read leaves this member alone, unlike the coverage factors, which
  // older data records reset to zero.
  q.qualityValue2 = 11.0;
  EXPECT_EQ(readFrom(ami::encode(writtenQuality({0, 2})), [&](auto& in) { in >> q; }), 0u);
  ASSERT_TRUE(q.calibrator);
  EXPECT_EQ(q.calibrator->GetStrategyID(), 1);
  EXPECT_EQ(q.qualityList1, std::vector<double>{1.0});
  EXPECT_EQ(q.qualityList2, (std::vector<double>{2.0, 2.5}));
  EXPECT_EQ(q.qualityValue1, -3.5);
  EXPECT_EQ(q.qualityValue2, 11.0);  // not in the record
  EXPECT_EQ(q.qualityList3, std::vector<double>{3.0});
  EXPECT_EQ(q.qualityList4, std::vector<double>{4.0});
  EXPECT_EQ(q.qualityList5, std::vector<double>{5.0});
  EXPECT_EQ(q.qualityList6, (std::vector<double>{6.0, 6.5}));
}

TEST(QualityCheckRecord, TextCalibratorOfVersionZeroOneIsRefusedAfterItsText) {
  Bytes const bytes = ami::encode(writtenQuality({0, 1}));
  CalibrationQualityCheck q;
  std::uint64_t left = 0;
  EXPECT_EQ(thrownText<std::runtime_error>([&] {
              // The stream lives inside the lambda, so its remaining count has to be taken in the
              // inner catch, before unwinding destroys it. The rethrow then lets thrownText see
              // the message.
              qarn::binaryio::IHeapBinary in(bytes.data(), bytes.size());
              try {
                in >> q;
              } catch (...) {
                left = in.remaining();
                throw;
              }
            }),
            "Untested code path.");
  // Tag, version and the text were consumed; the lists remain.
  Bytes rest;
  // Builds the part behind the calibrator again to get its length without a hard-coded number.
  // Only the size is compared, not the content.
  qdxsynth::ami::TaggedWriter w(rest);
  w.f64Array({1.0});
  w.f64Array({2.0, 2.5});
  w.f64(-3.5);
  w.f64Array({3.0});
  w.f64Array({4.0});
  w.f64Array({5.0});
  w.f64Array({6.0, 6.5});
  EXPECT_EQ(left, rest.size());
  EXPECT_EQ(thrownText<UnsupportedVersionError>([] {
              CalibrationQualityCheck other;
              readFrom(ami::encode(writtenQuality({0, 3})), [&](auto& in) { in >> other; });
            }),
            "CACException Unsupported VersionNumber 0.3  0");
}

}  // namespace
