// The reference-calibrator set: its record of every version, the clean-up after reading, the
// lookup by polarity and the unsupported key comparison.

#include "ami_file_support.hpp"

#include <calibrator-ami-reader/reference_calibrators.hpp>

#include <qarn/test_support/log_capture.hpp>

#include <gtest/gtest.h>

#include <typeinfo>

namespace {

using namespace ami_test;
using namespace qarn::io::ami_reader;

ami::ReferenceCalibrators setOf(ami::Version v, std::vector<ami::ReferenceCalibratorEntry> entries) {
  ami::ReferenceCalibrators r;
  r.version = v;
  r.entries = std::move(entries);
  r.stati.stati = {fullStatus()};
  return r;
}

/// A temperature-compensated second-generation reference blob with the given temperatures.
Bytes tof2CompensatedReference(std::vector<double> const& temperatures) {
  qdxsynth::TofBlobConstants k = tofConstants();
  k.generation = 2;
  k.c2 = 0.0;
  k.temperature = qdxsynth::TemperatureCompensation{temperatures, std::vector<double>(temperatures.size(), 20.0), 3};
  return qdxsynth::tofReferenceBlob(k, {0, 1, 0, 0});
}

TEST(ReferenceCalibratorsRecord, ReadsEntriesCleansThemUpAndReadsTheContainer) {
  for (ami::Version v : {ami::Version{0, 2}, ami::Version{0, 3}}) {
    SCOPED_TRACE(v.minor);
    ami::ReferenceCalibratorEntry unknown = referenceEntry(1, unknownTypeBlob());  // no calibrator: removed
    ami::ReferenceCalibratorEntry either = referenceEntry(2, tofReference(4.4e5, 0));  // "either": removed
    ami::ReferenceCalibratorEntry later = referenceEntry(1, tofReference(4.5e5, 1));
    later.msmsType = 3;
    auto const r = setOf(v, {referenceEntry(0, tofReference(4.2e5, 0)), unknown, either, later});
    // Version 0.2 sets hold 0.3 entries here: the entry version is its own.
    CReferenceCalibrators set;
    std::string const log = qarn::test_support::capturedLog([&] { EXPECT_EQ(readFrom(ami::encode(r), [&](auto& in) { set.ExtractFromBlob(in); }), 0u); });
    ASSERT_EQ(set.GetEntries().size(), 2u);
    EXPECT_EQ(set.GetEntries()[0].polarity, ePolarityPositive);
    EXPECT_EQ(set.GetEntries()[1].msmsType, 3);
    EXPECT_EQ(set.GetCalibrationContainer().GetStati().size(), 1u);
    std::string const lines = qarn::test_support::linesOf(log, "DEBUG", "qarn.io.amiReader.referenceCalibrators");
    EXPECT_NE(lines.find("read 4 reference calibrators."), std::string::npos) << lines;
    EXPECT_NE(lines.find("after cleanup: 2 reference calibrators."), std::string::npos) << lines;
  }
}

TEST(ReferenceCalibratorsRecord, Version01ReadsNoContainer) {
  ami::ReferenceCalibrators r = setOf({0, 1}, {referenceEntry(0, tofReference(4.2e5, 0)), referenceEntry(1, tofReference(4.3e5, 1))});
  Bytes bytes = ami::encode(r);
  bytes.push_back(0xAB);  // the next record's byte stays unread
  CReferenceCalibrators set;
  set.GetCalibrationContainer().AddCalibrationStatus(CCalibrationStatus());
  EXPECT_EQ(readFrom(bytes, [&](auto& in) { set.ExtractFromBlob(in); }), 1u);
  EXPECT_EQ(set.GetEntries().size(), 2u);
  EXPECT_EQ(set.GetCalibrationContainer().GetStati().size(), 1u);  // kept
}

TEST(ReferenceCalibratorsRecord, RefusesVersionsTextEntriesAndProblematicCalibrators) {
  ami::ReferenceCalibratorEntry text = referenceEntry(0, {});
  text.version = {0, 1};
  text.text = "V3.0CCalibrator";
  ami::ReferenceCalibratorEntry bytes = referenceEntry(0, {});
  bytes.version = {0, 2};
  bytes.bytes = tofReference(4.2e5, 0);
  ami::ReferenceCalibratorEntry entry04 = referenceEntry(0, tofReference(4.2e5, 0));
  entry04.version = {0, 4};
  struct Case {
    std::string name;
    ami::ReferenceCalibrators set;
    std::string text;
  };
  Case const cases[] = {
      {"set 0.4", setOf({0, 4}, {}), "CACException Unsupported VersionNumber 0.4  0"},
      {"entry 0.4", setOf({0, 3}, {entry04}), "CACException Unsupported VersionNumber 0.4  0"},
      {"text entry", setOf({0, 3}, {referenceEntry(1, tofReference(4.2e5, 1)), text}), "Untested code path."},
      {"bytes entry", setOf({0, 3}, {bytes}), "Untested code path."},
      {"single-temperature TOF2 in 0.2", setOf({0, 2}, {referenceEntry(0, tof2CompensatedReference({25.0}))}),
       "CReferenceCalibrators::ExtractFromBlob: this AMI contains problematic information."},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    CReferenceCalibrators set;
    set.AddCalibrator(ePolarityNegative, CMSMSInfo::eMSMSTypeDefault, tof1(4e5));
    EXPECT_EQ(thrownText<std::runtime_error>([&] { readFrom(ami::encode(c.set), [&](auto& in) { set.ExtractFromBlob(in); }); }), c.text);
    if (c.name == "text entry") {
      EXPECT_EQ(set.GetEntries().size(), 1u);  // the list was not replaced
    }
  }
  // From 0.3 on the single temperature is accepted, and two temperatures are always.
  for (auto const& [v, temperatures] : {std::pair{ami::Version{0, 3}, std::vector<double>{25.0}},
                                        std::pair{ami::Version{0, 2}, std::vector<double>{25.0, 30.0}}}) {
    CReferenceCalibrators set;
    readFrom(ami::encode(setOf(v, {referenceEntry(0, tof2CompensatedReference(temperatures))})), [&](auto& in) { set.ExtractFromBlob(in); });
    ASSERT_EQ(set.GetEntries().size(), 1u);
    EXPECT_EQ(set.GetEntries()[0].calibrator->GetStrategyID(), 13);
  }
}

TEST(ReferenceCalibratorsRecord, AnEntryCountBeyondTheBytesIsRefusedBeforeAnyEntryIsMade) {
  ami::ReferenceCalibrators r = setOf({0, 3}, {referenceEntry(0, tofReference(4.2e5, 0))});
  r.countOverride = 0xFFFFFFFFu;
  CReferenceCalibrators set;
  EXPECT_EQ(binaryFailureCode([&] { readFrom(ami::encode(r), [&](auto& in) { set.ExtractFromBlob(in); }); }),
            qarn::binaryio::errc::position_out_of_bounds);
}

TEST(ReferenceCalibrators, RetrievesTheFirstEntryMatchingThePolarity) {
  CReferenceCalibrators set;
  ICalibrationTransformatorPtr dummy;
  ICalibrationTransformatorPtr* found = &dummy;  // set to null by the lookup
  EXPECT_FALSE(set.RetrieveCalibrator(ePolarityPositive, CMSMSInfo::eMSMSTypeDefault, &found));
  EXPECT_EQ(found, nullptr);
  EXPECT_TRUE(set.IsEmpty());
  ICalibrationTransformatorPtr const a = tof1(4.1e5), b = tof1(4.2e5), c = tof1(4.3e5);
  set.AddCalibrator(ePolarityPositive, CMSMSInfo::eMSMSTypeDefault, a);
  set.AddCalibrator(ePolarityNegative, static_cast<CMSMSInfo::EMSMSType>(1), b);
  set.AddCalibrator(CReferenceCalibrator(ePolarityNegative, static_cast<CMSMSInfo::EMSMSType>(2), c));
  struct Case {
    EPolarity asked;
    int type;
    ICalibrationTransformatorPtr expected;
  };
  for (Case const& k : {Case{ePolarityPositive, 0, a}, Case{ePolarityNegative, 2, b}, Case{ePolarityEither, 1, a}}) {
    ASSERT_TRUE(set.RetrieveCalibrator(k.asked, static_cast<CMSMSInfo::EMSMSType>(k.type), &found));
    EXPECT_EQ(*found, k.expected) << k.asked;
  }
  // An added "either" entry stays and matches every polarity.
  CReferenceCalibrators either;
  either.AddCalibrator(ePolarityEither, CMSMSInfo::eMSMSTypeDefault, c);
  ASSERT_TRUE(either.RetrieveCalibrator(ePolarityNegative, CMSMSInfo::eMSMSTypeDefault, &found));
  EXPECT_EQ(*found, c);
}

TEST(ReferenceCalibrators, KeysAreNeverCompared) {
  std::string const keys = "for trap analyses scan modi have to be considered.";
  CReferenceCalibrators empty;
  CReferenceCalibrator const entry(ePolarityPositive, CMSMSInfo::eMSMSTypeDefault, tof1(4e5));
  EXPECT_FALSE(empty.ChangeCalibrator(entry));
  EXPECT_FALSE(empty.AdaptCalibrator(entry));
  CReferenceCalibrators one;
  one.AddCalibrator(entry);
  EXPECT_EQ(thrownText<std::runtime_error>([&] { one.ChangeCalibrator(entry); }), keys);
  CReferenceCalibrators two;
  two.AddCalibrator(entry);
  two.AddCalibrator(entry);
  CReferenceCalibrators target;
  EXPECT_TRUE(target.AdaptCalibrators(CReferenceCalibrators()));
  EXPECT_EQ(thrownText<std::runtime_error>([&] { target.AdaptCalibrators(two); }), keys);
  EXPECT_EQ(target.GetEntries().size(), 1u);  // the first was appended
  CReferenceCalibrators fresh;
  EXPECT_TRUE(fresh.ChangeCalibrators(one));
  EXPECT_EQ(fresh.GetEntries().size(), 1u);
  struct Other : IReferenceCalibrators {
    void AddCalibrator(EPolarity const&, CMSMSInfo::EMSMSType const&, ICalibrationTransformatorPtr const&) override {}
    bool RetrieveCalibrator(EPolarity, CMSMSInfo::EMSMSType, ICalibrationTransformatorPtr**) override { return false; }
    bool ChangeCalibrators(IReferenceCalibrators const&) override { return false; }
    bool AdaptCalibrators(IReferenceCalibrators const&) override { return false; }
    bool GetEnableAssert() const override { return true; }
    void SetEnableAssert(bool) override {}
    void ExtractFromBlob(qarn::binaryio::IBinaryBase&) override {}
    bool IsEmpty() const override { return true; }
    CCalibrationContainer& GetCalibrationContainer() override { return container; }
    CCalibrationContainer const& GetCalibrationContainer() const override { return container; }
    CCalibrationContainer container;
  };
  EXPECT_THROW(fresh.ChangeCalibrators(Other()), std::bad_cast);
}

}  // namespace
