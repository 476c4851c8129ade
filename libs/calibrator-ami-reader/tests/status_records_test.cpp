// Calibration-status records: the fields of every version, where refused versions stop, the
// date-time records, and calibrators that cannot be decoded.

#include "ami_test_support.hpp"

#include <calibrator-ami-reader/cac_exception.hpp>
#include <calibrator-ami-reader/calibration_status.hpp>

#include <qarn/binaryio/stream_error.hpp>
#include <qarn/test_support/log_capture.hpp>

#include <gtest/gtest.h>

namespace {

using namespace ami_test;
using qarn::io::ami_reader::CACException;
using qarn::io::ami_reader::CCalibrationStatus;
using qarn::test_support::capturedLog;
using qarn::test_support::linesOf;
namespace errc = qarn::binaryio::errc;

constexpr char const* kLogger = "qarn.io.amiReader.calibrationStatus";

// Decodes one record into a fresh status. On an exception the half-filled object is lost with the
// local, so tests that inspect a status after a throw, or start from a filled one, call
// `ExtractFromBlob` on their own object instead. `left` receives what `readFrom` returns and may
// be null.
CCalibrationStatus read(Bytes const& bytes, std::uint64_t* left = nullptr) {
  CCalibrationStatus s;
  std::uint64_t const rest = readFrom(bytes, [&](auto& in) { s.ExtractFromBlob(in); });
  if (left) *left = rest;
  return s;
}

TEST(CalibrationStatusRecord, Version13ReadsEveryField) {
  // Starts at a value other than 0, so the check below cannot pass if `left` is never written.
  std::uint64_t left = 99;
  CCalibrationStatus const s = read(ami::encode(fullStatus()), &left);
  EXPECT_EQ(left, 0u);
  EXPECT_EQ(s.descriptionId, 6);
  EXPECT_EQ(s.description, "lock mass");
  EXPECT_EQ(s.spectrumDescription, "spectra 1-20");
  EXPECT_EQ(s.numberList, (std::vector<std::int32_t>{1, 5, 20}));
  // An ASSERT, because the next lines hand both pointers to `tof1C1`; an empty one ends the test
  // here.
  ASSERT_TRUE(s.firstCalibrator && s.secondCalibrator);
  EXPECT_EQ(tof1C1(s.firstCalibrator), tof1C1(cal::deserializeFromQdxBlob(tofBlob(1.0))));
  EXPECT_EQ(tof1C1(s.secondCalibrator), tof1C1(cal::deserializeFromQdxBlob(tofBlob(2.0))));
  // Guards the two comparisons above: if both blobs gave the same value, swapped calibrators would
  // go unnoticed.
  EXPECT_NE(tof1C1(s.firstCalibrator), tof1C1(s.secondCalibrator));
  EXPECT_EQ(s.calibrationMode, 100);
  EXPECT_EQ(s.GetCalibrationModeString(), "Lock Mass");
  EXPECT_EQ(s.calibrationText, "calibrated");
  // Must hold before entry 1 is indexed.
  ASSERT_EQ(s.calibrationData.size(), 2u);
  EXPECT_EQ(s.calibrationData[1].input.inputList1.size(), 4u);
  EXPECT_EQ(s.GetCoverage(), 10.0);  // from the last entry: 100 x 0.5 x 0.8 / 4
  EXPECT_EQ(s.GetDeviation(), -1.0);  // its output list 1 is empty
  EXPECT_EQ(s.polarity, 1);
  EXPECT_EQ(s.msmsType, 2);
  ASSERT_TRUE(s.qualityCheck.calibrator);
  EXPECT_EQ(s.qualityCheck.qualityValue1, 7.5);
  EXPECT_EQ(s.qualityCheck.qualityList3, std::vector<double>{3.0});
  EXPECT_EQ(s.qualityCheck.qualityList6, std::vector<double>{6.0});
  ASSERT_TRUE(s.firstReferenceCalibrator && s.secondReferenceCalibrator);
  EXPECT_EQ(tof1C1(s.secondReferenceCalibrator), tof1C1(cal::deserializeFromQdxBlob(tofBlob(5.0))));
  EXPECT_EQ(s.spectrumId, "spectrum-7");
  EXPECT_EQ(s.chromatogramId, "tic");
}

TEST(CalibrationStatusRecord, ReadableVersionsReadTheirFieldsAndKeepTheOthers) {
  struct Case {
    std::uint16_t minor;
    // Whether this minor version carries the spectrum and chromatogram ids; of the three, only 1.3
    // does.
    bool ids;
  };
  for (Case const c : {Case{1, false}, Case{2, false}, Case{3, true}}) {
    SCOPED_TRACE(c.minor);
    ami::CalibrationStatus w = fullStatus();
    w.version = {1, c.minor};
    CCalibrationStatus s;
    // Marker values that the encoded record does not contain. For 1.1 and 1.2 they must survive,
    // which shows that extraction leaves fields the version lacks untouched instead of clearing
    // them. A reused object therefore still shows the ids of an earlier record.
    s.spectrumId = "kept";
    s.chromatogramId = "kept too";
    std::uint64_t const left = readFrom(ami::encode(w), [&](auto& in) { s.ExtractFromBlob(in); });
    EXPECT_EQ(left, 0u);  // the second date-time record of 1.2 and the ids of 1.3 were consumed
    EXPECT_EQ(s.spectrumId, c.ids ? "spectrum-7" : "kept");
    EXPECT_EQ(s.chromatogramId, c.ids ? "tic" : "kept too");
    EXPECT_EQ(s.description, "lock mass");
    EXPECT_EQ(s.polarity, 1);
  }
}

// These versions are recognised, unlike the refused ones, but extraction ends with a plain runtime
// error partway through. What was read before the throw stays in the object and in the log, and
// both are checked.
TEST(CalibrationStatusRecord, VersionsUpToOneZeroStopAfterTheSpectrumDescription) {
  struct Case {
    std::uint16_t major, minor;
    // Whether the version stores a description and its id: 0.1 and 0.2 do not, 0.3 and 1.0 do.
    bool description;
  };
  for (Case const c : {Case{0, 1, false}, Case{0, 2, false}, Case{0, 3, true}, Case{1, 0, true}}) {
    std::string const v = std::to_string(c.major) + "." + std::to_string(c.minor);
    SCOPED_TRACE(v);
    ami::CalibrationStatus w = fullStatus();
    w.version = {c.major, c.minor};
    // Declared outside the lambdas so that the partly filled status outlives the exception.
    CCalibrationStatus s;
    std::string const log = capturedLog([&] {
      // `thrownText` sits inside the captured call, so the exception is dealt with there and the
      // log lines written before it can still be compared.
      EXPECT_EQ(thrownText<std::runtime_error>([&] { readFrom(ami::encode(w), [&](auto& in) { s.ExtractFromBlob(in); }); }),
                "Untested code path.");
    });
    EXPECT_EQ(s.spectrumDescription, "spectra 1-20");
    EXPECT_EQ(s.numberList.size(), 3u);
    EXPECT_EQ(s.description, c.description ? "lock mass" : "");
    EXPECT_EQ(s.descriptionId, c.description ? 6 : 0);
    EXPECT_FALSE(s.firstCalibrator);
    // For 0.1 this gives "version = 0.1" followed directly by the spectrum description line; for
    // 1.0 the description line stands between them.
    std::string const expected = "version = " + v + "\n" + (c.description ? " description = lock mass\n" : "") +
                                 " spectrum description = spectra 1-20\n";
    EXPECT_EQ(linesOf(log, "DEBUG", kLogger), expected);
  }
}

TEST(CalibrationStatusRecord, DebugLogNamesVersionKeyAndIds) {
  std::string const log = capturedLog([] { read(ami::encode(fullStatus())); });
  // The comparison is for equality, so it also fixes what is not logged: number list, calibrators
  // and calibration mode add no DEBUG line on this channel.
  EXPECT_EQ(linesOf(log, "DEBUG", kLogger),
            "version = 1.3\n description = lock mass\n spectrum description = spectra 1-20\n polarity = 1, msmstype = 2\n"
            " spectrum id = spectrum-7, chromatogram id = tic\n");
}

TEST(CalibrationStatusRecord, OtherVersionsAreRefusedWithTheirNumber) {
  // Neighbours of the accepted numbers: 0.0 lies below 0.1, 0.4 between 0.3 and 1.0, 1.4 just
  // above 1.3, and 2.0 has a new major number.
  for (ami::Version const v : {ami::Version{0, 0}, ami::Version{0, 4}, ami::Version{1, 4}, ami::Version{2, 0}}) {
    ami::CalibrationStatus w = fullStatus();
    w.version = v;
    // For 1.4 the text is "CACException Unsupported VersionNumber 1.4  0", with two spaces before
    // the final 0.
    std::string const expected =
        "CACException Unsupported VersionNumber " + std::to_string(v.major) + "." + std::to_string(v.minor) + "  0";
    EXPECT_EQ(thrownText<UnsupportedVersionError>([&] { read(ami::encode(w)); }), expected);
  }
}

TEST(CalibrationStatusRecord, WrongTagsFailAsMagicNumbers) {
  Bytes bytes = ami::encode(fullStatus());
  bytes[0] ^= 0x10;
  EXPECT_EQ(binaryFailureCode([&] { read(bytes); }), errc::unexpected_magic_number);
  // The date-time record's tags are checked as well.
  ami::CalibrationStatus w = fullStatus();
  w.version = {1, 1};
  Bytes const good = ami::encode(w);
  Bytes const dateTime = ami::encode(w.dateTime);
  // Finds the date-time record by its encoded bytes, so the test does not depend on the length of
  // the fields before it.
  auto const at = std::search(good.begin(), good.end(), dateTime.begin(), dateTime.end());
  ASSERT_NE(at, good.end());
  // The iterator points into `good`, so the damage goes into a copy of equal length, where the
  // same offset applies.
  Bytes bad = good;
  bad[static_cast<std::size_t>(at - good.begin()) + 8] ^= 0x01;  // the inner "CDateTime" tag
  EXPECT_EQ(binaryFailureCode([&] { read(bad); }), errc::unexpected_magic_number);
}

TEST(CalibrationStatusRecord, DateTimeRecordsMustBeVersionOneZero) {
  // Each pass changes just one of the two versions, so both the outer and the inner check must
  // work by themselves.
  for (bool inner : {false, true}) {
    ami::CalibrationStatus w = fullStatus();
    (inner ? w.secondDateTime.innerVersion : w.secondDateTime.outerVersion) = {1, 1};
    EXPECT_EQ(binaryFailureCode([&] { read(ami::encode(w)); }), errc::unexpected_version_number) << inner;
  }
}

TEST(CalibrationStatusRecord, EveryTruncationFailsAsAShortRead) {
  Bytes const bytes = ami::encode(fullStatus());
  // Stops one byte short of the full length, since the complete record is readable. Failures do
  // not end the loop, so every bad length is reported.
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    Bytes const cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
    try {
      read(cut);
      ADD_FAILURE() << "read " << n << " bytes";
    } catch (qarn::binaryio::BinaryFailure const& e) {
      // A cut inside a calibrator blob must also end as a short read, not as a decoding error of
      // the calibrator.
      EXPECT_EQ(e.code().value(), errc::position_out_of_bounds) << n;
    } catch (std::exception const& e) {
      ADD_FAILURE() << n << ": " << e.what();
    }
  }
}

TEST(CalibrationStatusRecord, UndecodableCalibratorIsReportedAndNotReplacedByAnEarlierOne) {
  struct Case {
    char const* record;
    // Spoils one blob and leaves the rest of the record intact, so the message must name exactly
    // that calibrator.
    std::function<void(ami::CalibrationStatus&)> damage;
    std::function<cal::ICalibrationTransformatorPtr(CCalibrationStatus const&)> pointer;
  };
  Case const cases[] = {
      {"CCalibrationStatus (first calibrator)", [](auto& w) { w.first.blob = truncatedBlob(); },
       [](auto const& s) { return s.firstCalibrator; }},
      {"CCalibrationStatus (second calibrator)", [](auto& w) { w.second.blob = truncatedBlob(); },
       [](auto const& s) { return s.secondCalibrator; }},
      {"CalibrationQualityCheck", [](auto& w) { w.quality.calibrator.blob = truncatedBlob(); },
       [](auto const& s) { return s.qualityCheck.calibrator; }},
      {"ReferenceCalibrator", [](auto& w) { w.firstReference.calibrator.blob = truncatedBlob(); },
       [](auto const& s) { return s.firstReferenceCalibrator; }},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.record);
    // A status that holds calibrators from an earlier record.
    CCalibrationStatus s;
    readFrom(ami::encode(fullStatus()), [&](auto& in) { s.ExtractFromBlob(in); });
    // Without a calibrator from the first read, the final check would pass without proving
    // anything.
    ASSERT_TRUE(c.pointer(s));
    ami::CalibrationStatus w = fullStatus();
    c.damage(w);
    std::string const text = thrownText<CACException>([&] { readFrom(ami::encode(w), [&](auto& in) { s.ExtractFromBlob(in); }); });
    // `rfind` with position 0 matches only at the start, so this is a prefix test; the decoder's
    // own reason after the colon is left open.
    EXPECT_EQ(text.rfind(std::string("CACException The binary calibrator of ") + c.record + " cannot be decoded: ", 0), 0u) << text;
    // The old pointer must be gone although extraction threw; otherwise a caller that catches the
    // exception could apply the earlier record's calibrator to this one.
    EXPECT_FALSE(c.pointer(s));
  }
}

// An unknown type or an empty blob is not an error, in contrast to a truncated one: the pointer
// stays empty and reading goes on, as the later quality-check calibrator shows.
TEST(CalibrationStatusRecord, BlobOfAnUnknownTypeGivesNoCalibrator) {
  ami::CalibrationStatus w = fullStatus();
  w.first.blob = unknownTypeBlob();
  w.second.blob = {};
  CCalibrationStatus const s = read(ami::encode(w));
  EXPECT_FALSE(s.firstCalibrator);
  EXPECT_FALSE(s.secondCalibrator);
  EXPECT_TRUE(s.qualityCheck.calibrator);
}

TEST(CalibrationStatus, ClearKeepsPolarityTypeAndQualityCheck) {
  CCalibrationStatus s = read(ami::encode(fullStatus()));
  CCalibrationStatus const copy = s;
  EXPECT_EQ(copy.firstCalibrator, s.firstCalibrator);  // copies share the calibrators
  s.Clear();
  EXPECT_EQ(s.descriptionId, 0);
  EXPECT_EQ(s.description, "");
  EXPECT_EQ(s.spectrumId, "");
  EXPECT_TRUE(s.numberList.empty());
  EXPECT_FALSE(s.firstCalibrator || s.secondCalibrator || s.firstReferenceCalibrator || s.secondReferenceCalibrator);
  // The cleared mode is 65535, not 0, and its text is "unknown".
  EXPECT_EQ(s.calibrationMode, 65535);
  EXPECT_EQ(s.GetCalibrationModeString(), "unknown");
  EXPECT_EQ(s.GetDeviation(), -1.0);
  EXPECT_EQ(s.GetCoverage(), -1.0);
  // Polarity, MS/MS type and quality check survive `Clear`, so a reused object carries them on
  // until another record overwrites them.
  EXPECT_EQ(s.polarity, 1);
  EXPECT_EQ(s.msmsType, 2);
  EXPECT_EQ(s.qualityCheck.qualityValue1, 7.5);
  EXPECT_EQ(copy.description, "lock mass");
}

}  // namespace
