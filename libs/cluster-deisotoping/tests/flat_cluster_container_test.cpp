// The flat store: its packed records (also at unaligned addresses), the three ways to append,
// the ranges, the index errors and the content hash.
#include <cluster-deisotoping/store/flat_cluster_container.hpp>
#include <cluster-deisotoping/store/peak_table.hpp>
#include <cluster-deisotoping/store/structured_cluster_container.hpp>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace qarn::algorithm::cluster_deisotoping {
namespace {

struct Peak {
  float rt;
  float mobility;
  double mz;
  float intensity;
  bool operator==(Peak const&) const = default;
};

// Keeps the peaks in the given order and sorts nothing, so the caller decides whether the table is
// ordered.
StoreTable tableOf(std::vector<Peak> const& peaks) {
  StoreTable table;
  for (Peak const& p : peaks) table.push_back({p.rt, p.mobility, p.mz, p.intensity});
  return table;
}

// Reads record i back through getRanges, the store's own access path, and takes the peak count
// from the retention-time range for all four columns. Values are fetched by index through
// PackedRange because a record may start at an address that does not suit a double.
std::vector<Peak> peaksOf(FlatClusterContainer const& store, std::size_t i) {
  PackedRange<float> rt, mobility, intensity;
  PackedRange<double> mz;
  store.getRanges(i, rt, mobility, mz, intensity);
  std::vector<Peak> peaks;
  for (std::size_t j = 0; j < rt.size(); ++j) peaks.push_back({rt[j], mobility[j], mz[j], intensity[j]});
  return peaks;
}

// Turns the message of a std::logic_error into a value to compare. An exception of another type
// passes through and fails the test, and a call that does not throw gives a text that matches no
// expected message.
std::string logicErrorOf(std::function<void()> const& call) {
  try {
    call();
  } catch (std::logic_error const& e) {
    return e.what();
  }
  return "<no error>";
}

std::vector<Peak> const kOne{{5.0f, 0.7f, 300.5, 11.0f}};
std::vector<Peak> const kTwo{{10.0f, 1.0f, 500.25, 300.0f}, {11.0f, 0.9f, 500.5, 200.0f}};

TEST(FlatClusterContainer, RecordsAreFourPackedArraysBehindTheirPeakCount) {
  FlatClusterContainer store;
  store.append(tableOf(kOne));  // 28 bytes: the next record starts at an address that is 4 mod 8
  store.append(tableOf(kTwo));
  ASSERT_EQ(store.size(), 2u);
  // The m/z column of this record starts 8 + 2 * 4 + 2 * 4 = 24 bytes in, thus 52 bytes after the
  // start of the first record. If that one is aligned to 8, these doubles are not, which is the
  // case under test.
  std::byte const* second = store.records()[1];
  EXPECT_EQ(second - store.records()[0], 28);

  // The expected bytes are built column by column, not peak by peak: the count as a 64-bit
  // integer, both retention times, both mobilities, both m/z values, both intensities, with no
  // padding between them.
  std::vector<unsigned char> expected;
  auto put = [&](auto value) {
    unsigned char raw[sizeof(value)];
    std::memcpy(raw, &value, sizeof(value));
    expected.insert(expected.end(), raw, raw + sizeof(value));
  };
  put(std::uint64_t{2});
  put(10.0f), put(11.0f);
  put(1.0f), put(0.9f);
  put(500.25), put(500.5);
  put(300.0f), put(200.0f);
  // A peak takes three floats and one double, 20 bytes, so two peaks and the count make 48.
  ASSERT_EQ(expected.size(), 8u + 20 * 2);
  std::vector<unsigned char> actual(expected.size());
  std::memcpy(actual.data(), second, actual.size());
  EXPECT_EQ(actual, expected);

  EXPECT_EQ(peaksOf(store, 0), kOne);
  EXPECT_EQ(peaksOf(store, 1), kTwo);
  EXPECT_EQ(store.numPeaks(1), 2u);
}

TEST(FlatClusterContainer, AppendsFromAStructuredRecordAndFromAnotherStore) {
  // Two frames, the first with two spectra: the flat record gets the stored order.
  std::vector<Peak> const table{{10.0f, 1.0f, 501.0, 5.0f}, {10.0f, 0.9f, 499.0, 6.0f}, {11.0f, 1.0f, 500.0, 7.0f}};
  StructuredClusterContainer structured;
  structured.add(tableOf(kOne));
  structured.add(tableOf(table));

  FlatClusterContainer flat;
  for (std::size_t i = 0; i < structured.size(); ++i) {
    // Appending reads the reader to its end, so each record needs a new one.
    StructuredClusterReader reader = structured.reader(i);
    flat.append(reader);
    EXPECT_EQ(reader.next(), StructuredClusterReader::kEnd);  // left exhausted
  }
  EXPECT_EQ(peaksOf(flat, 0), kOne);
  // The two spectra at retention time 10 come back swapped, mobility 0.9 before 1.0, because the
  // flat record takes over the order of the structured store and not that of the source table.
  EXPECT_EQ(peaksOf(flat, 1),
            (std::vector<Peak>{{10.0f, 0.9f, 499.0, 6.0f}, {10.0f, 1.0f, 501.0, 5.0f}, {11.0f, 1.0f, 500.0, 7.0f}}));

  FlatClusterContainer copy;
  copy.append(flat, 1);
  copy.append(flat, 0);
  // A copy between stores has memory of its own but identical bytes: 8 + 20 * 3 = 68 for the
  // three-peak record. Record 1 is copied first and so becomes record 0 here.
  EXPECT_NE(copy.records()[0], flat.records()[1]);
  EXPECT_EQ(std::memcmp(copy.records()[0], flat.records()[1], 8 + 20 * 3), 0);
  EXPECT_EQ(peaksOf(copy, 1), kOne);

  // An empty structured record becomes an empty flat record.
  structured.add(StoreTable());
  StructuredClusterReader empty = structured.reader(2);
  flat.append(empty);
  EXPECT_TRUE(peaksOf(flat, 2).empty());
  flat.append(StoreTable());
  EXPECT_EQ(flat.numPeaks(3), 0u);
}

TEST(FlatClusterContainer, NumbersPastTheEndAndReleasedRecordsAreBadIndexes) {
  FlatClusterContainer store;
  store.append(tableOf(kOne));
  store.append(tableOf(kTwo));
  // Releasing keeps the slot: record 1 does not move down, number 0 becomes a bad index, and the
  // last check still finds kTwo under number 1.
  store.release(0);
  PackedRange<float> rt, mobility, intensity;
  PackedRange<double> mz;
  FlatClusterContainer other;
  struct Case {
    char const* what;
    std::function<void()> call;
  };
  Case const cases[] = {
      {"getRanges past the end", [&] { store.getRanges(2, rt, mobility, mz, intensity); }},
      {"getRanges of a released record", [&] { store.getRanges(0, rt, mobility, mz, intensity); }},
      {"append from a released record", [&] { other.append(store, 0); }},
      {"append from past the end", [&] { other.append(store, 7); }},
      {"hash over a released record", [&] { store.hash(); }},
      {"release past the end", [&] { store.release(2); }},
  };
  // One message covers all cases. The hash does not skip a released record but refuses the whole
  // store.
  for (Case const& c : cases) EXPECT_EQ(logicErrorOf(c.call), "in FlatClusterContainer: bad index") << c.what;
  // A refused append must not leave a half-made entry in the target.
  EXPECT_EQ(other.size(), 0u);
  EXPECT_EQ(peaksOf(store, 1), kTwo);
}

TEST(FlatClusterContainer, TheHashDependsOnThePeaksNotOnTheirRecords) {
  EXPECT_EQ(FlatClusterContainer().hash(), 0u);

  std::vector<Peak> all = kOne;
  all.insert(all.end(), kTwo.begin(), kTwo.end());
  // The same three peaks are split as 3, as 1 + 2 and as 1 + 0 + 2. Equal hashes mean that neither
  // record limits nor peak counts enter the hash.
  FlatClusterContainer together, apart, withEmpty;
  together.append(tableOf(all));
  apart.append(tableOf(kOne));
  apart.append(tableOf(kTwo));
  withEmpty.append(tableOf(kOne));
  withEmpty.append(StoreTable());
  withEmpty.append(tableOf(kTwo));
  EXPECT_EQ(together.hash(), apart.hash());
  EXPECT_EQ(together.hash(), withEmpty.hash());
  // The same sequence of values as the peak-table hash of all peaks.
  EXPECT_EQ(together.hash(), peakTableHash(tableOf(all)));

  FlatClusterContainer changed;
  changed.append(tableOf(kOne));
  std::vector<Peak> other = kTwo;
  // A change of one mobility from 0.9 to 0.91 must be enough to change the hash.
  other[1].mobility = 0.91f;
  changed.append(tableOf(other));
  EXPECT_NE(changed.hash(), apart.hash());
}


TEST(FlatClusterContainer, APreparedRecordIsListedOnlyByAppendAndOtherwiseGivenBack) {
  FlatClusterContainer store;
  // Sums the live allocations over the blocks of the pool, so it also counts a record that is
  // prepared but not yet listed, which size() does not show.
  auto const live = [&] {
    std::uint64_t n = 0;
    for (MemoryPool::BlockInfo const& block : store.pool().blocks()) n += block.liveCount;
    return n;
  };
  {
    // The pending record owns its memory: leaving this scope without an append returns it to the
    // pool, and the live count falls from 1 to 0.
    FlatClusterContainer::PendingRecord record = store.prepare(tableOf(kTwo));
    EXPECT_EQ(live(), 1u);
    EXPECT_EQ(store.size(), 0u);
  }
  EXPECT_EQ(live(), 0u);

  StructuredClusterContainer structured;
  structured.add(tableOf(kTwo));
  StructuredClusterReader reader = structured.reader(0);
  FlatClusterContainer::PendingRecord first = store.prepare(reader);
  FlatClusterContainer::PendingRecord second = store.prepare(tableOf(kOne));
  // Listed in the order of the appends, not of the preparation.
  store.append(std::move(second));
  // The append takes the memory over and leaves the moved-from record empty. That is why first
  // tests false below and a second append of it is refused with a message of its own, not the
  // bad-index one.
  store.append(std::move(first));
  EXPECT_FALSE(first);
  ASSERT_EQ(store.size(), 2u);
  EXPECT_EQ(peaksOf(store, 0), kOne);
  EXPECT_EQ(peaksOf(store, 1), kTwo);
  EXPECT_EQ(logicErrorOf([&] { store.append(std::move(first)); }), "in FlatClusterContainer::append: no record");
}

}  // namespace
}  // namespace qarn::algorithm::cluster_deisotoping
