#include <cluster-deisotoping/raster/mobility_pair_split.hpp>

#include <cluster-deisotoping/store/structured_cluster_container.hpp>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace qarn::algorithm::cluster_deisotoping {
namespace {

/// Records per chunk of the pass that picks the clusters whose widths are sampled.
constexpr std::size_t kEligibleChunk = 4096;

/// A Gaussian's full width at half maximum in sigmas: 2 sqrt(2 ln 2).
constexpr double kHalfMaxWidthPerSigma = 2.3548200450309493;
/// One peak must leave at least this share of the profile's power (sum of squares) unexplained
/// (a partner at 1/8 of the other ion's height, 3 sigmas away, leaves about 1.5 to 2.5 %; one
/// ion with noise passes on to the pair's fit below, which must halve what one peak leaves) ...
constexpr double kMinUnexplained = 0.015;
/// ... and the pair at most this share of what one peak leaves.
constexpr double kResidualRatio = 0.5;
/// The fitted peaks lie at least kMinSeparation and at most kMaxSeparation sigmas apart: closer
/// ones cannot be told from one wider ion, farther ones have a valley.
constexpr double kMinSeparation = 2.0;
constexpr double kMaxSeparation = 6.0;

/// Where the intensity per mobility unit falls below `half` walking from cell `peak` by `step`
/// (-1 or +1), interpolated between cell centres; the outer edge of the end cell when it never
/// does.
double halfCrossing(MobilityProfile const& p, std::size_t peak, double half, int step) {
  auto j = static_cast<std::ptrdiff_t>(peak);
  auto const n = static_cast<std::ptrdiff_t>(p.cells());
  for (;;) {
    std::ptrdiff_t const next = j + step;
    auto const uj = static_cast<std::size_t>(j);
    if (next < 0 || next >= n) return p.centre[uj] + 0.5 * step * p.size[uj];
    auto const un = static_cast<std::size_t>(next);
    double const inner = p.mass[uj] / p.size[uj];
    double const outer = p.mass[un] / p.size[un];
    if (outer < half) return p.centre[uj] + (p.centre[un] - p.centre[uj]) * (inner - half) / (inner - outer);
    j = next;
  }
}

/// The spread that binning into cells of `cellSize` and a box of `box` cells add, squared.
double smoothingVariance(double cellSize, int box) {
  double const b = static_cast<double>(std::max(box, 1)) * cellSize;
  return b * b / 12.0;
}

/// Fills `profile` (sized to `raw`) from the raw cell sums `raw` of cells `first` onwards of
/// `axis`: each cell summed with its neighbours in a box of `box` cells centred on it (cells
/// beyond the ends count 0), as the images are filtered: neighbouring cells' deposits scatter far
/// more than the ion's profile.
void smooth(std::vector<double> const& raw, Raster1D<float> const& axis, std::size_t first, int box,
            MobilityProfile& profile) {
  std::size_t const n = raw.size();
  std::ptrdiff_t const below = std::max(box, 1) / 2;
  std::ptrdiff_t const above = std::max(box, 1) - 1 - below;
  auto const count = static_cast<std::ptrdiff_t>(n);
  for (std::ptrdiff_t j = 0; j < count; ++j) {
    double sum = 0.0;
    for (std::ptrdiff_t k = std::max<std::ptrdiff_t>(j - below, 0); k <= std::min(j + above, count - 1); ++k)
      sum += raw[static_cast<std::size_t>(k)];
    auto const u = static_cast<std::size_t>(j);
    profile.mass[u] = sum;
    double const lower = static_cast<double>(axis.lowerEdge(first + u));
    double const upper = static_cast<double>(axis.upperBounds[first + u]);
    profile.centre[u] = 0.5 * (lower + upper);
    // A cell of no width (equal bounds) would give an infinite density: count it as a tiny one.
    profile.size[u] = std::max(upper - lower, 1e-9);
  }
}

/// Sizes `profile` and the raw cell sums `raw` to cells `first` to `last` of `axis` (all zero);
/// false when that range is empty or outside the axis (the profile is then empty).
bool startProfile(Raster1D<float> const& axis, std::size_t first, std::size_t last, MobilityProfile& profile,
                  std::vector<double>& raw) {
  std::size_t const n = last >= first && last < axis.size() ? last - first + 1 : 0;
  profile.mass.assign(n, 0.0);
  profile.centre.resize(n);
  profile.size.resize(n);
  raw.assign(n, 0.0);
  return n != 0;
}

}  // namespace

std::size_t MobilityProfile::top() const {
  return mass.empty() ? 0 : static_cast<std::size_t>(std::max_element(mass.begin(), mass.end()) - mass.begin());
}

double MobilityProfile::total() const {
  double sum = 0.0;
  for (double const m : mass) sum += m;
  return sum;
}

double MobilityProfile::spread() const {
  double sum = 0.0, first = 0.0;
  for (std::size_t j = 0; j < cells(); ++j) {
    sum += mass[j];
    first += mass[j] * centre[j];
  }
  if (!(sum > 0.0)) return 0.0;
  double const mean = first / sum;
  double second = 0.0;
  for (std::size_t j = 0; j < cells(); ++j) second += mass[j] * (centre[j] - mean) * (centre[j] - mean);
  return std::sqrt(second / sum);
}

double MobilityProfile::halfMaxWidth() const {
  if (mass.empty()) return 0.0;
  std::size_t peak = 0;
  for (std::size_t j = 1; j < cells(); ++j)
    if (mass[j] / size[j] > mass[peak] / size[peak]) peak = j;
  double const highest = mass[peak] / size[peak];
  if (!(highest > 0.0)) return 0.0;
  double const half = 0.5 * highest;
  return halfCrossing(*this, peak, half, 1) - halfCrossing(*this, peak, half, -1);
}

MobilityPairSplit::MobilityPairSplit(double typicalSigma, int box, double widthFactor, double spreadFactor,
                                     double minShare, double widthRange)
    : m_typicalSigma(typicalSigma),
      m_box(box),
      m_widthFactor(widthFactor),
      m_spreadFactor(spreadFactor),
      m_minShare(std::clamp(minShare, 0.0, 0.5)),
      m_widthRange(std::isfinite(widthRange) ? std::clamp(widthRange, 1.0, kMaxWidthRange) : 1.0),
      m_enabled(typicalSigma > 0.0 && widthFactor > 0.0 && spreadFactor > 0.0 &&
                std::isfinite(typicalSigma * widthFactor * spreadFactor)) {}

void MobilityPairSplit::profileOf(StructuredClusterReader reader, Raster1D<float> const& axis, std::size_t first,
                                  std::size_t last, int box, MobilityProfile& profile) {
  thread_local std::vector<double> raw;
  if (!startProfile(axis, first, last, profile, raw)) return;
  std::size_t cell = first;
  for (int step = reader.next(); step != StructuredClusterReader::kEnd; step = reader.next()) {
    if (step == StructuredClusterReader::kNewFrame) {
      cell = first;
      continue;
    }
    cell = axis.advance(cell, last, reader.spectrumMobility());
    double sum = 0.0;
    for (float const v : reader.intensityRange()) sum += static_cast<double>(v);
    raw[cell - first] += sum;
  }
  smooth(raw, axis, first, box, profile);
}

void MobilityPairSplit::profileOf(StoreTable const& peaks, Raster1D<float> const& axis, std::size_t first,
                                  std::size_t last, int box, MobilityProfile& profile) {
  thread_local std::vector<double> raw;
  if (!startProfile(axis, first, last, profile, raw)) return;
  auto const& mobility = peaks.getColumn<tags::Mobility>();
  auto const& intensity = peaks.getColumn<tags::Intensity>();
  for (std::size_t k = 0; k < peaks.size(); ++k) {
    std::size_t const cell = std::clamp(axis.cellOf(mobility[k]), first, last);
    raw[cell - first] += static_cast<double>(intensity[k]);
  }
  smooth(raw, axis, first, box, profile);
}

double MobilityPairSplit::cellSize(Raster1D<float> const& axis, std::size_t cell) {
  if (cell >= axis.size()) return 0.0;
  return static_cast<double>(axis.upperBounds[cell]) - static_cast<double>(axis.lowerEdge(cell));
}

double MobilityPairSplit::ownSigma(double spread, double cellSize, int box) {
  double const own = spread * spread - smoothingVariance(cellSize, box);
  return own > 0.0 ? std::sqrt(own) : 0.0;
}

double MobilityPairSplit::typicalSigma(StructuredClusterContainer const& store, Raster const& raster, int box) {
  return ionWidths(store, raster, box).typicalSigma;
}

MobilityPairSplit::IonWidths MobilityPairSplit::ionWidths(StructuredClusterContainer const& store, Raster const& raster,
                                                          int box) {
  if (raster.mob.size() == 0) return {};
  // The records with enough peaks, in store order: fixed chunks of headers read on the pool.
  std::size_t const records = store.size();
  std::vector<std::vector<std::size_t>> chunks((records + kEligibleChunk - 1) / kEligibleChunk);
  tbb::parallel_for(std::size_t{0}, chunks.size(), [&](std::size_t c) {
    for (std::size_t i = c * kEligibleChunk; i < std::min(records, (c + 1) * kEligibleChunk); ++i) {
      std::byte const* record = store.record(i);
      if (record != nullptr && StructuredClusterReader(record).numPeaks() >= kMinPeaks) chunks[c].push_back(i);
    }
  });
  std::vector<std::size_t> eligible;
  for (std::vector<std::size_t> const& chunk : chunks) eligible.insert(eligible.end(), chunk.begin(), chunk.end());
  if (eligible.empty()) return {};
  std::size_t const stride = (eligible.size() + kWidthSample - 1) / kWidthSample;
  std::size_t const count = (eligible.size() + stride - 1) / stride;
  // (intensity, sigma) of each sampled cluster; sigma 0 where there is none.
  std::vector<std::pair<double, double>> sampled(count, {0.0, 0.0});
  std::size_t const lastCell = raster.mob.size() - 1;
  tbb::parallel_for(tbb::blocked_range<std::size_t>(0, count, 64), [&](tbb::blocked_range<std::size_t> const& range) {
    MobilityProfile profile;
    for (std::size_t k = range.begin(); k < range.end(); ++k) {
      StructuredClusterReader const reader(store.record(eligible[k * stride]));
      std::size_t const first = std::min(raster.mob.cellOf(reader.mobInterval().lower), lastCell);
      std::size_t const last = std::min(raster.mob.cellOf(reader.mobInterval().upper, first), lastCell);
      // A profile of one or two cells tells nothing of the width.
      if (last < first + 2) continue;
      profileOf(reader, raster.mob, first, last, box, profile);
      double const sigma = ownSigma(profile.spread(), profile.size[profile.top()], box);
      if (sigma > 0.0 && std::isfinite(sigma)) sampled[k] = {profile.total(), sigma};
    }
  });
  std::erase_if(sampled, [](std::pair<double, double> const& s) { return !(s.second > 0.0); });
  if (sampled.empty()) return {};
  // The more intense half: a weak cluster's profile is cut short where its tails sink into the
  // noise, so its spread comes out too narrow. Ties in intensity are broken by the sigma, so that
  // the result does not depend on the order of the store.
  std::sort(sampled.begin(), sampled.end());
  std::vector<double> strong;
  strong.reserve(sampled.size() - sampled.size() / 2);
  for (std::size_t k = sampled.size() / 2; k < sampled.size(); ++k) strong.push_back(sampled[k].second);
  std::sort(strong.begin(), strong.end());
  IonWidths widths;
  widths.typicalSigma = strong[strong.size() / 2];
  double const lower = strong[strong.size() / 4];
  double const upper = strong[(3 * strong.size()) / 4];
  widths.range = lower > 0.0 ? std::clamp(upper / lower, 1.0, kMaxWidthRange) : 1.0;
  return widths;
}

bool MobilityPairSplit::resolves(double cellSize) const {
  return m_enabled && m_typicalSigma >= kMinSigmaCells * cellSize;
}

std::size_t MobilityPairSplit::cut(MobilityProfile const& profile) const {
  std::size_t const n = profile.cells();
  if (!m_enabled || n < 3 || n > kMaxCells) return 0;
  // An ion that spans few cells leaves no shape to judge: cells, not ions, make the profile.
  double const cell = profile.size[profile.top()];
  if (!resolves(cell)) return 0;
  // One ion's profile here: its own sigma widened by binning and the box at this cell width.
  double const sigma = std::sqrt(m_typicalSigma * m_typicalSigma + smoothingVariance(cell, m_box));
  if (!(sigma > 0.0) || !std::isfinite(sigma)) return 0;
  double const width = profile.halfMaxWidth();
  double const spread = profile.spread();
  if (width < m_widthFactor * kHalfMaxWidthPerSigma * sigma && spread < m_spreadFactor * sigma) return 0;

  // Fitted on the intensity per mobility unit. Peak positions at the cell centres and midway
  // between them; table[k * n + j] is the value of a unit peak at position k in cell j.
  std::size_t const m = 2 * n - 1;
  thread_local std::vector<double> table;
  thread_local std::vector<double> position;
  thread_local std::vector<double> density;
  thread_local std::vector<double> squares;
  thread_local std::vector<double> products;
  thread_local std::vector<double> masses;
  table.resize(m * n);
  position.resize(m);
  density.resize(n);
  squares.assign(m, 0.0);
  products.assign(m, 0.0);
  masses.assign(m, 0.0);
  double power = 0.0;
  for (std::size_t j = 0; j < n; ++j) {
    density[j] = profile.mass[j] / profile.size[j];
    power += density[j] * density[j];
  }
  double const total = profile.total();
  if (!(total > 0.0) || !(power > 0.0)) return 0;
  for (std::size_t k = 0; k < m; ++k)
    position[k] = k % 2 == 0 ? profile.centre[k / 2] : 0.5 * (profile.centre[k / 2] + profile.centre[k / 2 + 1]);
  double const scale = -0.5 / (sigma * sigma);
  for (std::size_t k = 0; k < m; ++k) {
    double* row = table.data() + k * n;
    for (std::size_t j = 0; j < n; ++j) {
      double const d = profile.centre[j] - position[k];
      row[j] = std::exp(scale * d * d);
      squares[k] += row[j] * row[j];
      products[k] += row[j] * density[j];
      masses[k] += row[j] * profile.size[j];
    }
  }

  // One peak of the typical sigma, or of any sigma up to widthRange times it: the widest ion of
  // the run is one ion too.
  double bestOne = 0.0;
  for (std::size_t k = 0; k < m; ++k)
    if (products[k] > 0.0) bestOne = std::max(bestOne, products[k] * products[k] / squares[k]);
  if (m_widthRange > 1.0) {
    for (int w = 1; w < kOnePeakWidths; ++w) {
      double const wide = sigma * std::pow(m_widthRange, static_cast<double>(w) / (kOnePeakWidths - 1));
      double const wideScale = -0.5 / (wide * wide);
      for (std::size_t k = 0; k < m; ++k) {
        double square = 0.0;
        double product = 0.0;
        for (std::size_t j = 0; j < n; ++j) {
          double const d = profile.centre[j] - position[k];
          double const g = std::exp(wideScale * d * d);
          square += g * g;
          product += g * density[j];
        }
        if (product > 0.0 && square > 0.0) bestOne = std::max(bestOne, product * product / square);
      }
    }
  }
  double const residualOne = std::max(power - bestOne, 0.0);
  if (residualOne < kMinUnexplained * power) return 0;

  double bestTwo = 0.0;
  std::size_t k1Best = 0, k2Best = 0;
  double a1Best = 0.0, a2Best = 0.0;
  for (std::size_t k1 = 0; k1 < m; ++k1) {
    double const* g1 = table.data() + k1 * n;
    for (std::size_t k2 = k1 + 1; k2 < m; ++k2) {
      double const separation = std::abs(position[k2] - position[k1]);
      if (separation < kMinSeparation * sigma) continue;
      if (separation > kMaxSeparation * sigma) break;
      double const* g2 = table.data() + k2 * n;
      double cross = 0.0;
      for (std::size_t j = 0; j < n; ++j) cross += g1[j] * g2[j];
      double const det = squares[k1] * squares[k2] - cross * cross;
      if (!(det > 0.0)) continue;
      double const a1 = (squares[k2] * products[k1] - cross * products[k2]) / det;
      double const a2 = (squares[k1] * products[k2] - cross * products[k1]) / det;
      if (!(a1 > 0.0) || !(a2 > 0.0)) continue;
      double const explained = a1 * products[k1] + a2 * products[k2];
      if (explained <= bestTwo) continue;
      double const mass1 = a1 * masses[k1];
      double const mass2 = a2 * masses[k2];
      if (std::min(mass1, mass2) < m_minShare * (mass1 + mass2)) continue;
      bestTwo = explained;
      k1Best = k1;
      k2Best = k2;
      a1Best = a1;
      a2Best = a2;
    }
  }
  if (!(bestTwo > 0.0)) return 0;
  double const residualTwo = std::max(power - bestTwo, 0.0);
  if (!(residualTwo <= kResidualRatio * residualOne)) return 0;

  // Between the two peaks where their fitted heights are equal.
  double const mu1 = position[k1Best];
  double const mu2 = position[k2Best];
  double const x = std::clamp(0.5 * (mu1 + mu2) + sigma * sigma * std::log(a1Best / a2Best) / (mu2 - mu1), mu1, mu2);
  std::size_t first = 0;
  while (first < n && profile.centre[first] <= x) ++first;
  if (first < 1 || first >= n) return 0;
  double lower = 0.0;
  for (std::size_t j = 0; j < first; ++j) lower += profile.mass[j];
  if (std::min(lower, total - lower) < m_minShare * total) return 0;
  return first;
}

}  // namespace qarn::algorithm::cluster_deisotoping
