// Whole frames and summed QUELF frames of generated frame stores.

#include "input_fixtures.hpp"

#include <sequential-frame-reader/read_complete_frame.hpp>
#include <sequential-frame-reader/sequential_frame_reader_tdf.hpp>

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <utility>

namespace {

using namespace ioutils_test;
using qarn::algorithm::DataFrame;
using qarn::io::tims::NormalizationType;
using qarn::io::tims::readCompleteFrame;
using qarn::io::tims::SequentialFrameReaderTDF;
using qarn::io::tims::SequentialReaderMsLevel;
using qarn::io::tims::TdfReader;
using Frame = DataFrame<int, int>;
/// (scan, TOF index) -> intensity
using PairSums = std::map<std::pair<std::size_t, int>, long long>;

// Scans are counted from firstScan, so with firstScan 20 the pairs of scan 25 get the key 5. That
// matches a summed frame, whose scans start at 0. An end beyond the frame is cut to its scan
// count, which makes the default cover the whole frame. Repeated indices within a scan are added
// up.
PairSums sumsOf(Frame const& f, std::size_t firstScan = 0, std::size_t endScan = SIZE_MAX) {
  PairSums sums;
  for (std::size_t s = firstScan; s < std::min(endScan, f.numScans()); ++s) {
    auto const [x, y] = f.getScan(s);
    for (std::size_t k = 0; k < x.size(); ++k) sums[{s - firstScan, x[k]}] += y[k];
  }
  return sums;
}

tdfsynth::Options repeatedPrecursors() {
  tdfsynth::Options o = smallOptions();
  o.frames = 15;
  o.scans = 60;
  // Repeats make a precursor occur in several frames; without them the summing test would have
  // nothing to merge.
  o.precursorRepeats = 3;
  return o;
}

TEST(ReadCompleteFrame, ReadsEveryScanOfTheFrameOnce) {
  Store store(repeatedPrecursors());
  TdfReader reader(store.d());
  // One frame object serves all reads, so pairs left over from the previous frame would show up in
  // the totals below.
  Frame f;
  for (auto const& truth : store.result.truth.frames) {
    readCompleteFrame(reader, truth.id, f, NormalizationType::Default);
    ASSERT_EQ(f.numScans(), store.options.scans) << "frame " << truth.id;
    std::uint64_t pairs = 0;
    std::uint64_t intensity = 0;
    for (std::size_t s = 0; s < f.numScans(); ++s) {
      auto const [x, y] = f.getScan(s);
      pairs += x.size();
      for (int v : y) intensity += static_cast<std::uint64_t>(v);
    }
    // Totals are enough to notice a scan that was skipped or read twice, as either changes the
    // pair count unless the scan is empty.
    EXPECT_EQ(pairs, truth.numPeaks) << "frame " << truth.id;
    EXPECT_EQ(intensity, truth.summedIntensity) << "frame " << truth.id;
  }
  // A frame row that is missing or claims scans beyond the data.
  try {
    // The store has 15 frames, so the query for 999 finds no row. The rfind from position 0 tests
    // for a prefix, leaving the rest of the message free.
    readCompleteFrame(reader, 999, f, NormalizationType::Default);
    ADD_FAILURE() << "no exception";
  } catch (std::runtime_error const& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Query result unexpectedly empty: SELECT NumScans FROM Frames", 0), 0u) << e.what();
  }
  store.edit("UPDATE Frames SET NumScans = NumScans + 1 WHERE Id = 2");
  // A new reader is opened after the edit. Frame 2 now claims 61 scans while its data hold 60.
  TdfReader edited(store.d());
  EXPECT_ANY_THROW(readCompleteFrame(edited, 2, f, NormalizationType::Default));
}

TEST(QuelfFrameSumming, SumsThePrecursorsFramesOverItsScanRange) {
  Store store(repeatedPrecursors());
  // Two readers on the same store: whole fetches single frames by id, while reader steps through
  // the precursors.
  TdfReader whole(store.d());
  SequentialFrameReaderTDF reader(store.d(), std::nullopt, SequentialReaderMsLevel::MSMS);
  ASSERT_FALSE(reader.eof());
  std::size_t merged = 0;
  Frame summed;
  Frame one;
  for (; !reader.eof(); reader.next()) {
    auto const [begin, end] = reader.getPrecursorScanRange();
    auto const info = reader.getMsmsInfo();
    ASSERT_TRUE(info.quelfInfo.has_value());
    PairSums expected;
    std::size_t pairsRead = 0;
    for (unsigned long id : info.quelfInfo->msmsFrameIds) {
      readCompleteFrame(whole, static_cast<std::int64_t>(id), one, NormalizationType::Default);
      for (auto const& [key, value] : sumsOf(one, begin, end)) {
        // The expected sums are built independently from the whole frames. pairsRead grows for
        // each pair of each frame, expected only for new keys.
        expected[key] += value;
        ++pairsRead;
      }
    }
    reader.getFrameForQUELF(summed, begin, end);
    EXPECT_LE(summed.numScans(), end - begin);
    // sumsOf lists only pairs that occur, so trailing empty scans missing from the summed frame
    // make no difference.
    EXPECT_EQ(sumsOf(summed), expected) << "precursor " << info.number;
    // Every (scan, index) occurs once, in ascending index order.
    for (std::size_t s = 0; s < summed.numScans(); ++s) {
      auto const x = summed.getScan(s).first;
      // Sorted without equal neighbours means strictly ascending. The comparison above cannot see
      // duplicates, because sumsOf adds them up.
      EXPECT_TRUE(std::is_sorted(x.begin(), x.end()) && std::adjacent_find(x.begin(), x.end()) == x.end());
    }
    // Counts the pairs that fell together: a key present in three frames adds 3 to pairsRead and 1
    // to expected, so 2 here.
    merged += pairsRead - expected.size();
  }
  EXPECT_GT(merged, 0u) << "the repeated frames share (scan, index) pairs";
}

TEST(QuelfFrameSumming, OnlyQuelfPrecursorsAreSummed) {
  Store store(repeatedPrecursors());
  SequentialFrameReaderTDF ms1(store.d(), std::nullopt, SequentialReaderMsLevel::MS1);
  Frame f;
  // A reader on the MS1 level has no QUELF precursor to sum, so the call throws.
  EXPECT_THROW(ms1.getFrameForQUELF(f, 0, 10), std::runtime_error);
  SequentialFrameReaderTDF reader(store.d(), std::nullopt, SequentialReaderMsLevel::MSMS);
  while (!reader.eof()) reader.next();
  // Past the last precursor the call must throw too, rather than sum the last one again.
  EXPECT_THROW(reader.getFrameForQUELF(f, 0, 10), std::runtime_error);
}

}  // namespace
