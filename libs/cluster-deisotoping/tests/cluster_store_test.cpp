// The structured cluster store: the record layout byte for byte, frames and spectra in their
// stored order, the order events of the writer and of the order check, and reading back.
#include <cluster-deisotoping/store/peak_table.hpp>
#include <cluster-deisotoping/store/structured_cluster_container.hpp>
#include <cluster-deisotoping/store/structured_cluster_reader.hpp>
#include <cluster-deisotoping/store/structured_cluster_writer.hpp>
#include <cluster-deisotoping/store/structured_record.hpp>

#include <mavo/nodes/processing_event.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace qarn::algorithm::cluster_deisotoping {
namespace {

// One table row in plain form. The member order is the one the brace-initialised fixtures use, and
// mz alone is a double, which is why a stored peak takes 8 + 4 bytes.
struct Peak {
  float rt;
  float mobility;
  double mz;
  float intensity;
};

// Keeps the rows in the order given; the writer does not sort them by retention time first but
// judges that order, so a fixture's row order is part of the test.
StoreTable tableOf(std::vector<Peak> const& peaks) {
  StoreTable table;
  for (Peak const& p : peaks) table.push_back({p.rt, p.mobility, p.mz, p.intensity});
  return table;
}

// Reads each column by its tag instead of by position, so values stored under the wrong column
// show up as a mismatch.
std::vector<Peak> peaksOf(StoreTable const& table) {
  std::vector<Peak> peaks;
  for (std::size_t i = 0; i < table.size(); ++i)
    peaks.push_back({table.getColumn<tags::RT>()[i], table.getColumn<tags::Mobility>()[i], table.getColumn<tags::MZ>()[i],
                     table.getColumn<tags::Intensity>()[i]});
  return peaks;
}

// Compares exactly, without tolerance. That suits these tests because the store hands back the
// values it was given, and the expected ones are the same literals. A NaN would never compare
// equal.
bool operator==(Peak const& a, Peak const& b) {
  return a.rt == b.rt && a.mobility == b.mobility && a.mz == b.mz && a.intensity == b.intensity;
}

/// The record of `table` written at an odd address of a buffer, as bytes.
std::vector<unsigned char> recordBytes(StoreTable const& table) {
  StructuredClusterWriter<StoreTable> const writer(table, 0.001f, 0.00001f);
  // The filler 0xEE differs from the zeros of an empty record, so a byte the writer skips does not
  // pass for a written zero.
  std::vector<unsigned char> buffer(writer.max() + 3, 0xEE);
  std::size_t const length = writer.write(buffer.data() + 3);
  // max() is an upper bound that sizes the buffer; write() returns the length really used, and
  // only that many bytes are handed back.
  EXPECT_LE(length, writer.max());
  return {buffer.begin() + 3, buffer.begin() + 3 + static_cast<std::ptrdiff_t>(length)};
}

// Appends the value's bytes as they lie in memory, so the type of the argument decides the width:
// 500.25 adds 8 bytes, 10.0f adds 4. Counts name their type explicitly, since a bare 1 would be an
// int.
template <class T>
void put(std::vector<unsigned char>& bytes, T value) {
  unsigned char raw[sizeof(T)];
  std::memcpy(raw, &value, sizeof(T));
  bytes.insert(bytes.end(), raw, raw + sizeof(T));
}

// Turns the event raised by a call into text, the name alone or "name (info)", and gives "" when
// nothing is raised. Exceptions of other types pass through and fail the test.
std::string eventOf(std::function<void()> const& call) {
  try {
    call();
  } catch (qarn::mavo::ProcessingEvent const& e) {
    return e.getName() + (e.getInfo().empty() ? "" : " (" + e.getInfo() + ")");
  }
  return "";
}

TEST(StructuredClusterRecord, OnePeakIsWrittenByteForByte) {
  StoreTable const table = tableOf({{10.0f, 1.2f, 500.25, 300.0f}});
  std::vector<unsigned char> expected;
  // The header starts with the 64-bit peak count. Fields follow without padding: the apex m/z
  // starts at byte 20, so a double in the record need not be aligned even if the record is.
  put<std::uint64_t>(expected, 1);
  put(expected, 300.0f);                     // mean intensity
  put(expected, 10.0f);                      // apex rt
  put(expected, 1.2f);                       // apex mobility
  put(expected, 500.25);                     // apex m/z
  put(expected, 10.0f), put(expected, 10.0f);  // first and last rt
  put(expected, 1.2f), put(expected, 1.2f);    // mobility bounds
  put(expected, 500.25), put(expected, 500.25);  // m/z bounds
  put<std::uint32_t>(expected, 1);           // frames
  put(expected, 10.0f), put<std::uint32_t>(expected, 1);  // frame: rt, spectra
  put(expected, 1.2f), put<std::uint32_t>(expected, 1);   // spectrum: mobility, peaks
  put(expected, 500.25), put(expected, 300.0f);
  // 64 bytes of header, 8 for the frame, 8 for the spectrum and 12 for the peak make 92.
  ASSERT_EQ(expected.size(), 92u);
  EXPECT_EQ(recordBytes(table), expected);
  EXPECT_EQ((StructuredClusterWriter<StoreTable>(table, 0.001f, 0.00001f).max()), 92u);
}

TEST(StructuredClusterRecord, AnEmptyTableIsAZeroHeader) {
  StoreTable const empty;
  // An empty table still gets a full header, with the bounds zero too, unlike the reader without a
  // record, whose bounds are the widest possible.
  EXPECT_EQ(recordBytes(empty), std::vector<unsigned char>(64, 0));

  StructuredClusterContainer store;
  store.add(empty);
  StructuredClusterReader reader = store.reader(0);
  EXPECT_EQ(reader.numPeaks(), 0u);
  EXPECT_EQ(reader.next(), StructuredClusterReader::kEnd);
  EXPECT_TRUE(store.read(0).empty());
}

TEST(StructuredClusterRecord, AReaderWithoutRecordSpansEveryValue) {
  StructuredClusterReader reader(nullptr);
  EXPECT_EQ(reader.numPeaks(), 0u);
  EXPECT_EQ(reader.apexMz(), 0.0);
  // The lower bound is lowest(), the most negative float; min() would be the smallest positive
  // normal one and would leave out zero and everything below it.
  EXPECT_EQ(reader.rtInterval(), (ClosedInterval<float>{std::numeric_limits<float>::lowest(), std::numeric_limits<float>::max()}));
  EXPECT_EQ(reader.mzInterval().upper, std::numeric_limits<double>::max());
  EXPECT_EQ(reader.next(), StructuredClusterReader::kEnd);
}

TEST(StructuredClusterRecord, FramesAscendSpectraAscendInMobilityAndPeaksInMz) {
  // Two frames; the first with spectra at mobility 1.0 and 0.9 (table order: descending), the
  // spectrum at 1.0 holding three peaks out of m/z order, two of them with equal m/z.
  StoreTable const table = tableOf({
      {10.0f, 1.0f, 502.0, 5.0f},
      {10.0f, 1.0f, 501.0, 7.0f},
      {10.0f, 1.0f, 501.0, 6.0f},
      {10.0f, 0.9f, 499.5, 9.0f},
      {10.5f, 0.95f, 500.0, 9.0f},  // as intense as the apex: the first one stays the apex
  });
  StructuredClusterContainer store;
  store.add(table);
  // The pointer leads into memory the store holds, so the store must outlive the reader and the
  // record must not be released while it is walked.
  std::byte const* record = store.record(0);
  StructuredClusterReader reader(record);
  EXPECT_EQ(reader.numPeaks(), 5u);
  // The mean runs over peaks, not over spectra or frames: (5 + 7 + 6 + 9 + 9) / 5 = 7.2.
  EXPECT_FLOAT_EQ(reader.meanIntensity(), 36.0f / 5.0f);
  EXPECT_EQ(reader.apexRt(), 10.0f);
  EXPECT_EQ(reader.apexMobility(), 0.9f);
  EXPECT_EQ(reader.apexMz(), 499.5);
  EXPECT_EQ(reader.rtInterval(), (ClosedInterval<float>{10.0f, 10.5f}));
  EXPECT_EQ(reader.mobInterval(), (ClosedInterval<float>{0.9f, 1.0f}));
  EXPECT_EQ(reader.mzInterval(), (ClosedInterval<double>{499.5, 502.0}));

  std::vector<std::string> steps;
  // next() reports a frame first and then each of its spectra, until kEnd. The frame and spectrum
  // accessors describe the step just taken, so they are read before the next call; right after a
  // frame step spectraLeft() is the frame's full count.
  for (int step = reader.next(); step != StructuredClusterReader::kEnd; step = reader.next()) {
    if (step == StructuredClusterReader::kNewFrame) {
      steps.push_back("frame " + std::to_string(reader.frameRt()) + " spectra " + std::to_string(reader.spectraLeft()));
    } else {
      std::string line = "spectrum " + std::to_string(reader.spectrumMobility()) + ":";
      // The two ranges run in parallel: entry i of both belongs to the same peak.
      for (std::size_t i = 0; i < reader.mzRange().size(); ++i)
        line += " " + std::to_string(reader.mzRange()[i]) + "/" + std::to_string(reader.intensityRange()[i]);
      steps.push_back(line);
    }
  }
  // Of the two peaks at m/z 501 the one of intensity 6 comes first although the table lists 7
  // before it, so equal m/z is ordered by intensity, ascending.
  EXPECT_EQ(steps, (std::vector<std::string>{
                       "frame 10.000000 spectra 2",
                       "spectrum 0.900000: 499.500000/9.000000",
                       "spectrum 1.000000: 501.000000/6.000000 501.000000/7.000000 502.000000/5.000000",
                       "frame 10.500000 spectra 1",
                       "spectrum 0.950000: 500.000000/9.000000",
                   }));
  // 64 + 8 per frame + 8 per spectrum + 12 per peak.
  EXPECT_EQ(recordBytes(table).size(), 64u + 8 * 2 + 8 * 3 + 12 * 5);

  // Reading back gives the record's order, not the table's. Mobility now ascends within the first
  // frame, which the writer refuses, so this table could not be added again as it is.
  EXPECT_EQ(peaksOf(store.read(0)), (std::vector<Peak>{
                                        {10.0f, 0.9f, 499.5, 9.0f},
                                        {10.0f, 1.0f, 501.0, 6.0f},
                                        {10.0f, 1.0f, 501.0, 7.0f},
                                        {10.0f, 1.0f, 502.0, 5.0f},
                                        {10.5f, 0.95f, 500.0, 9.0f},
                                    }));
}

TEST(StructuredClusterRecord, TheMostIntensePeakInTheFirstRowIsTheApex) {
  StructuredClusterContainer store;
  // Rows one and three tie at intensity 50. The apex moves only to a strictly more intense peak,
  // so m/z 500 stays the apex and 502 does not replace it.
  store.add(tableOf({{10.0f, 1.2f, 500.0, 50.0f}, {10.0f, 1.1f, 501.0, 20.0f}, {11.0f, 1.2f, 502.0, 50.0f}}));
  StructuredClusterReader const reader = store.reader(0);
  EXPECT_EQ(reader.apexMz(), 500.0);
  EXPECT_EQ(reader.apexMobility(), 1.2f);
}

TEST(StructuredClusterRecord, TheWriterAndTheOrderCheckRaiseTheSameOrderEvents) {
  float const nan = std::numeric_limits<float>::quiet_NaN();
  // One table with the event expected from it. The text includes the info in the form eventOf()
  // builds, so a changed wording of the message fails as well.
  struct Case {
    char const* what;
    std::vector<Peak> peaks;
    char const* event;  // "" when the order is accepted
  };
  // The small steps come in pairs around the limits: a rise of 0.0005 in retention time is refused
  // and 0.002 accepted, a fall of 0.000005 in mobility refused and 0.00002 accepted. Mobility is
  // compared only within one retention time, so it may rise when a new frame begins.
  Case const cases[] = {
      {"retention time rises by 0.0005", {{10.0f, 1.0f, 500, 1}, {10.0005f, 1.0f, 500, 1}}, "smallRtDelta"},
      {"retention time rises by 0.002", {{10.0f, 1.0f, 500, 1}, {10.002f, 1.0f, 500, 1}}, ""},
      {"retention time falls",
       {{10.0f, 1.0f, 500, 1}, {9.0f, 1.0f, 500, 1}},
       "wrongRtOrder (the retention time falls from 10 s to 9 s: the frame (or spectrum) times of the acquisition do not "
       "ascend)"},
      {"mobility rises within a frame",
       {{10.0f, 0.8f, 500, 1}, {10.0f, 0.9f, 500, 1}},
       "wrongMobilityOrder (the peaks at retention time 10 s do not descend in mobility: several frames share that time, "
       "the frame times of the acquisition do not ascend)"},
      {"mobility falls by 0.000005", {{10.0f, 1.0f, 500, 1}, {10.0f, 0.999995f, 500, 1}}, "smallMobilityDelta"},
      {"mobility falls by 0.00002", {{10.0f, 1.0f, 500, 1}, {10.0f, 0.99998f, 500, 1}}, ""},
      {"mobility rises in the next frame", {{10.0f, 0.8f, 500, 1}, {11.0f, 0.9f, 500, 1}}, ""},
      {"a later pair breaks the order",
       {{10.0f, 1.0f, 500, 1}, {11.0f, 1.0f, 500, 1}, {10.5f, 1.0f, 500, 1}},
       "wrongRtOrder (the retention time falls from 11 s to 10.5 s: the frame (or spectrum) times of the acquisition do "
       "not ascend)"},
      {"one row", {{10.0f, 1.0f, 500, 1}}, ""},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    StoreTable const table = tableOf(c.peaks);
    // checkOrder() judges the table without storing it, while add() meets the same condition as it
    // writes. Both are held to one expected text, so a rule changed in only one of them fails.
    EXPECT_EQ(eventOf([&] { checkOrder(table); }), c.event);
    StructuredClusterContainer store;
    EXPECT_EQ(eventOf([&] { store.add(table); }), c.event);
    // A refused table is not listed.
    EXPECT_EQ(store.size(), std::string(c.event).empty() ? 1u : 0u);
  }
  // The writer lets a retention time that does not compare join the current spectrum.
  StructuredClusterContainer store;
  // Every ordering comparison with NaN is false, so the row is seen neither as falling nor as
  // starting a new frame, and both peaks are stored. Only the writer is tried with it here.
  EXPECT_EQ(eventOf([&] { store.add(tableOf({{10.0f, 1.0f, 500, 1}, {nan, 1.0f, 501, 2}})); }), "");
  EXPECT_EQ(store.reader(0).numPeaks(), 2u);
}

TEST(StructuredClusterRecord, CountsBeyond32BitsAreLogicErrors) {
  // Held in 64 bits so that limit + 1 below is 4294967296 and does not wrap to 0, which count32
  // would accept.
  std::uint64_t const limit = std::numeric_limits<std::uint32_t>::max();
  for (char const* message : {"too many frames", "frame too big", "spectrum too big"}) {
    // The largest 32-bit value itself still fits; the refusal starts one above it.
    EXPECT_EQ(structured_record::count32(limit, message), std::numeric_limits<std::uint32_t>::max());
    try {
      structured_record::count32(limit + 1, message);
      ADD_FAILURE() << message;
    } catch (std::logic_error const& e) {
      EXPECT_STREQ(e.what(), message);
    }
  }
  // Closing an empty spectrum or taking the bounds of an empty frame: cannot happen in a write.
  structured_record::Frame frame;
  double minMz = 0, maxMz = 0;
  float minMob = 0, maxMob = 0;
  // A fresh frame has no open spectrum and no mobility yet, so there is no first or last entry to
  // take a bound from; both helpers throw instead of reading one.
  EXPECT_THROW(structured_record::addToFrame(frame, 1.0f, minMz, maxMz), std::logic_error);
  EXPECT_THROW(structured_record::updateMinMaxMob(frame, minMob, maxMob), std::logic_error);
}

TEST(StructuredClusterContainer, ReleasedRecordsReadEmptyAndBadIndexesAreRefused) {
  StructuredClusterContainer store;
  store.add(tableOf({{10.0f, 1.0f, 500, 1}}));
  store.add(tableOf({{12.0f, 1.0f, 600, 2}}));
  // Releasing frees the record but keeps its index: the second record is still found at 1
  // afterwards. A released index reads as empty, while an index never given out throws.
  store.release(0);
  store.release(0);  // already released: nothing happens
  EXPECT_EQ(store.record(0), nullptr);
  EXPECT_TRUE(store.read(0).empty());
  EXPECT_EQ(store.reader(0).next(), StructuredClusterReader::kEnd);
  EXPECT_EQ(peaksOf(store.read(1)), (std::vector<Peak>{{12.0f, 1.0f, 600, 2}}));
  EXPECT_THROW(store.read(2), std::logic_error);
  EXPECT_THROW(store.release(2), std::logic_error);
  store.release(1);
  EXPECT_TRUE(store.pool().blocks().empty());  // the last record took its block with it
}

TEST(StructuredClusterContainer, RecordsReleasedInTheirOrderGiveTheirBlocksBackAsTheyGo) {
  // About 48 MB of records from one thread; the rasterization releases them in about this order.
  std::vector<Peak> peaks;
  // All peaks share one retention time and mobility, so a record is one frame with one spectrum:
  // 64 + 8 + 8 + 12 x 10000 = 120080 bytes, and 400 of them make about 48 MB.
  for (int k = 0; k < 10000; ++k) peaks.push_back({10.0f, 1.0f, 500.0 + 0.01 * k, 1.0f});
  StoreTable const table = tableOf(peaks);
  StructuredClusterContainer store;
  for (int i = 0; i < 400; ++i) store.add(table);
  // Sums the capacity of the blocks, not the bytes in use, because the test asks what the pool
  // still holds and not what the records need.
  auto const heldBytes = [&] {
    std::uint64_t bytes = 0;
    for (auto const& block : store.pool().blocks()) bytes += block.capacity;
    return bytes;
  };
  std::uint64_t const before = heldBytes();
  // Releases the older half in the order of adding. The bound of six tenths allows the half still
  // stored plus a tenth for blocks that are only partly free.
  for (std::size_t i = 0; i < 200; ++i) store.release(i);
  // Blocks doubling to the pool's usual cap would keep the newest, which holds most records.
  EXPECT_LE(heldBytes(), before * 6 / 10) << "of " << before << " bytes after half the records";
  for (std::size_t i = 200; i < 400; ++i) store.release(i);
  EXPECT_TRUE(store.pool().blocks().empty());
}

TEST(PeakTableHash, CombinesTheColumnsRowByRowInColumnOrder) {
  // Worked out by hand from the mixing formula: one row (rt 1, mobility 0.5, m/z 2, intensity 3).
  EXPECT_EQ(peakTableHash(tableOf({{1.0f, 0.5f, 2.0, 3.0f}})), 0x60db08a29c67cb76u);
  LcmsPeakList lcms;
  // The LC-MS row has no mobility column, so its hash combines three values, not four, and needs
  // an expected number of its own.
  lcms.push_back({1.0f, 2.0, 3.0f});
  EXPECT_EQ(peakTableHash(lcms), 0x66599a5f78c6893fu);
  // With no row to mix in, the hash stays at its start value 0 for either table type, so empty
  // tables of both types hash alike.
  EXPECT_EQ(peakTableHash(StoreTable()), 0u);
  EXPECT_EQ(peakTableHash(LcmsPeakList()), 0u);
  // Row order matters.
  EXPECT_NE(peakTableHash(tableOf({{1, 1, 1, 1}, {2, 2, 2, 2}})), peakTableHash(tableOf({{2, 2, 2, 2}, {1, 1, 1, 1}})));
}

}  // namespace
}  // namespace qarn::algorithm::cluster_deisotoping
