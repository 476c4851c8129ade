/*
 * Builds images of condition blocks and quick-info entries as byte vectors, puts each behind a
 * file path with a fixture and parses it back through a blocked reader. The parsed fields are
 * compared with the numbers that went into the image, and for the condition blocks and the file
 * walk the trace log is compared as well. Damaged input is made by patching one or two fields of a
 * valid image at fixed byte offsets, so these tests depend on the layout the image builders
 * produce. The quick-info tests on single entries share one helper that reads exactly one entry.
 */
#include "var_tab_test_bytes.hpp"

#include "qdx2sql/qdx_blocked_reader.hpp"
#include "qdx2sql/qdx_file_walks.hpp"
#include "qdx2sql/qdxlib/msms_parameter_block.hpp"
#include "qdx2sql/qdxlib/quick_info_entry_block.hpp"
#include "qdx2sql/qdxlib/segment_condition_block.hpp"
#include "qdx2sql/qdxlib/spectrum_condition_block.hpp"

#include <qdx2sql/qdx2sql_errors.hpp>

#include <qarn/test_support/log_capture.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace qdx_test;
using qarn::io::Qdx2SqlFileFormatError;
using qarn::io::QDXBlockedReader;
using qarn::test_support::capturedLog;
using qarn::test_support::linesOf;
using namespace QARN::io::QDX;

// --- condition blocks --------------------------------------------------------------------------

TEST(ConditionBlocks, ASegmentConditionReadsItsChain) {
  // Two tables of type 0x0001 without a key check that the first one is kept: its entry has file
  // index 1, a last-one-wins reader would report 2. The two 0x000D tables carry different keys and
  // must both survive. The plain 0x0006 block at the end must not disturb what was read before it.
  const Bytes pool = concat({table(0x0001, 1, valueEntryInt(1, 5)), table(0x0001, 1, valueEntryInt(2, 6)),
                             table(0x000D, 1, valueEntryInt(3, 7), KeyBytes{0, 1, 0, 2}),
                             table(0x0023, 1, typedEntry(4, 1, textBytes(std::string("t\0", 2))), KeyBytes{1, 1, 0, 0}),
                             table(0x000D, 1, valueEntryInt(5, 8), KeyBytes{1, 1, 0, 0}),
                             table(0x0012, 1, typedEntry(6, 1, valuesOf(std::vector<double>{1.5}))),
                             plainBlock(0x0006, 4)});
  FileFixture f(segmentCondition(3, {pool}));
  QDXBlockedReader reader(f.path());
  SegmentConditionBlock block;
  const std::string log = capturedLog([&] { block.Read(reader); });
  EXPECT_EQ(block.segmentNumber, 3u);
  using P = SegmentPools;
  ASSERT_TRUE(P::values(block.pool));
  EXPECT_EQ(P::values(block.pool)->entries.at(0).fileIndex, 1);  // the first one
  EXPECT_FALSE(P::strings(block.pool));
  EXPECT_FALSE(P::ints(block.pool));
  ASSERT_TRUE(P::doubles(block.pool));
  EXPECT_EQ(P::doubles(block.pool)->entries.at(0).values, std::vector<double>{1.5});
  // Keyed tables are collected in a list, unlike the unkeyed ones above: file indexes 3 and 5
  // stand at positions 0 and 1, and the second has the polarity 1 from the first byte of its key.
  ASSERT_EQ(P::keyedValues(block.pool).size(), 2u);  // all of them, in file order
  EXPECT_EQ(P::keyedValues(block.pool)[0]->entries.at(0).fileIndex, 3);
  EXPECT_EQ(P::keyedValues(block.pool)[1]->header.polarity, 1);
  ASSERT_EQ(P::keyedTexts(block.pool).size(), 1u);
  EXPECT_TRUE(P::keyedStrings(block.pool).empty());
  EXPECT_EQ(linesOf(log, "TRACE", "qarn.io.qdx2sql.vartab"), "QDX: segment condition #3\n");
}

TEST(ConditionBlocks, ASpectrumConditionReadsCalibrationAndMsMsParameters) {
  // Again two blocks of one kind, here calibration: {1, 2, 3} comes first and must win over {4}.
  // Both masses are exact in binary, so the float vectors can be compared with ==.
  const Bytes pool = concat({calibrationBlock({1, 2, 3}), msmsParameters({500.25f, 250.5f}),
                             table(0x0002, 1, stringEntry(9, "on")), calibrationBlock({4})});
  FileFixture f(spectrumCondition(0xFFFFFFFF, 2, {pool}));
  QDXBlockedReader reader(f.path());
  SpectrumConditionBlock block;
  const std::string log = capturedLog([&] { block.Read(reader); });
  EXPECT_EQ(block.segmentNumber, 2u);
  using P = SpectrumPools;
  ASSERT_TRUE(P::calibration(block.pool));
  EXPECT_EQ(P::calibration(block.pool)->data, (Bytes{1, 2, 3}));
  ASSERT_TRUE(P::msmsParameters(block.pool));
  EXPECT_EQ(P::msmsParameters(block.pool)->masses, (std::vector<float>{500.25f, 250.5f}));
  ASSERT_TRUE(P::strings(block.pool));
  EXPECT_EQ(P::strings(block.pool)->entries.at(0).text, "on");
  EXPECT_FALSE(P::values(block.pool));
  // The condition number 0xFFFFFFFF is logged as a signed value, hence #-1.
  EXPECT_EQ(linesOf(log, "TRACE", "qarn.io.qdx2sql.vartab"), "QDX: Spectrum condition #-1 for segment #2\n");
}

TEST(ConditionBlocks, WithoutPoolNothingIsRead) {
  FileFixture f(concat({segmentCondition(1, {}), spectrumCondition(0, 1, {})}));
  QDXBlockedReader reader(f.path());
  SegmentConditionBlock segment;
  segment.Read(reader);
  EXPECT_FALSE(SegmentPools::values(segment.pool));
  // The second block starts at byte 20, behind the segment condition with its empty pool. Seeking
  // there keeps the second half independent of where the first read left the reader.
  reader.SeekFromBeg(20);
  SpectrumConditionBlock spectrum;
  spectrum.Read(reader);
  EXPECT_FALSE(SpectrumPools::calibration(spectrum.pool));
}

TEST(MsMsParameters, MassesNeedCountAndOffsetAndLieInTheBlock) {
  // Reads one parameter block and returns its masses. Whatever the masses turn out to be, the
  // reader must end exactly behind the block, so the position is checked here for each image that
  // parses; an image that throws never gets that far.
  const auto read = [](const Bytes& bytes) {
    FileFixture f(bytes);
    QDXBlockedReader reader(f.path());
    MSMSParameterBlock block;
    block.Read(reader);
    EXPECT_EQ(reader.tell(), bytes.size());
    return block.masses;
  };
  EXPECT_EQ(read(msmsParameters({1.0f, 2.0f})), (std::vector<float>{1.0f, 2.0f}));
  Bytes noOffset = msmsParameters({1.0f, 2.0f, 3.0f});
  // The count still says 3, but an offset of 0 means there are no masses: the result is empty and
  // no error is raised.
  setU32(noOffset, 8, 0);
  EXPECT_TRUE(read(noOffset).empty());
  Bytes tooMany = msmsParameters({1.0f});
  // Raises the mass count from 1 to 200. That would need 800 bytes where the block holds 4, so the
  // read has to throw instead of running on.
  tooMany[12] = 200;
  EXPECT_THROW(read(tooMany), Qdx2SqlFileFormatError);
}

// --- quick-info entries ------------------------------------------------------------------------

QuickInfoEntryBlock readEntry(const Bytes& wrapped) {
  // The entry is returned after the reader and the file fixture, both local, are gone, so callers
  // rely on it holding its own data. The image size is passed as the end position, which makes the
  // end of the file the limit for the entry.
  FileFixture f(wrapped);
  QDXBlockedReader reader(f.path());
  QuickInfoEntryBlock entry;
  entry.Read(reader, wrapped.size());
  return entry;
}

TEST(QuickInfo, ANewRecordHasTheDefaults) {
  const QuickInfoEntryBlock fresh;
  EXPECT_EQ(fresh.polarity(), 0xFF);
  EXPECT_EQ(fresh.acquisitionMode(), 0xFF);
  EXPECT_EQ(fresh.msLevel(), 0);
  EXPECT_EQ(fresh.scanMode(), 0xFF);
  EXPECT_EQ(fresh.firstPosition(), -1.0f);
  EXPECT_EQ(fresh.maxIntensity(), -1.0f);
  EXPECT_EQ(fresh.totalIonCurrent(), -1.0f);
  EXPECT_EQ(fresh.time(), 0u);
  // The blob has four leading bytes even on a new record, zero here; a record that was read has
  // its stored bytes there, followed by the calibration bytes.
  EXPECT_EQ(fresh.getCalibBlob(), Bytes(4, 0));
}

TEST(QuickInfo, FieldsParentMassesAndCalibration) {
  QuickInfo q;
  q.spectrum = 12;
  q.key = KeyBytes{1, 2, 2, 0};
  q.parents = {650.5f, 325.25f};
  q.calibration = {9, 8, 7};
  const QuickInfoEntryBlock entry = readEntry(quickInfoEntry(q, 20));
  EXPECT_EQ(entry.time(), 1000u);
  EXPECT_EQ(entry.spectrumNumber(), 12u);
  EXPECT_EQ(entry.firstPosition(), 10.5f);
  EXPECT_EQ(entry.lastPosition(), 20000.5f);
  EXPECT_EQ(entry.maxIntensity(), 500.0f);
  EXPECT_EQ(entry.totalIonCurrent(), 9000.0f);
  EXPECT_EQ(entry.polarity(), 1);
  EXPECT_EQ(entry.acquisitionMode(), 2);
  EXPECT_EQ(entry.msLevel(), 2);
  EXPECT_EQ(entry.scanMode(), 0);
  std::vector<float> parents;
  entry.GetParentMasses(parents);
  EXPECT_EQ(parents, (std::vector<float>{650.5f, 325.25f}));
  EXPECT_EQ(entry.getCalibBlob(), (Bytes{0x44, 0x33, 0x22, 0x11, 9, 8, 7}));
}

TEST(QuickInfo, ParentMassesOnlyAboveMsLevel0AndTheCalibrationRules) {
  QuickInfo q;
  q.parents = {650.5f};
  q.key.msLevel = 0;  // MS1: the parent mass offset is there, but no masses are read
  // Starts with one value so that the empty result proves GetParentMasses replaces the old content
  // instead of leaving it.
  std::vector<float> parents = {1.0f};
  readEntry(quickInfoEntry(q)).GetParentMasses(parents);
  EXPECT_TRUE(parents.empty());

  QuickInfo none;
  EXPECT_EQ(readEntry(quickInfoEntry(none)).getCalibBlob(), (Bytes{0x44, 0x33, 0x22, 0x11}));
  // End offset equal to, or below, the calibration offset: no calibration bytes.
  QuickInfo cal;
  cal.calibration = {1, 2, 3, 4};
  Bytes equalEnd = quickInfoEntry(cal);
  // The record starts at byte 12 of the image: its end offset lies at 12 and its calibration
  // offset at 16. First both are 60, then the end is 58, where a plain unsigned 58 - 60 would wrap
  // to a huge length.
  setU16(equalEnd, 12, 60);
  setU16(equalEnd, 12 + 4, 60);
  EXPECT_EQ(readEntry(equalEnd).calibrationBytes(), Bytes{});
  setU16(equalEnd, 12, 58);
  EXPECT_EQ(readEntry(equalEnd).calibrationBytes(), Bytes{});
}

TEST(QuickInfo, EqualityComparesBytesMassesAndCalibration) {
  QuickInfo q;
  q.key.msLevel = 1;
  q.parents = {500.0f};
  const QuickInfoEntryBlock a = readEntry(quickInfoEntry(q));
  EXPECT_TRUE(a.IsEqual(readEntry(quickInfoEntry(q))));
  // The masses are compared as floats, and NaN is unequal to itself. Two reads of the same bytes
  // therefore differ as soon as a parent mass is NaN.
  q.parents = {std::numeric_limits<float>::quiet_NaN()};
  const QuickInfoEntryBlock withNaN = readEntry(quickInfoEntry(q));
  EXPECT_FALSE(withNaN.IsEqual(readEntry(quickInfoEntry(q))));
  EXPECT_FALSE(a.IsEqual(withNaN));
  q.parents = {500.0f};
  q.calibration = {1};
  EXPECT_FALSE(a.IsEqual(readEntry(quickInfoEntry(q))));
}

TEST(QuickInfo, DamagedEntriesAreRejected) {
  QuickInfo q;
  q.key.msLevel = 1;
  q.parents = {1.0f};
  Bytes manyParents = quickInfoEntry(q);
  // Sets the parent count from 1 to 250. The masses start at position 72 and the block ends at 76,
  // room for one 4-byte mass, while 250 would need 1000 bytes.
  manyParents[12 + 50] = 250;
  try {
    readEntry(manyParents);
    FAIL() << "no error";
  } catch (const Qdx2SqlFileFormatError& e) {
    EXPECT_EQ(std::string(e.what()),
              "QDX: quick-info parent masses (250 x 4 bytes at position 72) runs past the end of its block at position "
              "76");
  }
  Bytes farRecord = quickInfoEntry(QuickInfo{});
  setU16(farRecord, 4, 60000);
  EXPECT_THROW(readEntry(farRecord), Qdx2SqlFileFormatError);
  Bytes longCalibration = quickInfoEntry(QuickInfo{});
  // Claims calibration bytes from offset 60 up to 65000, far more than the image contains.
  setU16(longCalibration, 12, 65000);
  setU16(longCalibration, 12 + 4, 60);
  EXPECT_THROW(readEntry(longCalibration), Qdx2SqlFileFormatError);
}

TEST(QuickInfo, AnExtraFileWalkReadsEveryRecord) {
  QuickInfo a;
  a.spectrum = 1;
  QuickInfo b;
  b.spectrum = 2;
  b.key.msLevel = 1;
  b.parents = {400.5f};
  FileFixture f(concat({plainBlock(0x7004), container(quickInfoEntry(a)), container(quickInfoEntry(b))}));
  QDXBlockedReader reader(f.path());
  std::vector<std::uint32_t> spectra;
  std::vector<float> parents;
  const std::string log = capturedLog([&] {
    qarn::io::walkExtraFile(reader, [&](QDXBlockedReader& r, std::uint64_t end) {
      QuickInfoEntryBlock entry;
      entry.Read(r, end);
      spectra.push_back(entry.spectrumNumber());
      entry.GetParentMasses(parents);
    });
  });
  EXPECT_EQ(spectra, (std::vector<std::uint32_t>{1, 2}));
  EXPECT_EQ(parents, std::vector<float>{400.5f});
  // The numbers in the log count the records of the walk from 0; they are not the spectrum numbers
  // 1 and 2 read from the records.
  EXPECT_EQ(linesOf(log, "TRACE", "qarn.io.qdx2sql.CacheGenerator"),
            "Quickinfo entry for spectrum condition #0\nQuickinfo entry for spectrum condition #1\n");
}

}  // namespace
