#include <cluster-deisotoping/deisotoping2015/trace_coelution.hpp>

#include <cluster-deisotoping/deisotoping2015/deisotoping_search.hpp>
#include <cluster-deisotoping/deisotoping2015/match_patterns.hpp>
#include <cluster-deisotoping/input/input_data_base.hpp>
#include <cluster-deisotoping/misc/scratch_lease.hpp>
#include <cluster-deisotoping/parameters/deisotoping_parameters.hpp>
#include <cluster-deisotoping/pattern_source.hpp>
#include <cluster-deisotoping/peak_cluster.hpp>
#include <cluster-deisotoping/trace/joined_trace.hpp>
#include <cluster-deisotoping/trace/merged_samples.hpp>
#include <cluster-deisotoping/trace/signal_correlation.hpp>

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

namespace qarn::algorithm::cluster_deisotoping::deisotoping2015::detail {
namespace {

/// Whether retention times `inner` (ascending, not empty) lie within `outer`'s range.
bool within(std::span<float const> inner, std::span<float const> outer) {
  return !outer.empty() && inner.front() >= outer.front() && inner.back() <= outer.back();
}

/// The buffers of joinedCorrelates.
struct JoinScratch {
  std::vector<utils::TracePiece> pieces;
  std::vector<float> rt;
  std::vector<float> intensity;
};

/// How far from an LC-MS trace's m/z centroid (in isotope tolerances) the traces of a parallel
/// line are looked for (parallelTraces): lines closer than about a peak's width are centroided as
/// one in some spectra. Three tolerances are 21 ppm at the 7 ppm of the bundled LC-MS
/// configuration, a peak's full width at half height at a resolving power of 50,000.
constexpr double kParallelLineTolerances = 3.0;
/// The same reach for a seed's reading tried once more without the merged samples of the seed
/// and its isotopes (Search::mergedFreeReading): twice the isotope tolerance, the reach of a
/// near-isobar whose lines the seed's own trace shares. Three tolerances there take lines of other
/// compounds too and add false readings.
constexpr double kSeedParallelLineTolerances = 2.0;

/// The buffers of Search::mergedFreeReading and correlatesWithoutMergedSamples.
struct MergedScratch {
  ComponentGrid retry;
  std::vector<utils::TracePiece> parallel;
  std::vector<float> seedRt;
  std::vector<float> seedIntensity;
  std::vector<float> rt;
  std::vector<float> intensity;
};

/// Fills `parallel` with the LC-MS traces beside `trace` (cluster `id`) other than cluster
/// `alsoSkip`: those whose raw m/z centroid lies within `tolerances` isotope tolerances of its own
/// and whose retention-time range overlaps its range. Lines that close merge into one centroid in
/// the spectra where the centroiding cannot part them.
void parallelTraces(InputDataBase const& data, std::uint64_t id, PeakCluster const& trace,
                    DeisotopingParameters const& p, double tolerances, std::uint64_t alsoSkip,
                    std::vector<utils::TracePiece>& parallel) {
  parallel.clear();
  auto const rt = trace.getChromatogramRtRange();
  if (rt.empty()) return;
  double const centre = trace.getRawMzCentroid();
  double const reach = tolerances * p.massToleranceAt(centre);
  Box3D const box{ClosedInterval<float>(rt.front(), rt.back()), ClosedInterval<double>(centre - reach, centre + reach),
                  std::nullopt};
  for (std::uint64_t const other : data.getIntersecting(box)) {
    if (other == id || other == alsoSkip || other >= data.clusters.size() || data.clusters[other] == nullptr) continue;
    PeakCluster const& beside = *data.clusters[other];
    auto const otherRt = beside.getChromatogramRtRange();
    if (otherRt.empty() || !(otherRt.front() < rt.back() && rt.front() < otherRt.back())) continue;
    if (!(std::abs(beside.getRawMzCentroid() - centre) <= reach)) continue;
    parallel.push_back({otherRt, beside.getChromatogramIntensRange()});
  }
}

}  // namespace

bool saysNothingOfElution(PeakCluster const& seed, std::optional<bool>& seedProfile, PeakCluster const& piece) {
  auto const seedRt = seed.getChromatogramRtRange();
  auto const seedIntensity = seed.getChromatogramIntensRange();
  auto const pieceRt = piece.getChromatogramRtRange();
  if (pieceRt.empty() || !within(pieceRt, seedRt)) return false;
  if (!seedProfile) seedProfile = utils::followsProfile(seedRt, seedIntensity, seedRt.front(), seedRt.back());
  if (!*seedProfile) return false;
  if (!utils::followsProfile(seedRt, seedIntensity, pieceRt.front(), pieceRt.back())) return true;
  auto const pieceIntensity = piece.getChromatogramIntensRange();
  return !utils::followsProfile(pieceRt, pieceIntensity, pieceRt.front(), pieceRt.back());
}

bool joinedCorrelates(InputDataBase const& data, std::uint64_t seedId, PeakCluster const& seed,
                      std::uint64_t pieceId, PeakCluster const& piece, DeisotopingParameters const& p) {
  auto const seedRt = seed.getChromatogramRtRange();
  auto const pieceRt = piece.getChromatogramRtRange();
  if (pieceRt.empty() || !within(pieceRt, seedRt)) return false;
  double const centre = piece.getRawMzCentroid();
  double const tolerance = p.massToleranceAt(centre);
  Box3D const box{ClosedInterval<float>(seedRt.front(), seedRt.back()),
                  ClosedInterval<double>(centre - tolerance, centre + tolerance), std::nullopt};
  ScratchLease<JoinScratch> lease;
  JoinScratch& s = lease.get();
  s.pieces.clear();
  s.pieces.push_back({pieceRt, piece.getChromatogramIntensRange()});
  for (std::uint64_t const id : data.getIntersecting(box)) {
    if (id == pieceId || id == seedId || id >= data.clusters.size() || data.clusters[id] == nullptr) continue;
    PeakCluster const& other = *data.clusters[id];
    auto const rt = other.getChromatogramRtRange();
    if (rt.empty() || !within(rt, seedRt)) continue;
    if (!(std::abs(other.getRawMzCentroid() - centre) <= tolerance)) continue;
    if (rt.front() < pieceRt.back() && pieceRt.front() < rt.back()) continue;  // beside the piece
    s.pieces.push_back({rt, other.getChromatogramIntensRange()});
  }
  if (s.pieces.size() < 2 || !utils::joinPieces(s.pieces, s.rt, s.intensity)) return false;
  double corrZero = 0.0, best = 0.0, bestShift = 0.0;
  utils::correlateSignals(seedRt, seed.getChromatogramIntensRange(), s.rt, s.intensity, 0.0, 0.0, 0.0,
                          p.minPointsInCommon, corrZero, best, bestShift);
  return !std::isnan(corrZero) && corrZero >= p.minCorrelation;
}

bool correlatesWithoutMergedSamples(InputDataBase const& data, std::uint64_t seedId, PeakCluster const& seed,
                                    std::uint64_t pieceId, PeakCluster const& piece, DeisotopingParameters const& p) {
  ScratchLease<MergedScratch> lease;
  MergedScratch& s = lease.get();
  parallelTraces(data, pieceId, piece, p, kParallelLineTolerances, seedId, s.parallel);
  if (s.parallel.empty()) return false;
  if (utils::withoutMergedSamples(piece.getChromatogramRtRange(), piece.getChromatogramIntensRange(), s.parallel, s.rt,
                                  s.intensity) == 0) {
    return false;
  }
  // The samples kept within the seed's range lie on both sides of its apex: a few samples on one
  // flank, or a seed that rises or falls only, correlate with any flank.
  auto const seedRt = seed.getChromatogramRtRange();
  float const apex = seed.getChromatogramRtApex();
  bool const before = std::any_of(s.rt.begin(), s.rt.end(), [&](float t) { return t >= seedRt.front() && t < apex; });
  bool const after = std::any_of(s.rt.begin(), s.rt.end(), [&](float t) { return t > apex && t <= seedRt.back(); });
  if (!before || !after) return false;
  double corrZero = 0.0, best = 0.0, bestShift = 0.0;
  utils::correlateSignals(seedRt, seed.getChromatogramIntensRange(), s.rt, s.intensity, 0.0, 0.0, 0.0,
                          p.minPointsInCommon, corrZero, best, bestShift);
  return !std::isnan(corrZero) && corrZero >= p.minCorrelation;
}

std::optional<Match> Search::mergedFreeReading(std::uint64_t n, PeakCluster const& seedCluster,
                                               Point4D const& seedPoint, std::int32_t z, std::int32_t required,
                                               ComponentGrid const& grid) const {
  InputDataBase const& data = *input;
  DeisotopingParameters const& p = *params;
  ScratchLease<MergedScratch> lease;
  MergedScratch& s = lease.get();
  // A compound beside a near-isobar has a line beside each of its lines: the seed's trace and an
  // isotope's trace both show merged samples, in spectra of their own. A trace alone with a spike
  // where a line beside it has a hole says too little to set aside a failed correlation.
  parallelTraces(data, n, seedCluster, p, kSeedParallelLineTolerances, n, s.parallel);
  if (utils::withoutMergedSamples(seedCluster.getChromatogramRtRange(), seedCluster.getChromatogramIntensRange(),
                                  s.parallel, s.seedRt, s.seedIntensity) == 0) {
    return std::nullopt;
  }
  s.retry = grid;
  bool changed = false;
  for (auto& position : s.retry) {
    for (ComponentData& c : position) {
      if (c.id == n || c.correlatesFlag.value_or(false)) continue;
      PeakCluster const& piece = *data.clusters[c.id];
      parallelTraces(data, c.id, piece, p, kSeedParallelLineTolerances, c.id, s.parallel);
      if (utils::withoutMergedSamples(piece.getChromatogramRtRange(), piece.getChromatogramIntensRange(), s.parallel,
                                      s.rt, s.intensity) == 0) {
        continue;
      }
      double corrZero = 0.0, best = 0.0, bestShift = 0.0;
      utils::correlateSignals(s.seedRt, s.seedIntensity, s.rt, s.intensity, 0.0, 0.0, 0.0, p.minPointsInCommon,
                              corrZero, best, bestShift);
      if (std::isnan(corrZero) || corrZero < p.minCorrelation) continue;
      c.correlatesFlag = true;
      c.correlationUndecided = false;
      changed = true;
    }
  }
  if (!changed) return std::nullopt;
  std::optional<Match> best =
      matchPatterns(*source, s.retry, params, reference, seedPoint.mz, z, required, seedCluster.enforce, nullptr);
  if (!best || !best->good()) return std::nullopt;
  return best;
}
}  // namespace qarn::algorithm::cluster_deisotoping::deisotoping2015::detail
