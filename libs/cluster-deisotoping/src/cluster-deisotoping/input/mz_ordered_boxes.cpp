/*
 * Copies the entries of a box tree into flat arrays ordered for lookup by retention time, then by
 * m/z. The retention-time axis is cut into equal bins; an entry is stored once in each bin it
 * overlaps, so neighbouring bins can repeat it, and its rank tells the copies apart. Entries
 * unsuited to bins go to a separate short list. `m_values` is filled last, so while it is empty
 * `answers` refuses every box, whatever the other members hold.
 */
#include <cluster-deisotoping/input/mz_ordered_boxes.hpp>

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace qarn::algorithm::cluster_deisotoping {
namespace {

/// Whether a float holds `x` exactly.
bool exactAsFloat(double x) { return static_cast<double>(static_cast<float>(x)) == x; }

}  // namespace

MzOrderedBoxes::MzOrderedBoxes(BoxRTree const& tree) {
  std::size_t const n = tree.size();
  constexpr std::uint64_t kMax32 = std::numeric_limits<std::uint32_t>::max();
  // Ranks and values are kept in 32 bits, so a larger tree is not indexed.
  if (n == 0 || n >= kMax32) return;
  // The entries in the tree's order, their rank the position there.
  std::vector<Record> all(n);
  std::vector<std::uint32_t> values(n);
  std::size_t count = 0;
  bool taken = true;
  tree.forEachEntry([&](double const* lower, double const* upper, std::uint64_t value) {
    if (!taken) return;
    // One unfit entry gives up the whole index. Retention times must survive the narrowing to
    // float unchanged, or comparisons on the records could differ from those on the tree's
    // doubles.
    if (count >= n || value >= kMax32 || std::isnan(lower[0]) || std::isnan(lower[1]) || std::isnan(upper[0]) ||
        std::isnan(upper[1]) || !exactAsFloat(lower[0]) || !exactAsFloat(upper[0])) {
      taken = false;
      return;
    }
    all[count] = Record{lower[1], upper[1], static_cast<float>(lower[0]), static_cast<float>(upper[0])};
    values[count] = static_cast<std::uint32_t>(value);
    ++count;
  });
  if (!taken || count != n) return;

  // The entries the bins suit: finite, at most kWidestMz wide in m/z.
  auto const binnable = [](Record const& r) {
    return std::isfinite(r.mzLower) && std::isfinite(r.mzUpper) && std::isfinite(r.rtLower) &&
           std::isfinite(r.rtUpper) && r.mzUpper - r.mzLower <= kWidestMz;
  };
  double rtLow = std::numeric_limits<double>::infinity();
  double rtHigh = -rtLow;
  double mzLow = rtLow;
  double mzHigh = -rtLow;
  double widest = 0.0;
  std::vector<double> lengths;
  lengths.reserve(n);
  for (Record const& r : all) {
    if (!binnable(r)) continue;
    rtLow = std::min(rtLow, static_cast<double>(r.rtLower));
    rtHigh = std::max(rtHigh, static_cast<double>(r.rtUpper));
    mzLow = std::min(mzLow, r.mzLower);
    // The upper end takes lower bounds as well, because the steps index only where entries begin.
    mzHigh = std::max(mzHigh, r.mzLower);
    widest = std::max(widest, r.mzUpper - r.mzLower);
    lengths.push_back(static_cast<double>(r.rtUpper) - static_cast<double>(r.rtLower));
  }
  if (lengths.empty()) return;
  auto const middle = lengths.begin() + static_cast<std::ptrdiff_t>(lengths.size() / 2);
  std::nth_element(lengths.begin(), middle, lengths.end());
  double const span = std::max(rtHigh - rtLow, 0.0);
  m_rtOrigin = rtLow;
  m_mzOrigin = mzLow;
  m_reach = std::max(2.0 * widest, kNarrowestReach);
  m_steps = static_cast<std::size_t>(std::floor((mzHigh - mzLow) / kMzStep)) + 1;
  if (m_steps > kMostStepCells) return;
  std::size_t const mostBins = std::max<std::size_t>(1, std::min(kMostBinCount, kMostStepCells / m_steps));
  // The floor of 1e-3 keeps the divisor above zero when all entries share one time. With a span of
  // 10 and `mostBins` 4, the second term gives at least 2.5; at exactly 2.5 the next line computes
  // 4 + 1 bins and caps them at 4.
  m_binLength = std::max({kBinLengths * *middle, span / static_cast<double>(mostBins), 1e-3});
  m_binCount = std::min(mostBins, static_cast<std::size_t>(std::floor(span / m_binLength)) + 1);

  // The entries of each bin, counted, then placed in rank order.
  std::vector<std::size_t> counts(m_binCount + 1, 0);
  std::vector<std::uint32_t> apart;
  for (std::size_t r = 0; r < n; ++r) {
    Record const& e = all[r];
    // Non-finite entries are sorted out first, so `binOf` is not asked about them here.
    if (!binnable(e) || binOf(e.rtUpper) - binOf(e.rtLower) >= kMostBins) {
      apart.push_back(static_cast<std::uint32_t>(r));
      continue;
    }
    // Counting one place higher turns the running sum into start offsets: bins holding 2, 0 and 3
    // entries give 0, 2, 2, 5.
    for (std::size_t b = binOf(e.rtLower); b <= binOf(e.rtUpper); ++b) ++counts[b + 1];
  }
  if (apart.size() > kMostApart) return;
  std::partial_sum(counts.begin(), counts.end(), counts.begin());
  m_binStarts = counts;
  std::size_t const placed = counts.back();
  // The step table stores positions in `bins` as 32-bit numbers, and repeated entries can push
  // `placed` above `n`.
  if (placed >= kMax32) return;
  // Each entry with its rank, so that the bins sort without looking elsewhere.
  struct Placed {
    Record record;
    std::uint32_t rank;
  };
  std::vector<Placed> bins(placed);
  std::vector<std::size_t> next(counts.begin(), counts.end() - 1);
  std::size_t a = 0;
  for (std::size_t r = 0; r < n; ++r) {
    // `apart` was filled in ascending rank, so one cursor is enough to skip its entries.
    if (a < apart.size() && apart[a] == r) {
      ++a;
      continue;
    }
    Record const& e = all[r];
    for (std::size_t b = binOf(e.rtLower); b <= binOf(e.rtUpper); ++b)
      bins[next[b]++] = Placed{e, static_cast<std::uint32_t>(r)};
  }
  // Each bin by lower m/z bound (rank on ties), and where each m/z step starts in it.
  m_records.resize(placed);
  m_ranks.resize(placed);
  m_stepStarts.assign(m_binCount * (m_steps + 1), 0);
  tbb::parallel_for(tbb::blocked_range<std::size_t>(0, m_binCount, 1), [&](tbb::blocked_range<std::size_t> const& range) {
    for (std::size_t b = range.begin(); b < range.end(); ++b) {
      std::size_t const begin = m_binStarts[b];
      std::size_t const end = m_binStarts[b + 1];
      std::sort(bins.begin() + static_cast<std::ptrdiff_t>(begin), bins.begin() + static_cast<std::ptrdiff_t>(end),
                [](Placed const& x, Placed const& y) {
                  return x.record.mzLower < y.record.mzLower || (x.record.mzLower == y.record.mzLower && x.rank < y.rank);
                });
      std::size_t i = begin;
      // `i` only moves forward, so an empty step repeats the next start: entries from position 10
      // in steps 0, 0 and 2 give 10, 12, 12, 13. Bins occupy separate ranges, so the tasks need no
      // lock.
      for (std::size_t k = 0; k <= m_steps; ++k) {
        while (i < end && stepOf(bins[i].record.mzLower) < k) ++i;
        m_stepStarts[b * (m_steps + 1) + k] = static_cast<std::uint32_t>(i);
      }
      for (i = begin; i < end; ++i) {
        m_records[i] = bins[i].record;
        m_ranks[i] = bins[i].rank;
      }
    }
  });
  for (std::uint32_t const r : apart) {
    m_apart.push_back(all[r]);
    m_apartRanks.push_back(r);
  }
  m_values = std::move(values);
}

bool MzOrderedBoxes::answers(box_type const& box) const {
  if (m_values.empty()) return false;
  double const rtLo = boost::geometry::get<boost::geometry::min_corner, 0>(box);
  double const rtHi = boost::geometry::get<boost::geometry::max_corner, 0>(box);
  double const mzLo = boost::geometry::get<boost::geometry::min_corner, 1>(box);
  double const mzHi = boost::geometry::get<boost::geometry::max_corner, 1>(box);
  if (std::isnan(rtLo) || std::isnan(rtHi) || std::isnan(mzLo) || std::isnan(mzHi)) return false;
  if (!std::isinf(mzLo) && std::abs(mzLo) > kLargestQueryMz) return false;
  std::size_t const first = binOf(rtLo);
  std::size_t const last = binOf(rtHi);
  // The box may touch two adjacent bins at most: 4 and 5 pass, 4 and 6 do not.
  return last >= first && last - first <= 1;
}

}  // namespace qarn::algorithm::cluster_deisotoping
