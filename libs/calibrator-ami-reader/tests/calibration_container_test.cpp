// The status container: its record, lookups by polarity, replacement by description category,
// and the small helpers of the statuses.

#include "ami_test_support.hpp"

#include <calibrator-ami-reader/cac_exception.hpp>
#include <calibrator-ami-reader/calibration_container.hpp>
#include <calibrator-ami-reader/status_helpers.hpp>

#include <gtest/gtest.h>

namespace {

using namespace ami_test;
using namespace qarn::io::ami_reader;

ami::CalibrationStati writtenStati() {
  ami::CalibrationStati c;
  ami::CalibrationStatus a = fullStatus();
  a.description = "first";
  a.polarity = 0;
  ami::CalibrationStatus b = fullStatus();
  b.version = {1, 1};
  b.description = "second";
  b.polarity = 1;
  c.stati = {a, b};
  return c;
}

CCalibrationStatus status(std::int32_t polarity, std::int32_t descriptionId, std::string const& description) {
  CCalibrationStatus s;
  s.polarity = static_cast<EPolarity>(polarity);
  s.SetDescription(descriptionId, description);
  return s;
}

std::vector<std::string> descriptions(CCalibrationContainer const& c) {
  std::vector<std::string> out;
  for (auto const& s : c.GetStati()) out.push_back(s.description);
  return out;
}

TEST(CalibrationContainerRecord, ReadsItsStatiInOrder) {
  CCalibrationContainer c;
  EXPECT_EQ(readFrom(ami::encode(writtenStati()), [&](auto& in) { in >> c; }), 0u);
  EXPECT_EQ(descriptions(c), (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(c.GetStati()[1].polarity, ePolarityNegative);
  // An empty container record replaces the list.
  EXPECT_EQ(readFrom(ami::encode(ami::CalibrationStati{}), [&](auto& in) { c.ExtractFromBlob(in); }), 0u);
  EXPECT_TRUE(c.GetStati().empty());
}

TEST(CalibrationContainerRecord, OnlyVersionZeroOneIsRead) {
  ami::CalibrationStati w = writtenStati();
  w.version = {0, 2};
  CCalibrationContainer c;
  EXPECT_EQ(thrownText<UnsupportedVersionError>([&] { readFrom(ami::encode(w), [&](auto& in) { c.ExtractFromBlob(in); }); }),
            "CACException Unsupported VersionNumber 0.2  0");
}

TEST(CalibrationContainerRecord, AFailingStatusLeavesTheOldList) {
  CCalibrationContainer c;
  readFrom(ami::encode(writtenStati()), [&](auto& in) { c.ExtractFromBlob(in); });
  ami::CalibrationStati w = writtenStati();
  w.stati[0].description = "replacement";
  w.stati[1].version = {1, 0};  // refused after its spectrum description
  EXPECT_THROW(readFrom(ami::encode(w), [&](auto& in) { c.ExtractFromBlob(in); }), std::runtime_error);
  EXPECT_EQ(descriptions(c), (std::vector<std::string>{"first", "second"}));
}

TEST(CalibrationContainerRecord, ACountBeyondTheBytesFailsBeforeReading) {
  Bytes bytes = ami::encode(writtenStati());
  bytes[12] = 0xFF;  // the array count, low byte (after tag, version and "CArray")
  bytes[15] = 0x7F;
  CCalibrationContainer c;
  EXPECT_EQ(binaryFailureCode([&] { readFrom(bytes, [&](auto& in) { c.ExtractFromBlob(in); }); }),
            qarn::binaryio::errc::position_out_of_bounds);
}

TEST(CalibrationContainer, LookupTakesTheFirstStatusOfMatchingPolarity) {
  CCalibrationContainer c;
  c.AddCalibrationStati({status(2, 1, "either"), status(1, 6, "negative")});
  CCalibrationStatus found = status(0, 0, "untouched");
  EXPECT_TRUE(c.GetCalibrationStatus(ePolarityNegative, CMSMSInfo::eMSMSTypeDefault, found));
  EXPECT_EQ(found.description, "either");

  CCalibrationContainer negativeOnly;
  negativeOnly.AddCalibrationStatus(status(1, 0, "negative"));
  found = status(0, 0, "untouched");
  EXPECT_FALSE(negativeOnly.GetCalibrationStatus(ePolarityPositive, static_cast<CMSMSInfo::EMSMSType>(7), found));
  EXPECT_EQ(found.description, "untouched");
  EXPECT_TRUE(negativeOnly.GetCalibrationStatus(ePolarityEither, static_cast<CMSMSInfo::EMSMSType>(7), found));
  EXPECT_FALSE(CCalibrationContainer().GetCalibrationStatus(ePolarityEither, CMSMSInfo::eMSMSTypeDefault, found));
}

TEST(CalibrationContainer, AddingReplacesTheStatusOfTheSamePolarityAndCategory) {
  CCalibrationContainer c;
  c.AddCalibrationStati({status(0, 1, "positive 1"), status(1, 6, "negative 6")});
  EXPECT_TRUE(c.AddCalibrationStatus(status(1, 6, "new negative 6")));
  EXPECT_EQ(descriptions(c), (std::vector<std::string>{"positive 1", "new negative 6"}));
  EXPECT_TRUE(c.AddCalibrationStatus(status(1, 3, "negative 3")));
  EXPECT_EQ(descriptions(c), (std::vector<std::string>{"positive 1", "new negative 6", "negative 3"}));
}

TEST(CalibrationContainer, AddingManyReportsWhetherTheCountsAgree) {
  CCalibrationContainer empty;
  EXPECT_TRUE(empty.AddCalibrationStati({}));
  CCalibrationContainer c;
  EXPECT_TRUE(c.AddCalibrationStati({status(0, 1, "a"), status(1, 1, "b")}));
  EXPECT_FALSE(c.AddCalibrationStati({status(0, 2, "c")}));  // replaces "a"; two stored, one given
  // Two of one key collapse into one.
  CCalibrationContainer d;
  EXPECT_FALSE(d.AddCalibrationStati({status(0, 1, "a"), status(0, 2, "b")}));
  EXPECT_EQ(descriptions(d), std::vector<std::string>{"b"});
}

TEST(StatusHelpers, PolarityAndDescriptionComparisons) {
  struct Case {
    int a, b;
    bool polarity;
  };
  for (Case const c : {Case{0, 0, true}, Case{0, 1, false}, Case{1, 0, false}, Case{2, 1, true}, Case{0, 2, true},
                       Case{-1, -1, true}, Case{-1, 0, false}, Case{-1, 2, true}}) {
    EXPECT_EQ(ComparePolarity(static_cast<EPolarity>(c.a), static_cast<EPolarity>(c.b)), c.polarity) << c.a << " " << c.b;
  }
  EXPECT_TRUE(CompareDescriptionID(6, 6));
  EXPECT_FALSE(CompareDescriptionID(6, 1));
  EXPECT_FALSE(CompareDescriptionID(1, 6));
  EXPECT_TRUE(CompareDescriptionID(1, 3));
}

TEST(StatusHelpers, CalibrationModeNames) {
  using Modes = CDAMethodMSRecalibrationParams::ECalibrationModes;
  std::pair<int, char const*> const recalibration[] = {
      {0, "Linear"}, {11, "Linear"}, {1, "Quadratic"}, {10, "Quadratic"}, {2, "HPC Calibration"},
      {3, "SCC Calibration"}, {4, "Single Point Correction"}, {5, "Enhanced Quadratic"}, {6, "Enhanced Cubic"},
      {7, "Enhanced Cubic Correction"}, {8, "Offset Correction"}, {9, "Linear Correction"}, {100, "Lock Mass"},
      {12, "unknown"}, {-1, "unknown"}, {101, "unknown"}, {65535, "unknown"}};
  for (auto const& [code, name] : recalibration) EXPECT_EQ(ExpandCalibrationMode(static_cast<Modes>(code)), name) << code;
  std::pair<unsigned, char const*> const calibrator[] = {{0, "Linear"}, {4, "Linear"}, {1, "Quadratic"},
                                                         {2, "HPC Calibration"}, {5, "Single Point"},
                                                         {25, "SCC Calibration"}, {3, "unknown"}, {100, "unknown"}};
  for (auto const& [code, name] : calibrator) EXPECT_EQ(ExpandCalibrationMode(code), name) << code;
  EXPECT_EQ(CCalibrationStatus().GetCalibrationModeString(), "unknown");
}

TEST(StatusHelpers, SpecialRightAlignedFormatPadsTwiceTheDifference) {
  struct Case {
    char const* text;
    int width;
    char const* expected;
  };
  for (Case const c : {Case{"12", 4, "    12"}, Case{"-5", 2, " -5"}, Case{"abc", 2, "abc"}, Case{"", 3, "      "},
                       Case{"ab", 2, "ab"}, Case{"-5", 3, "   -5"}, Case{"x", -4, "x"}, Case{"", 0, ""}}) {
    EXPECT_EQ(SpecialRightAlignedFormat(c.text, c.width), c.expected) << c.text << " " << c.width;
  }
}

}  // namespace
