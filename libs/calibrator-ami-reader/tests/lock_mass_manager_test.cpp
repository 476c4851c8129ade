// The lock-mass calibration manager and its entries of every version, and the calibrator-manager
// records older organizers carry.

#include "ami_file_support.hpp"

#include <calibrator-ami-reader/lock_mass_calibration_mgr.hpp>
#include <calibrator-ami-reader/multi_calibrator_manager.hpp>
#include <calibrator-ami-reader/single_calibrator_manager.hpp>

#include <qarn/binaryio/stream_error.hpp>
#include <qarn/test_support/log_capture.hpp>

#include <gtest/gtest.h>

namespace {

using namespace ami_test;
using namespace qarn::io::ami_reader;
using qarn::test_support::capturedLog;
using qarn::test_support::linesOf;
namespace errc = qarn::binaryio::errc;

constexpr char const* kLogger = "qarn.io.amiReader.lockMassCalibrationMgr";

CLockMassCalibrationMgr readManager(ami::LockMassManager const& m, std::uint64_t* left = nullptr) {
  CLockMassCalibrationMgr manager;
  std::uint64_t const rest = readFrom(ami::encode(m), [&](auto& in) { manager.ExtractFromBlob(in); });
  if (left) *left = rest;
  return manager;
}

TEST(LockMassEntryRecord, EveryVersionReadsItsCalibratorAndDropsItsStatus) {
  struct Case {
    ami::Version version;
    bool calibrator;
    std::uint32_t statusPresent;
  };
  Case const cases[] = {{{1, 0}, false, 1}, {{1, 1}, true, 1}, {{1, 1}, false, 0}, {{1, 2}, true, 1},
                        {{1, 2}, true, 0},  {{1, 3}, true, 0}, {{1, 3}, false, 0}};
  for (Case const& c : cases) {
    SCOPED_TRACE(std::to_string(c.version.minor) + (c.calibrator ? " with" : " without") + " calibrator, status " +
                 std::to_string(c.statusPresent));
    ami::LockMassEntry e = lockMassEntry(c.calibrator ? tofBlob(3.0) : Bytes{}, c.version);
    e.statusPresent = c.statusPresent;
    e.status = fullStatus();
    CLockMassCalibrationMgr::CCalibrationData entry;
    entry.calibrator = tof1(1e5);  // kept when the entry holds none
    EXPECT_EQ(readFrom(ami::encode(e), [&](auto& in) { entry.ExtractFromBlob(in); }), 0u);
    if (c.calibrator) {
      EXPECT_EQ(tof1C1(entry.calibrator), tof1C1(cal::deserializeFromQdxBlob(tofBlob(3.0))));
    } else {
      EXPECT_EQ(tof1C1(entry.calibrator), tof1C1(tof1(1e5)));
    }
  }
}

TEST(LockMassEntryRecord, RefusesTextCalibratorsOtherVersionsAndBadBlobs) {
  ami::LockMassEntry text = lockMassEntry(tofBlob(), {1, 0});
  text.calibrator.text = "V3.0CCalibrator";
  ami::LockMassEntry v14 = lockMassEntry(tofBlob(), {1, 4});
  ami::LockMassEntry badBinary = lockMassEntry(truncatedBlob(), {1, 3});
  struct Case {
    std::string name;
    ami::LockMassEntry entry;
    std::string text;  ///< its start
  };
  Case const cases[] = {{"text", text, "Untested code path."},
                        {"1.4", v14, "CACException Unsupported VersionNumber 1.4  0"},
                        {"undecodable", badBinary,
                         "CACException The binary calibrator of CLockMassCalibrationMgr::CCalibrationData cannot be decoded"}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    CLockMassCalibrationMgr::CCalibrationData entry;
    std::string const t = thrownText<std::runtime_error>([&] { readFrom(ami::encode(c.entry), [&](auto& in) { entry.ExtractFromBlob(in); }); });
    EXPECT_EQ(t.rfind(c.text, 0), 0u) << t;
  }
  // A 1.1 entry hands its blob to the legacy decoder, whose failure passes unchanged.
  CLockMassCalibrationMgr::CCalibrationData entry;
  EXPECT_THROW(readFrom(ami::encode(lockMassEntry(truncatedBlob(), {1, 1})), [&](auto& in) { entry.ExtractFromBlob(in); }),
               std::exception);
}

TEST(LockMassManagerRecord, ReadsParametersEntriesAndForVersion11TheContainer) {
  ami::LockMassManager m;
  m.params = ami::LockMassRecalibrationParams{};
  m.params->list.masses = {{"a", 622.0290, 1, "b"}};
  m.entries = {lockMassEntry(tofBlob(1.0)), lockMassEntry({}), lockMassEntry(tofBlob(2.0), {1, 2})};
  m.stati.stati = {fullStatus()};
  for (ami::Version v : {ami::Version{1, 0}, ami::Version{1, 1}}) {
    SCOPED_TRACE(v.minor);
    m.version = v;
    std::uint64_t left = 99;
    CLockMassCalibrationMgr manager;
    std::string const log = capturedLog([&] { left = readFrom(ami::encode(m), [&](auto& in) { manager.ExtractFromBlob(in); }); });
    EXPECT_EQ(left, 0u);
    EXPECT_EQ(linesOf(log, "DEBUG", kLogger), " version = 1." + std::to_string(v.minor) + "\n read 3 lock-mass calibrators.\n");
    EXPECT_TRUE(manager.HasLockMassCalibrators());
    ASSERT_TRUE(manager.GetRecalibrationParams());
    EXPECT_TRUE(manager.GetRecalibrationParams()->IsMassInLockMassRange(622.5));
    EXPECT_TRUE(manager.GetCalibrationPtr(0));
    EXPECT_FALSE(manager.GetCalibrationPtr(1));
    EXPECT_EQ(manager.GetCalibrationContainer().GetStati().size(), v.minor == 1 ? 1u : 0u);
    EXPECT_EQ(thrownText<std::out_of_range>([&] { manager.GetCalibrationPtr(3); }), "Spectrum number out of range.");
  }
}

TEST(LockMassManagerRecord, EmptyListsKeepEarlierParametersAndResetsWork) {
  ami::LockMassManager withParams;
  withParams.params = ami::LockMassRecalibrationParams{};
  withParams.entries = {lockMassEntry(tofBlob())};
  CLockMassCalibrationMgr manager;
  readFrom(ami::encode(withParams), [&](auto& in) { manager.ExtractFromBlob(in); });
  auto const params = manager.GetRecalibrationParams();
  std::string const log = capturedLog([&] { readFrom(ami::encode(ami::LockMassManager{}), [&](auto& in) { manager.ExtractFromBlob(in); }); });
  EXPECT_NE(linesOf(log, "DEBUG", kLogger).find(" read 0 lock-mass calibrators."), std::string::npos);
  EXPECT_FALSE(manager.HasLockMassCalibrators());
  EXPECT_EQ(manager.GetRecalibrationParams(), params);  // no parameters in the record: kept

  readFrom(ami::encode(withParams), [&](auto& in) { manager.ExtractFromBlob(in); });
  manager.ResetCalibrators();
  ASSERT_TRUE(manager.HasLockMassCalibrators());
  EXPECT_FALSE(manager.GetCalibrationPtr(0));
  CDAMethodMSLockMassRecalibrationParams other;
  other.value1 = 0.5;
  manager.ResetCalibrators(other);
  EXPECT_EQ(manager.GetRecalibrationParams()->value1, 0.5);
  manager.ClearCalibration();
  EXPECT_FALSE(manager.HasLockMassCalibrators());
  EXPECT_FALSE(manager.GetRecalibrationParams());
}

TEST(LockMassManagerRecord, RefusesOtherVersionsAfterLoggingThem) {
  ami::LockMassManager m;
  m.version = {2, 0};
  std::string text;
  std::string const log = capturedLog([&] { text = thrownText<UnsupportedVersionError>([&] { readManager(m); }); });
  EXPECT_EQ(text, "CACException Unsupported VersionNumber 2.0  0");
  EXPECT_EQ(linesOf(log, "DEBUG", kLogger), " version = 2.0\n");
}

TEST(LockMassManagerRecord, AnEntryCountBeyondTheBytesIsRefusedBeforeAnyEntryIsMade) {
  ami::LockMassManager m;
  m.entries = {lockMassEntry(tofBlob())};
  for (std::uint32_t count : {0xFFFFFFFFu, 0x10000000u, 40u}) {
    SCOPED_TRACE(count);
    m.countOverride = count;
    EXPECT_EQ(binaryFailureCode([&] { readManager(m); }), errc::position_out_of_bounds);
  }
}

TEST(CalibratorManagerRecords, AreReadToTheirEndUpToVersion11) {
  struct Case {
    std::int32_t type;
    ami::Version version;
    std::vector<Bytes> arrays;
    bool accepted;
  };
  Case const cases[] = {{0, {0, 5}, {{1, 2}}, true}, {0, {1, 1}, {{}}, true},         {0, {1, 2}, {{1}}, false},
                        {1, {1, 0}, {}, true},       {1, {1, 1}, {{1}, {2, 3}}, true}, {1, {2, 0}, {}, false}};
  for (Case const& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.version.major) + "." + std::to_string(c.version.minor));
    Bytes bytes = ami::encode(ami::CalibratorManager{c.type, c.version, c.arrays});
    bytes.erase(bytes.begin(), bytes.begin() + 4);  // the organizer reads the type
    std::unique_ptr<ICalibratorManager> manager;
    if (c.type == 0) {
      manager = std::make_unique<CSingleCalibratorManager>();
    } else {
      manager = std::make_unique<CMultiCalibratorManager>();
    }
    EXPECT_EQ(manager->GetType(), c.type);
    if (c.accepted) {
      EXPECT_EQ(readFrom(bytes, [&](auto& in) { manager->ExtractFromBlobClean(in); }), 0u);
    } else {
      EXPECT_THROW(readFrom(bytes, [&](auto& in) { manager->ExtractFromBlobClean(in); }), UnsupportedVersionError);
    }
  }
}

}  // namespace
