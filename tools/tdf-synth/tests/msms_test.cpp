/*
 * Checks how fragmentation is recorded, by comparing the SQLite tables and decoded frames of
 * generated stores with the truth returned beside them. The QUELF tests cover where scan ranges
 * are stored, which frames list a precursor and where fragment intensity lands. The others cover
 * the activity flag reached through property groups, and the auto mode with its own info table.
 * Several queries repeat statements that readers of such files run, so table and column names
 * matter as much as the values.
 */
#include "fixtures.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>

namespace {

using tdfsynth::Options;

// Compares names exactly, including case, although SQLite itself ignores case in column names.
bool hasColumn(CppSQLite3DB& db, const char* table, const char* column) {
  const auto names = plain::columns(db, table);
  return std::find(names.begin(), names.end(), column) != names.end();
}

class SynthQuelfScanRange : public ::testing::TestWithParam<tdfsynth::ScanRangeTable> {};

// Runs once per location of the scan range, with the same seed and the same statements for both.
TEST_P(SynthQuelfScanRange, ScanRangeInExactlyOneTableAndThePrecursorQueriesMatchTheTruth) {
  Options o;
  o.seed = 21;
  o.frames = 45;
  o.precursorRepeats = 2;
  o.scanRangeTable = GetParam();
  fixtures::Written w(o);
  CppSQLite3DB& db = *w.db;
  const bool inPrecursors = GetParam() == tdfsynth::ScanRangeTable::Precursors;
  for (const char* column : {"ScanNumBegin", "ScanNumEnd"}) {
    EXPECT_EQ(hasColumn(db, "Precursors", column), inPrecursors);
    EXPECT_EQ(hasColumn(db, "QuelfFrameMsMsInfo", column), !inPrecursors);
  }
  const auto& truth = w.result.truth.precursors;
  // Fatal, since the loops below would pass without checking anything on an empty truth.
  ASSERT_GE(truth.size(), 3u);

  // The precursor statement of the sequential reader gives one row per precursor.
  CppSQLite3Query q = db.execQuery(
      "SELECT distinct pre.Id, Parent, ScanNumBegin, ScanNumEnd, ScanNumber, Charge, MonoisotopicMz FROM Precursors "
      "pre JOIN QuelfFrameMsMsInfo fmmi on fmmi.Precursor = pre.Id JOIN Frames f on f.Id = fmmi.Frame ORDER BY "
      "pre.Id");
  // The statement names ScanNumBegin and ScanNumEnd without a table, which works for either layout
  // because just one of the joined tables has them; two would make the name ambiguous. DISTINCT
  // folds the rows of a precursor that was fragmented in two frames into one.
  std::size_t rows = 0;
  for (; !q.eof(); q.nextRow(), ++rows) {
    // Stops before truth is indexed past its end if the query returns too many rows; the count
    // after the loop catches too few.
    ASSERT_LT(rows, truth.size());
    // Relies on the truth being in ascending id order, as the query is.
    const synthcommon::PrecursorTruth& p = truth[rows];
    EXPECT_EQ(q.getInt64Field(0), p.id);
    EXPECT_EQ(q.getInt64Field(1), p.parentFrame);
    EXPECT_EQ(q.getInt64Field(2), p.scanNumBegin);
    EXPECT_EQ(q.getInt64Field(3), p.scanNumEnd);
    EXPECT_DOUBLE_EQ(q.getFloatField(4), p.scanNumber);
    EXPECT_EQ(q.getIntField(5), p.charge);
    EXPECT_DOUBLE_EQ(q.getFloatField(6), p.storedMonoisotopicMz);
    // The end is exclusive, so a strict comparison means at least one scan.
    EXPECT_LT(p.scanNumBegin, p.scanNumEnd);
    EXPECT_GE(p.charge, 2);
    // The parent is the MS1 frame of the cycle.
    EXPECT_EQ(plain::integer(db, "SELECT MsMsType FROM Frames WHERE Id = " + std::to_string(p.parentFrame)), 0);
  }
  EXPECT_EQ(rows, truth.size());

  // The info rows list every frame of every precursor; the frames are QUELF frames.
  std::map<long long, std::vector<std::uint32_t>> frames;
  // Sorted by frame within each precursor, so that the collected vectors can be compared directly
  // with the truth's frame lists.
  for (CppSQLite3Query i = db.execQuery(
           "SELECT pa.Precursor, f.Id, f.MsMsType, IsolationMz, IsolationWidth from QuelfFrameMsMsInfo pa join Frames "
           "f on f.Id = pa.Frame ORDER BY pa.Precursor, f.Id");
       !i.eof(); i.nextRow()) {
    frames[i.getInt64Field(0)].push_back(static_cast<std::uint32_t>(i.getInt64Field(1)));
    EXPECT_EQ(i.getIntField(2), 8);
  }
  bool repeated = false;
  for (const auto& p : truth) {
    // A precursor without info rows gets an empty vector from operator[], which then fails against
    // its non-empty truth.
    EXPECT_EQ(frames[p.id], p.frames) << "precursor " << p.id;
    repeated = repeated || p.frames.size() > 1;
  }
  // Without a precursor in several frames, neither the DISTINCT above nor the frame lists would be
  // tested on repeats.
  EXPECT_TRUE(repeated);
}

INSTANTIATE_TEST_SUITE_P(Tables, SynthQuelfScanRange,
                         ::testing::Values(tdfsynth::ScanRangeTable::Precursors,
                                           tdfsynth::ScanRangeTable::QuelfFrameMsMsInfo));

// Splits the intensity of each QUELF frame into scans inside and outside the ranges of its
// precursors, and bounds both sums by the truth.
TEST(SynthQuelfFrames, FragmentsLieInsideTheirPrecursorsScanRangesOnly) {
  Options o;
  o.seed = 8;
  o.frames = 45;
  o.noisePeaksPerScan = 0.2;
  fixtures::Written w(o);
  const auto& truth = w.result.truth;
  int checked = 0;
  for (const auto& f : truth.frames) {
    // MS1 frames and frames without fragment signal have nothing to place.
    if (f.msmsType != 8 || f.fragmentIntensity == 0) {
      continue;
    }
    // A frame can hold several precursors, so the set is the union of their ranges. Ends are
    // exclusive: 10 to 13 adds scans 10, 11 and 12.
    std::set<std::uint32_t> inRange;
    for (const auto& p : truth.precursors) {
      if (std::find(p.frames.begin(), p.frames.end(), f.id) != p.frames.end()) {
        for (auto s = p.scanNumBegin; s < p.scanNumEnd; ++s) {
          inRange.insert(static_cast<std::uint32_t>(s));
        }
      }
    }
    const tdfsynth::FramePeaks peaks = w.frame(f.id);
    std::uint64_t inside = 0;
    std::uint64_t outside = 0;
    for (std::uint32_t s = 0; s < peaks.numScans; ++s) {
      for (const auto& p : peaks.scan(s)) {
        (inRange.count(s) ? inside : outside) += p.intensity;
      }
    }
    // Noise can also fall inside a range, so the inner sum may exceed the fragments. Outside,
    // noise is the only source allowed, which makes its total the upper limit.
    EXPECT_GE(inside, f.fragmentIntensity) << "frame " << f.id;
    EXPECT_LE(outside, f.noiseIntensity) << "frame " << f.id;
    ++checked;
  }
  EXPECT_GT(checked, 3);
  for (const auto& fragment : truth.fragments) {
    EXPECT_GE(fragment.monoisotopicMz, o.mzLow);
    EXPECT_LE(fragment.isotopes.mz.back(), o.mzHigh);
    // Precursor and feature ids start at 1, so id 1 is element 0 in both lookups. A fragment must
    // weigh less than the molecule it came from.
    EXPECT_LT(fragment.neutralMass, truth.features[truth.precursors[fragment.precursor - 1].feature - 1].neutralMass);
  }
}

// Tests both settings, so a flag that is stuck at one value fails in one of the two passes.
TEST(SynthIccActive, MsMsFramesCarryTheChosenFlagAndMs1FramesNever) {
  for (const bool active : {false, true}) {
    Options o;
    o.seed = 6;
    o.frames = 30;
    o.iccActiveMsMs = active;
    fixtures::Written w(o);
    CppSQLite3DB& db = *w.db;
    // Properties are referred to by number in GroupProperties, so the id is looked up by name
    // first and then pasted into both statements.
    const std::string property =
        std::to_string(plain::integer(db, "SELECT Id from PropertyDefinitions where PermanentName = \"IMSICC_Active\""));
    // The precursor-info statement of the sequential reader, with its activity column.
    std::size_t rows = 0;
    for (CppSQLite3Query q = db.execQuery(
             "SELECT pa.Precursor, f.Id, gp.value as IccActive from QuelfFrameMsMsInfo pa join Frames f on f.Id = "
             "pa.Frame JOIN GroupProperties gp on f.PropertyGroup = gp.PropertyGroup WHERE gp.Property = " +
             property + " ORDER by pa.Precursor");
         !q.eof(); q.nextRow(), ++rows) {
      EXPECT_EQ(q.getIntField(2), active ? 1 : 0);
    }
    // The inner join drops a frame whose property group lacks this property and doubles one that
    // has it twice; equal counts rule out either alone.
    EXPECT_EQ(rows, static_cast<std::size_t>(plain::integer(db, "SELECT count(*) FROM QuelfFrameMsMsInfo")));
    // One MS1 frame with the flag set would raise the maximum to 1.
    EXPECT_EQ(plain::integer(db, "SELECT max(gp.Value) FROM Frames f JOIN GroupProperties gp ON f.PropertyGroup = "
                                 "gp.PropertyGroup WHERE f.MsMsType = 0 AND gp.Property = " + property),
              0);
    for (const auto& f : w.result.truth.frames) {
      EXPECT_EQ(f.iccActive, active && f.msmsType != 0);
    }
  }
}

// Walks the info rows and the truth side by side, one row for each precursor.
TEST(SynthAutoMsMs, OneFrameMsMsInfoRowPerFragmentedFrame) {
  Options o;
  o.seed = 4;
  o.frames = 45;
  o.msms = tdfsynth::MsMsMode::Auto;
  fixtures::Written w(o);
  CppSQLite3DB& db = *w.db;
  const auto& truth = w.result.truth.precursors;
  ASSERT_GE(truth.size(), 3u);
  // SQLite ignores case in table names, so the different spellings in these statements reach the
  // same table.
  EXPECT_EQ(plain::integer(db, "SELECT count(*) from QuelfFrameMsmsInfo"), 0);
  EXPECT_EQ(plain::integer(db, "SELECT count(*) from FrameMsmsInfo"), static_cast<long long>(truth.size()));
  CppSQLite3Query q = db.execQuery(
      "SELECT Frame, f.Time, f.MsMsType, PrecursorCharge, TriggerMass, IsolationWidth FROM FrameMsMsInfo fmmi JOIN "
      "Frames f on f.Id = fmmi.Frame ORDER by f.Time");
  for (const auto& p : truth) {
    // Fatal, so that no field is read past the last row; the check after the loop then shows that
    // no row is left over.
    ASSERT_FALSE(q.eof());
    // Must hold before frames[0] is used below.
    ASSERT_EQ(p.frames.size(), 1u);
    EXPECT_EQ(p.mode, "auto");
    EXPECT_EQ(q.getInt64Field(0), p.frames[0]);
    EXPECT_EQ(q.getIntField(2), 2);
    EXPECT_EQ(q.getIntField(3), p.charge);
    EXPECT_DOUBLE_EQ(q.getFloatField(4), p.storedIsolationMz);
    // This mode has no mobility window, so the range is the whole frame, from 0 to the number of
    // scans.
    EXPECT_EQ(p.scanNumBegin, 0);
    EXPECT_EQ(p.scanNumEnd, o.scans);
    q.nextRow();
  }
  EXPECT_TRUE(q.eof());
}

}  // namespace
