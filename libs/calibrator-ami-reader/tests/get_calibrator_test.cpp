// Which calibrator a spectrum gets from an open calibrator file: the lock-mass calibrator when the
// file enables them, else its own calibrator converted and adapted to the reference calibrator of
// its polarity; the reference lookup of the facade; the strategy conversion table.

#include "ami_file_support.hpp"

#include <calibrator-ami-reader/data_file_calibration_organizer.hpp>

#include <qarn/test_support/log_capture.hpp>

#include <gtest/gtest.h>

#include <limits>

namespace {

using namespace ami_test;
using qarn::io::ami_reader::CDataFileCalibrationOrganizer;
using Reader = CalibratorAmiReader;

/// A reader opened on `f`.
struct Opened {
  // Declared before reader, so it is built first and destroyed last: the file written in the
  // constructor outlasts the reader that opened it.
  AmiFiles files;
  Reader reader;
  // Constructors cannot use the ASSERT macros, which return from the function. A failed open is
  // recorded here, but the test goes on with a reader that is not open.
  explicit Opened(ami::CalibratorFile const& f) { EXPECT_TRUE(reader.open(files.write(f))); }
};

/// A spectrum's own calibrator: a first-generation one with its own time delay.
ICalibrationTransformatorPtr own() { return cal::deserializeFromQdxBlob(tofBlob(-77.0)); }

// Returns the message of the exception, or an empty string when none was thrown, so comparing with
// a non-empty text also proves that something was thrown.
std::string thrownBy(std::function<void()> const& f) {
  try {
    f();
  } catch (std::exception const& e) {
    return e.what();
  }
  return "";
}

TEST(GetCalibrator, TakesTheLockMassCalibratorOfTheSpectrumWhenTheFileEnablesThem) {
  Opened o(standardFile(3));
  for (std::size_t i = 0; i < 3; ++i) {
    // A fresh calibrator for each round, because getCalibrator replaces the pointer it is given.
    ICalibrationTransformatorPtr c = own();
    EXPECT_TRUE(o.reader.getCalibrator(i, Reader::eNegative, c));
    // The entries of the standard file carry the constants 10, 20 and 30, so position i must give
    // 10 * (i + 1). An entry taken from a neighbouring position would show.
    EXPECT_EQ(tof1C1(c), tof1C1(cal::deserializeFromQdxBlob(tofBlob(10.0 * static_cast<double>(i + 1))))) << i;
  }
  ICalibrationTransformatorPtr c = own();
  // Three entries occupy positions 0 to 2, so 3 is the first one out of range.
  EXPECT_EQ(thrownBy([&] { o.reader.getCalibrator(3, Reader::ePositive, c); }), "Spectrum number out of range.");
  // A position beyond 32 bits must not wrap onto an entry.
  std::size_t const wrapped = (std::size_t{1} << 32) + 1;
  EXPECT_EQ(thrownBy([&] { o.reader.getCalibrator(wrapped, Reader::ePositive, c); }), "Spectrum number out of range.");
}

TEST(GetCalibrator, WithoutTheFlagAdaptsToTheReferenceButStillChecksThePosition) {
  // Two ways to have the lock-mass calibrators switched off: 1.0 does not store the flag at all,
  // 1.2 stores it as false.
  for (ami::Version v : {ami::Version{1, 0}, ami::Version{1, 2}}) {
    SCOPED_TRACE(v.minor);
    ami::CalibratorFile f = standardFile(2, v.minor != 0);  // 1.0 has no flag: it stays false
    f.organizer.version = v;
    if (v.minor == 2) f.organizer.useLockMass = false;
    Opened o(f);
    ICalibrationTransformatorPtr c = own();
    ICalibrationTransformatorPtr const original = c;
    EXPECT_TRUE(o.reader.getCalibrator(1, Reader::eNegative, c));
    // The adapted calibrator is a different object. The caller's pointer is redirected, so other
    // holders of the old calibrator do not see the new constants through this pointer.
    EXPECT_NE(c, original);
    EXPECT_EQ(tof1C1(c), kNegativeReferenceC1);
    // The file has two entries. The position is checked against them although the result would
    // come from the reference.
    EXPECT_EQ(thrownBy([&] { o.reader.getCalibrator(2, Reader::ePositive, c); }), "Spectrum number out of range.");
    // Adding 1 to the largest value wraps to 0, so a range check written as position + 1 > count
    // would let it pass.
    EXPECT_EQ(thrownBy([&] { o.reader.getCalibrator(std::numeric_limits<std::size_t>::max(), Reader::ePositive, c); }),
              "Spectrum number out of range.");
  }
}

TEST(GetCalibrator, AnEmptyLockMassEntryFallsBackToTheReference) {
  ami::CalibratorFile f = standardFile(0);
  // Entry 0 is readable and entry 1 has no bytes. The flag is on for both, so the fallback is
  // decided per entry and not for the whole file.
  f.organizer.lockMass.entries = {lockMassEntry(tofBlob(1.0), {1, 1}), lockMassEntry({}, {1, 2})};
  Opened o(f);
  ICalibrationTransformatorPtr c = own();
  EXPECT_TRUE(o.reader.getCalibrator(1, Reader::ePositive, c));
  EXPECT_EQ(tof1C1(c), kPositiveReferenceC1);
  // The pointer now holds the adapted calibrator, so the next lookup starts again from the
  // spectrum's own one.
  c = own();
  EXPECT_TRUE(o.reader.getCalibrator(0, Reader::ePositive, c));
  EXPECT_EQ(tof1C1(c), tof1C1(cal::deserializeFromQdxBlob(tofBlob(1.0))));
}

// An entry marked present whose bytes decode to no calibrator (an empty blob, a block type no
// model knows) leaves its spectrum without the lock-mass correction: one WARN per such entry names
// the file and the entry; entries that are absent or readable say nothing.
TEST(GetCalibrator, AnEntryMarkedPresentThatHoldsNothingIsReportedOnce) {
  ami::CalibratorFile f = standardFile(0);
  Bytes unknownType = tofBlob(1.0);
  // Only the type at the front of the blob changes; the rest stays a complete calibrator.
  unknownType[0] = 0xEE;
  unknownType[1] = 0x7E;
  ami::LockMassEntry empty = lockMassEntry({}, {1, 2});
  // lockMassEntry alone leaves an entry without bytes marked as absent, as entry 2 below, so the
  // mark has to be set by hand to get the contradiction.
  empty.present = 1;
  ami::LockMassEntry unknown = lockMassEntry(unknownType, {1, 3});
  // Entry 0 is readable, 1 is marked but empty, 2 is absent and 3 is marked with an unknown type.
  // Warnings are due for 1 and 3 only.
  f.organizer.lockMass.entries = {lockMassEntry(tofBlob(1.0)), empty, lockMassEntry({}, {1, 2}), unknown};
  AmiFiles files;
  std::string const path = files.write(f);
  Reader reader;
  bool opened = false;
  // Only the opening is captured, so the warnings have to come from there and not from a later
  // lookup.
  std::string const log = qarn::test_support::capturedLog([&] { opened = reader.open(path); });
  ASSERT_TRUE(opened) << log;
  for (std::size_t const entry : {std::size_t{1}, std::size_t{3}}) {
    std::string const line = "[WARN ] qarn.io.amiReader.CalibratorAmiReader: " + path + ": lock-mass calibrator entry " +
                             std::to_string(entry) + " is marked present but holds no calibrator that can be read";
    auto const first = log.find(line);
    EXPECT_NE(first, std::string::npos) << log;
    // A search starting just behind the first hit finds a repetition, so this line is what proves
    // "once".
    EXPECT_EQ(log.find(line, first + 1), std::string::npos) << log;
  }
  // The blank after the number is part of the search text, so a longer number starting with the
  // same digit does not match.
  for (char const* other : {"calibrator entry 0 ", "calibrator entry 2 "}) EXPECT_EQ(log.find(other), std::string::npos) << log;
  ICalibrationTransformatorPtr c = own();
  EXPECT_TRUE(reader.getCalibrator(1, Reader::ePositive, c));
  EXPECT_EQ(tof1C1(c), kPositiveReferenceC1);
}

TEST(GetCalibrator, LeavesThePointerWhenNothingFits) {
  ami::CalibratorFile noReferences = standardFile(0);
  noReferences.organizer.references.reset();
  ami::CalibratorFile positiveOnly = standardFile(0);
  // Keeps the first reference entry, the positive one, so a lookup for negative spectra finds
  // nothing.
  positiveOnly.organizer.references->entries.resize(1);
  struct Case {
    std::string name;
    ami::CalibratorFile file;
    Reader::EPolarity polarity;
  };
  Case const cases[] = {{"no references", noReferences, Reader::ePositive}, {"no negative reference", positiveOnly, Reader::eNegative}};
  for (Case const& k : cases) {
    SCOPED_TRACE(k.name);
    Opened o(k.file);
    ICalibrationTransformatorPtr c = own();
    ICalibrationTransformatorPtr const original = c;
    EXPECT_FALSE(o.reader.getCalibrator(0, k.polarity, c));
    EXPECT_EQ(c, original);
    // A null pointer is accepted as input here and stays null.
    ICalibrationTransformatorPtr none;
    EXPECT_FALSE(o.reader.getCalibrator(0, k.polarity, none));
    EXPECT_FALSE(none);
  }
}

TEST(GetCalibrator, AReferenceOfAnotherModelThatCannotBeReachedLeavesTheCalibrator) {
  // A second-generation spectrum calibrator against a first-generation reference: no conversion
  // to target 1, found all the same.
  Opened o(standardFile(0));
  ICalibrationTransformatorPtr c = tof2(4.0e5);
  ICalibrationTransformatorPtr const original = c;
  // True means that a reference was found, not that the calibrator was adapted to it. A caller
  // that has to know compares the pointer before and after.
  EXPECT_TRUE(o.reader.getCalibrator(0, Reader::ePositive, c));
  EXPECT_EQ(c, original);
}

TEST(GetReferenceTransformator, ChecksOpenFirstThenThePolarity) {
  Reader closed;
  // 2 is neither of the two polarities. The closed reader still complains about the missing file,
  // which shows the order of the two checks; the open one below rejects the same value for its
  // polarity.
  EXPECT_EQ(thrownBy([&] { closed.getReferenceTransformator(static_cast<Reader::EPolarity>(2)); }), "No Calibrator.ami opened.");
  ICalibrationTransformatorPtr c;
  EXPECT_EQ(thrownBy([&] { closed.getCalibrator(0, Reader::ePositive, c); }), "No Calibrator.ami opened.");
  Opened o(standardFile(0));
  EXPECT_EQ(thrownBy([&] { o.reader.getReferenceTransformator(static_cast<Reader::EPolarity>(2)); }), "Unsupported polarity.");
  EXPECT_EQ(tof1C1(o.reader.getReferenceTransformator(Reader::ePositive)), kPositiveReferenceC1);
  EXPECT_EQ(tof1C1(o.reader.getReferenceTransformator(Reader::eNegative)), kNegativeReferenceC1);
  ami::CalibratorFile none = standardFile(0);
  none.organizer.references.reset();
  Opened without(none);
  // A file without references gives a null pointer and no exception, so the result has to be
  // tested before use.
  EXPECT_FALSE(without.reader.getReferenceTransformator(Reader::eNegative));
}

TEST(ConvertCalibrationStrategy, FollowsTheConversionTable) {
  CDataFileCalibrationOrganizer const organizer;
  struct Case {
    std::string name;
    int target;
    ICalibrationTransformatorPtr calibrator;
    // False covers two situations: no conversion is needed (TOF2 for TOF2) and none is available
    // (plain TOF2 for compensated TOF1). The caller cannot tell them apart from the result.
    bool result;
    int strategyAfter;  ///< 0: the pointer is unchanged
    bool sameMasses;    ///< rebuilt from its own constants (the TOF2 -> TOF1 conversion drops c3 and dm)
  };
  // The strategy afterwards is not always the target. For the targets 12 and 13 a TOF1 calibrator
  // is rebuilt but keeps strategy 1, and a compensated one keeps 9; only the TOF2 to TOF1 row ends
  // at its target.
  Case const cases[] = {
      {"TOF1 for TOF2", 12, tof1(4e5), true, 1, true},
      {"TOF1 for compensated TOF2", 13, tof1(4e5), true, 1, true},
      {"compensated TOF1 for TOF2", 12, tof1Compensated(4e5, {25.0}), true, 9, true},
      {"TOF2 for TOF2", 12, tof2(4e5), false, 0, false},
      {"compensated TOF2 for compensated TOF1", 9, tof2Compensated(4e5, {25.0, 30.0}), true, 9, false},
      {"plain TOF2 for compensated TOF1", 9, tof2(4e5), false, 0, false},
      {"TOF1 for TOF1", 1, tof1(4e5), false, 0, false},
      {"compensated TOF2 for TOF1", 1, tof2Compensated(4e5, {25.0, 30.0}), false, 0, false},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    // Works on a copy of the pointer, so the table entry still refers to the original for the
    // comparisons below.
    ICalibrationTransformatorPtr p = c.calibrator;
    EXPECT_EQ(organizer.ConvertCalibrationStrategy(c.target, p), c.result);
    if (c.strategyAfter == 0) {
      // Compares the pointers, not the constants: a refused conversion must not even swap in an
      // equal copy.
      EXPECT_EQ(p, c.calibrator);
    } else {
      ASSERT_TRUE(p);
      EXPECT_NE(p, c.calibrator);  // rebuilt
      EXPECT_EQ(p->GetStrategyID(), c.strategyAfter);
      if (!c.sameMasses) continue;
      for (double index : {1000.5, 50000.0}) EXPECT_NEAR(p->DIndexToMass(index), c.calibrator->DIndexToMass(index), 1e-6);
    }
  }
}

TEST(MergeCalibrators, ConvertsThenAdaptsOrRefuses) {
  CDataFileCalibrationOrganizer const organizer;
  ICalibrationTransformatorPtr const reference = tof2(4.5e5);
  ICalibrationTransformatorPtr c = tof1(4e5, 1500.0);
  EXPECT_TRUE(organizer.MergeCalibrators(c, reference));
  // Conversion alone leaves a TOF1 calibrator at strategy 1, as the table above shows, so reaching
  // the strategy of the reference is the work of the adaptation step.
  EXPECT_EQ(c->GetStrategyID(), reference->GetStrategyID());
  ICalibrationTransformatorPtr empty;
  // An empty calibrator is answered with false and is not dereferenced.
  EXPECT_FALSE(organizer.MergeCalibrators(empty, reference));
  ICalibrationTransformatorPtr plain = tof2(4e5);
  // The same kind of pairing, TOF2 against a TOF1 reference, makes getCalibrator return true,
  // since a reference was found. The failed merge shows only here.
  EXPECT_FALSE(organizer.MergeCalibrators(plain, tof1(4e5)));
  CDataFileCalibrationOrganizer closed;
  // The lookup hands back the address of a calibrator pointer through this variable. On an
  // organizer that has read nothing it throws instead.
  ICalibrationTransformatorPtr* found = nullptr;
  EXPECT_EQ(thrownBy([&] { closed.RetrieveReferenceCalibrator(qarn::io::ami_reader::ePolarityPositive,
                                                              qarn::io::ami_reader::CMSMSInfo::eMSMSTypeDefault, &found); }),
            "No Calibrator.ami opened.");
}

}  // namespace
