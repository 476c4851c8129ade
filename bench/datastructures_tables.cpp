// bench-deps: datastructures
// Tagged tables at scale: building a table of peaks (m/z, intensity, retention time, mobility)
// from column vectors and row by row, scanning it column-wise, through row references, through
// const row iteration and through row handles, and iterating a nested LC-MS map through the
// zoomed view against plain nested loops. Column scans should run at memory speed.
#include <datastructures/lcms_map.hpp>
#include <datastructures/row_functors.hpp>
#include <datastructures/rowwise_handle_table.hpp>
#include <datastructures/table_c.hpp>
#include <datastructures/zoomed_table_view.hpp>

#include <benchmark/benchmark.h>
#include <boost/make_shared.hpp>

#include <cstdint>
#include <numeric>
#include <vector>

namespace {

using namespace qarn::algorithm;

using Peaks4D = TableC<AttributeList<Attribute<tags::MZ, double>, Attribute<tags::Intensity, float>,
                                     Attribute<tags::RT, float>, Attribute<tags::Mobility, float>>>;
// Sum of the element sizes of the four columns, 8 + 3 * 4 = 20 bytes. It leaves out the padding a
// row struct would have, so every scan reports the bytes of the values themselves: ten million
// peaks count as 200 MB per pass.
constexpr std::int64_t bytesPerPeak = sizeof(double) + 3 * sizeof(float);

// Fills the columns from the row number alone, so each benchmark sees the same data. The retention
// time uses integer division and steps up once per 10000 rows, while m/z rises steadily and
// mobility repeats every 700 rows. Row 12345 gets m/z 101.2345, intensity 345, retention time 1
// and mobility 0.6 + 445 * 0.001 = 1.045.
Peaks4D makePeaks(std::size_t n) {
  std::vector<double> mz(n);
  std::vector<float> intensity(n), rt(n), mobility(n);
  for (std::size_t i = 0; i < n; ++i) {
    mz[i] = 100.0 + 1e-4 * static_cast<double>(i);
    intensity[i] = static_cast<float>(i % 1000);
    rt[i] = static_cast<float>(i / 10000);
    mobility[i] = 0.6f + static_cast<float>(i % 700) * 1e-3f;
  }
  // The arguments follow the order of the attribute list in Peaks4D. Three of the columns are
  // float vectors, so the compiler would not notice if two of them were swapped.
  return Peaks4D(std::move(mz), std::move(intensity), std::move(rt), std::move(mobility));
}

// The timed part includes allocating and filling the four vectors in makePeaks as well as building
// and destroying the table, so the result is the whole cost of getting a table from computed
// values.
void BM_BuildFromColumns(benchmark::State& state) {
  auto const n = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    Peaks4D t = makePeaks(n);
    benchmark::DoNotOptimize(t.getColumn<tags::MZ>().data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_BuildRowByRow(benchmark::State& state) {
  auto const n = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    Peaks4D t;
    // Reserving first keeps regrowth of the columns out of the measurement; what remains is the
    // cost of appending one row to four columns.
    t.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
      t.push_back({100.0 + 1e-4 * static_cast<double>(i), static_cast<float>(i % 1000),
                   static_cast<float>(i / 10000), 0.7f});
    benchmark::DoNotOptimize(t.getColumn<tags::MZ>().data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The baseline for the row-wise scans below. They evaluate the same expression over the same data,
// so a difference in bytes per second comes from the way the rows are accessed.
void BM_ScanColumns(benchmark::State& state) {
  Peaks4D const t = makePeaks(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    // The column references are fetched once per pass, outside the inner loop, which then only
    // indexes four arrays.
    auto const& mz = t.getColumn<tags::MZ>();
    auto const& intensity = t.getColumn<tags::Intensity>();
    auto const& rt = t.getColumn<tags::RT>();
    auto const& mobility = t.getColumn<tags::Mobility>();
    double sum = 0;
    for (std::size_t i = 0; i < t.size(); ++i) sum += mz[i] * intensity[i] + rt[i] + mobility[i];
    // Marks the sum as used; otherwise the compiler could drop the whole scan as dead code.
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0) * bytesPerPeak);
}

void BM_ScanRowReferences(benchmark::State& state) {
  // The table is not const here, unlike in the column scan and the const iteration, so getRow is
  // called on a mutable table and this measures the mutable row access.
  Peaks4D t = makePeaks(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    double sum = 0;
    for (std::size_t i = 0; i < t.size(); ++i) {
      auto row = t.getRow(i);
      sum += row.get<tags::MZ>() * row.get<tags::Intensity>() + row.get<tags::RT>() + row.get<tags::Mobility>();
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0) * bytesPerPeak);
}

void BM_ScanConstRowIteration(benchmark::State& state) {
  Peaks4D const t = makePeaks(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    double sum = 0;
    for (auto row : t)
      sum += row.get<tags::MZ>() * row.get<tags::Intensity>() + row.get<tags::RT>() + row.get<tags::Mobility>();
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0) * bytesPerPeak);
}

// Handles in table order and in a shuffled order (as after sorting by another attribute).
void scanHandles(benchmark::State& state, bool shuffled) {
  auto const n = static_cast<std::size_t>(state.range(0));
  // A handle is made from a shared pointer and a row number, so the table has to be owned by a
  // boost::shared_ptr rather than live on the stack.
  auto table = boost::make_shared<Peaks4D>(makePeaks(n));
  RowwiseHandleTable<Peaks4D> handles;
  handles.reserve(n);
  for (std::size_t i = 0; i < n; ++i) handles.push_back(TableRowHandle<Peaks4D>(table, i));
  // Rows with equal mobility lie 700 apart in the table (0, 700, 1400 and so on), so after
  // sorting, handles that are neighbours point to distant rows and the scan loses its sequential
  // memory access. The sort runs before the timed loop and is not measured.
  if (shuffled)
    std::sort(handles.begin(), handles.end(), CompareRowsByAttribute<TableRowHandle<Peaks4D>, tags::Mobility>());
  for (auto _ : state) {
    double sum = 0;
    for (auto const& h : handles) {
      auto row = h.getRow();
      sum += row.get<tags::MZ>() * row.get<tags::Intensity>() + row.get<tags::RT>() + row.get<tags::Mobility>();
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0) * bytesPerPeak);
}
void BM_ScanRowHandlesInOrder(benchmark::State& state) { scanHandles(state, false); }
void BM_ScanRowHandlesSorted(benchmark::State& state) { scanHandles(state, true); }

// range(0) spectra of 1000 peaks each; every 10th spectrum is empty.
LCMSMap makeMap(std::size_t spectra) {
  LCMSMap map;
  map.reserve(spectra);
  for (std::size_t s = 0; s < spectra; ++s) {
    // Spectra 0, 10, 20 and so on are empty, so the very first one is too. Iterating the map thus
    // has to skip empty peak lists at the start as well as in the middle. With 11 spectra, 0 and
    // 10 are empty and 9000 peaks remain.
    std::size_t const n = s % 10 == 0 ? 0 : 1000;
    std::vector<double> mz(n), index(n);
    std::vector<float> intensity(n);
    for (std::size_t i = 0; i < n; ++i) {
      mz[i] = 100.0 + static_cast<double>(i);
      index[i] = static_cast<double>(i);
      intensity[i] = static_cast<float>(i % 97);
    }
    // The spectrum number serves as retention time and as both integer fields, and the
    // transformation pointer stays null. The peak vectors are moved since they are made anew for
    // each spectrum.
    map.push_back({static_cast<float>(s), s, s, Peaklist(std::move(mz), std::move(index), std::move(intensity)),
                   TrafoPtr()});
  }
  return map;
}

void BM_ZoomIteration(benchmark::State& state) {
  LCMSMap const map = makeMap(static_cast<std::size_t>(state.range(0)));
  ZoomedTableView<LCMSMap, tags::Peaklist> const view(map);
  // Declared outside the loop because the item count needs it afterwards. It is reset in every
  // pass, so at the end it holds the peaks of one pass, which are then multiplied by the number of
  // passes.
  std::int64_t peaks = 0;
  for (auto _ : state) {
    double sum = 0;
    peaks = 0;
    for (auto it = view.begin(); it != view.end(); ++it) {
      auto item = *it;
      // m/z and intensity come from the peak, the retention time from the spectrum that contains
      // it; the zoomed item offers both levels as one row.
      sum += item.get<tags::MZ>() * item.get<tags::Intensity>() + item.get<tags::RT>();
      ++peaks;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * peaks);
}

// Computes the same sum as the zoomed iteration with the columns of each spectrum fetched once.
// Peaks are counted per spectrum instead of one by one, so the inner loop holds nothing but the
// arithmetic.
void BM_NestedLoopsForComparison(benchmark::State& state) {
  LCMSMap const map = makeMap(static_cast<std::size_t>(state.range(0)));
  std::int64_t peaks = 0;
  for (auto _ : state) {
    double sum = 0;
    peaks = 0;
    auto const& lists = map.getColumn<tags::Peaklist>();
    auto const& rts = map.getColumn<tags::RT>();
    for (std::size_t s = 0; s < map.size(); ++s) {
      auto const& mz = lists[s].getColumn<tags::MZ>();
      auto const& intensity = lists[s].getColumn<tags::Intensity>();
      for (std::size_t i = 0; i < mz.size(); ++i) sum += mz[i] * intensity[i] + rts[s];
      peaks += static_cast<std::int64_t>(mz.size());
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * peaks);
}

constexpr std::int64_t tenMillion = 10'000'000;

BENCHMARK(BM_BuildFromColumns)->Arg(tenMillion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildRowByRow)->Arg(tenMillion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanColumns)->Arg(tenMillion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanRowReferences)->Arg(tenMillion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanConstRowIteration)->Arg(tenMillion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanRowHandlesInOrder)->Arg(tenMillion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanRowHandlesSorted)->Arg(tenMillion)->Unit(benchmark::kMillisecond);
// Of the spectra 0 to 11111, 1112 have a number divisible by 10 and are empty; the other 10000
// hold 1000 peaks each. Both map benchmarks need the same argument to stay comparable.
BENCHMARK(BM_ZoomIteration)->Arg(11'112)->Unit(benchmark::kMillisecond);  // 10^7 peaks
BENCHMARK(BM_NestedLoopsForComparison)->Arg(11'112)->Unit(benchmark::kMillisecond);

}  // namespace
