#include <cluster-deisotoping/deisotoping2015/component_grid.hpp>

#include <cluster-deisotoping/input/input_data_base.hpp>
#include <cluster-deisotoping/mz_predictor.hpp>
#include <cluster-deisotoping/parameters/deisotoping_parameters.hpp>
#include <cluster-deisotoping/peak_cluster.hpp>
#include <cluster-deisotoping/trace/signal_correlation.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <span>

namespace qarn::algorithm::cluster_deisotoping::deisotoping2015 {
namespace {

/// How far outside a predicted interval (in isotope tolerances) a cluster's m/z at the seed
/// position may lie for its m/z centroid to be looked at (keepInInterval). An ion wide in
/// mobility spreads its counts over many pixels: a weak isotope's pixel at the seed position then
/// holds one or two raw peaks, and its m/z scatters by the flight-time peak's width (several
/// tolerances at a resolving power of 15,000-20,000), where the centroid of the whole cluster lies
/// inside. Only positions that no pixel reaches take such a cluster, by its centroid.
constexpr double kPixelMarginTolerances = 4.0;
/// The same for an LC-MS trace, whose m/z at the seed position is one centroid of one spectrum:
/// a weak line's centroid scatters by a few ppm, not by a peak's width, and a margin of 4
/// tolerances took the traces of near-isobars 10-15 ppm away as isotopes.
constexpr double kCentroidMarginTolerances = 0.5;

/// How an ion's isotopes are read at the seed position. An ion wide in mobility spreads its counts
/// over many pixels: a weak isotope's pixel there holds a raw peak or two, so that its intensity
/// scatters by more than the pattern error allows, and at the lowest signal every isotope's pixel
/// holds the same single count. What an isotope's cluster holds over the seed's elution and the
/// seed's mobility interval above half its height grows with the isotope's abundance as a narrow
/// ion's pixel does; scaled by the seed's pixel over the seed's own area, it keeps the pixels'
/// scale. Narrow ions (fewer correlation bin columns than kWideBinColumns) and clusters without
/// mobility are read at their pixel.
struct Reading {
  bool overArea = false;
  /// Whether positions that no pixel or centroid reaches may take a merged line (keepInInterval).
  bool mergedLines = true;
  ClosedInterval<float> rt;
  ClosedInterval<float> mobility;
  double scale = 0.0;

  /// The intensity of `cluster`, whose pixel at the seed position holds `pixel`.
  float of(PeakCluster const& cluster, float pixel) const {
    if (!overArea) return pixel;
    double const area = cluster.getAreaIntensity(rt, mobility, false);
    return area > 0.0 ? static_cast<float>(area * scale) : pixel;
  }
};

/// The least share of its apex that a merged cluster's pixel at the seed position holds for its
/// m/z to tell the seed ion's share (mergedLineShare): e^-2, the level two standard deviations of
/// an elution or mobility profile away from the apex. Beyond that the seed lies on the fringe of
/// the other ion's cluster, whose pixel there holds a few raw peaks and whose m/z scatters by the
/// flight-time peak's width: a pull of a few mDa is that scatter, not a line of the seed's ion
/// (slivers of a strong ion's lines at the edge of its clusters read as an ion of their own on
/// its other lines, with shares of 1-7 % of their pixels).
constexpr double kMergedPixelApexShare = 0.1353352832366127;

/// How far beyond the predicted interval, in half its width, a merged cluster's centroid lies at
/// least (mergedLineShare): a centroid just outside is the seed ion's own line, its centroid
/// scattering by a few ppm as a weak line's does (the reason for the LC-MS trace margin,
/// kCentroidMarginTolerances), not a stronger line beside it; the share read from a pixel between
/// the two would be any share at all.
constexpr double kMergedCentroidBeyond = 0.5;

/// The share of an ion-mobility cluster's pixel at the seed position that a line in `interval`
/// holds, where the cluster is that line merged with a stronger line beside it: the pixel's m/z
/// lies outside the interval but between it and the cluster's raw m/z centroid, which lies outside
/// it too (by kMergedCentroidBeyond at least), within `reach` of the interval, and the pixel holds
/// at least kMergedPixelApexShare of
/// the cluster's apex. Two lines closer than the flight-time peak's width are one peak; the
/// centroid of one peak of two lines is their intensity-weighted mean. Over the whole cluster the
/// stronger line pulls the centroid close to its own m/z; at the seed position the seed's ion adds
/// its line and pulls the pixel's m/z towards the interval, by the share it holds there:
/// (centroid - pixel) / (centroid - line). The centroid holds some of the seed ion's line too, so
/// the share is somewhat low, never high. nullopt for a cluster that is no such merge (a pixel
/// beyond its centroid, or on the far side of it, says nothing of the seed's line).
std::optional<double> mergedLineShare(PeakCluster const& cluster, Point2D2 const& pixel,
                                      ClosedInterval<double> const& interval, double reach) {
  double const centroid = cluster.getRawMzCentroid();
  double const line = 0.5 * (interval.lower + interval.upper);
  if (interval.contains(centroid) || interval.contains(pixel.mz)) return std::nullopt;
  double const halfWidth = 0.5 * (interval.upper - interval.lower);
  double const distance = std::abs(centroid - line);
  if (distance < (1.0 + kMergedCentroidBeyond) * halfWidth || distance > halfWidth + reach) return std::nullopt;
  if (!(static_cast<double>(pixel.intensity) >= kMergedPixelApexShare * cluster.getApexIntensity())) {
    return std::nullopt;
  }
  double const share = (centroid - pixel.mz) / (centroid - line);
  if (!(share > 0.0 && share < 1.0)) return std::nullopt;
  return share;
}

/// Whether an ion-mobility cluster placed by its raw m/z centroid inside `interval` holds mostly a
/// line beside the seed ion's at the seed position: its pixel there, holding at least
/// kMergedPixelApexShare of the cluster's apex (no fringe pixel, whose m/z scatters), lies outside
/// the interval on the centroid's side and farther from the interval's centre than the centroid.
/// The centroid is the intensity-weighted mean of the lines merged into the cluster; a pixel
/// pulled beyond it holds more of the other line than the cluster does on the whole, so the pixel
/// intensity, which the isotope is read at, is more the other line's than the seed ion's (the
/// M+2 of a charge-2 ion 12 mDa beside the monoisotopic line of a charge-3 ion four times as
/// strong read at twice its pattern's share, so that the seed's only good pattern failed).
bool offLinePixel(PeakCluster const& cluster, Point2D2 const& pixel, ClosedInterval<double> const& interval) {
  if (interval.contains(pixel.mz)) return false;
  if (!(static_cast<double>(pixel.intensity) >= kMergedPixelApexShare * cluster.getApexIntensity())) return false;
  double const line = 0.5 * (interval.lower + interval.upper);
  double const centroidOff = cluster.getRawMzCentroid() - line;
  double const pixelOff = pixel.mz - line;
  return centroidOff * pixelOff > 0.0 && std::abs(pixelOff) > std::abs(centroidOff);
}

/// The seed ion's share of one flight-time peak that the clustering cut in two at the seed
/// position, a line in `interval` merged with a stronger line beside it: of the candidates, the
/// pixel nearest below the interval and the one nearest above it, each holding at least
/// kMergedPixelApexShare of its cluster's apex. The stronger line's cluster keeps the raw peaks on
/// its side, the other cluster takes the seed line's far flank, and neither pixel lies inside the
/// interval: the flank's pixel lies beyond the line, not pulled towards it from a line at its
/// centroid (mergedLineShare reads it so, at a fraction of its counts, and misses what the stronger
/// piece holds of the seed's line). Both pixels are the one peak, its m/z their intensity-weighted
/// mean and its intensity their sum; the seed ion's share of it is (other - mean) / (other - line),
/// `other` the stronger piece's pixel, beyond the interval by kMergedCentroidBeyond at least. That
/// pixel holds some of the seed's line too, so the share is somewhat low, never high; the stronger
/// piece's centroid over its whole cluster holds its fringe as well (in noisy data noise peaks
/// widen it towards the line) and tells less of where the stronger line lies at the seed position.
/// A mean beyond the line is no such peak (two pieces of about one height far apart). Returns the
/// index of the weaker piece, which stands for the seed's line, and the share's intensity; nullopt
/// where the candidates are no such pair.
std::optional<std::pair<std::size_t, float>> splitPeakShare(
    InputDataBase const& input, std::vector<std::pair<std::uint64_t, Point2D2>> const& candidates,
    ClosedInterval<double> const& interval) {
  std::optional<std::size_t> below;
  std::optional<std::size_t> above;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    Point2D2 const& pixel = candidates[i].second;
    PeakCluster const& cluster = *input.clusters[candidates[i].first];
    if (!(static_cast<double>(pixel.intensity) >= kMergedPixelApexShare * cluster.getApexIntensity())) continue;
    if (pixel.mz < interval.lower && (!below || pixel.mz > candidates[*below].second.mz)) below = i;
    if (pixel.mz > interval.upper && (!above || pixel.mz < candidates[*above].second.mz)) above = i;
  }
  if (!below || !above || candidates[*below].first == candidates[*above].first) return std::nullopt;
  Point2D2 const& low = candidates[*below].second;
  Point2D2 const& high = candidates[*above].second;
  double const total = static_cast<double>(low.intensity) + static_cast<double>(high.intensity);
  if (!(total > 0.0)) return std::nullopt;
  double const mean = (low.mz * low.intensity + high.mz * high.intensity) / total;
  bool const lowStronger = low.intensity >= high.intensity;
  std::size_t const stronger = lowStronger ? *below : *above;
  std::size_t const weaker = lowStronger ? *above : *below;
  double const other = candidates[stronger].second.mz;
  double const line = 0.5 * (interval.lower + interval.upper);
  double const halfWidth = 0.5 * (interval.upper - interval.lower);
  if (std::abs(other - line) < (1.0 + kMergedCentroidBeyond) * halfWidth) return std::nullopt;
  double const share = (other - mean) / (other - line);
  if (!(share > 0.0 && share < 1.0)) return std::nullopt;
  return std::pair<std::size_t, float>{weaker, static_cast<float>(share * total)};
}

/// Keeps the candidates whose m/z at the seed position lies in `interval`; where none does, the
/// clusters whose raw m/z centroid lies there, each taking that m/z. The m/z of an ion-mobility
/// cluster's pixel is the mean of the few raw peaks around it; in crowded data, where neighbours a
/// few ppm away share the pixels, it scatters by several ppm, more than the isotope tolerance
/// leaves at high m/z, and the walk ended at an isotope of the seed's own ion. The m/z of an LC-MS
/// trace at the seed position is the one centroid of that spectrum, which scatters as much on a
/// weak line. The centroid over the whole cluster, the estimate the monoisotopic m/z is made of,
/// bridges that gap; where a point lies inside, the points decide as before, since a merged
/// neighbour can pull a centroid as far. Where neither a pixel nor a centroid lies inside, an
/// ion-mobility cluster that merges the seed ion's line with a stronger line beside it (its pixel
/// pulled from its centroid towards the interval, mergedLineShare) is taken at the interval's
/// centre with the seed ion's share of its pixel: its centroid and pixel both lie off the line by a
/// share of the two lines' distance, which exceeds the tolerance where that distance does (two
/// isotope lines 15-25 ppm apart at a resolving power of 20,000), and the walk ended there, at
/// every second isotope of a charge-2 ion whose lines lie beside a charge-1 ion's. Where the
/// clustering cut that peak in two around the interval, both pieces are read as the one peak
/// (splitPeakShare) and the weaker piece alone is kept. The share is
/// one of the pixel, not of the area a wide seed's isotopes are read over: that area holds the
/// other ion's elution as well, and the seed ion's line, of the seed's own shape, holds over the
/// seed's area what it holds at the pixel, on the scale the area reading keeps. The other kept
/// candidates' intensities are read as `reading` gives. `offLine` receives the ids of the
/// ion-mobility clusters placed by their centroid whose pixel holds mostly another line
/// (offLinePixel). Returns whether the kept candidates are such merged lines (then all of them
/// are).
bool keepInInterval(InputDataBase const& input, std::vector<std::pair<std::uint64_t, Point2D2>>& candidates,
                    ClosedInterval<double> const& interval, Reading const& reading, double reach,
                    std::vector<std::uint64_t>& offLine) {
  offLine.clear();
  bool const anyPixelInside = std::any_of(candidates.begin(), candidates.end(),
                                          [&](auto const& candidate) { return interval.contains(candidate.second.mz); });
  // Merged lines are looked for in ion-mobility data only, where neither a pixel nor a centroid
  // lies inside.
  bool const mergedLines =
      input.hasMobility() && reading.mergedLines && !anyPixelInside &&
      std::none_of(candidates.begin(), candidates.end(), [&](auto const& candidate) {
        return interval.contains(input.clusters[candidate.first]->getRawMzCentroid());
      });
  std::size_t kept = 0;
  if (mergedLines) {
    if (std::optional<std::pair<std::size_t, float>> const split = splitPeakShare(input, candidates, interval)) {
      std::pair<std::uint64_t, Point2D2> piece = candidates[split->first];
      piece.second.mz = 0.5 * (interval.lower + interval.upper);
      piece.second.intensity = split->second;
      candidates.assign(1, piece);
      return true;
    }
  }
  for (auto& candidate : candidates) {
    PeakCluster const& cluster = *input.clusters[candidate.first];
    if (mergedLines) {
      std::optional<double> const share = mergedLineShare(cluster, candidate.second, interval, reach);
      if (!share) continue;
      candidate.second.mz = 0.5 * (interval.lower + interval.upper);
      candidate.second.intensity = static_cast<float>(*share * candidate.second.intensity);
    } else if (!anyPixelInside) {
      double const centroid = cluster.getRawMzCentroid();
      if (!interval.contains(centroid)) continue;
      if (input.hasMobility() && offLinePixel(cluster, candidate.second, interval)) offLine.push_back(candidate.first);
      candidate.second.mz = centroid;
      if (reading.overArea) candidate.second.intensity = reading.of(cluster, candidate.second.intensity);
    } else if (!interval.contains(candidate.second.mz)) {
      continue;
    } else if (reading.overArea) {
      candidate.second.intensity = reading.of(cluster, candidate.second.intensity);
    }
    candidates[kept++] = candidate;
  }
  candidates.resize(kept);
  return mergedLines && kept > 0;
}

/// The m/z from which the walk predicts the next isotope after `found`, the most intense
/// candidate of a position searched in `interval`, `observations` positions (the seed's included)
/// having been found before it. It is the mean of every position's m/z found so far, each
/// carried to this position by the predicted spacing: the cluster's raw m/z centroid where that
/// lies in the interval (else its m/z at the seed position) and, for the earlier positions, the
/// centre of the interval, predicted from their mean. A weak ion-mobility cluster's pixel at the
/// seed position holds few raw peaks, a weak LC-MS trace's m/z there is one scattered centroid,
/// and a weak cluster's centroid scatters too, by several mDa; measured from one such position
/// alone, the next isotope fell outside its interval and the walk ended at the third or fourth
/// isotope. The grid of a seed enforced for a precursor (placed by the pixels alone) goes on from
/// the pixel's m/z.
double nextReference(InputDataBase const& input, ComponentData const& found, ClosedInterval<double> const& interval,
                     bool byCentroid, std::int32_t observations) {
  if (!byCentroid) return found.mz;
  PeakCluster const& cluster = *input.clusters[found.id];
  double const centroid = cluster.getRawMzCentroid();
  double const observed = interval.contains(centroid) ? centroid : found.mz;
  double const carried = 0.5 * (interval.lower + interval.upper);
  double const earlier = static_cast<double>(std::max(observations, 1));
  return (earlier * carried + observed) / (earlier + 1.0);
}

/// The correlation bin columns (PeakCluster::correlationBinColumns) from which a seed's ion is
/// read over its area: about 18 mobility columns or more at half height (6 bins of 3). Ions of up
/// to about twice the common width keep the pixel, whose raw peaks still read them: read over the
/// area as well, one of them was lost among ions twice as wide and a few among crowded ones, where
/// another ion's counts fall into the window.
constexpr int kWideBinColumns = 3;

Reading readingOf(InputDataBase const& input, ComponentData const& seed, Point2D const& seedPosition) {
  Reading reading;
  if (!seedPosition.mobility || seed.id >= input.clusters.size() || input.clusters[seed.id] == nullptr) return reading;
  PeakCluster const& cluster = *input.clusters[seed.id];
  if (!cluster.hasMobility() || cluster.correlationBinColumns() < kWideBinColumns) return reading;
  std::optional<ClosedInterval<float>> const mobility = cluster.getMobilogramInterval(0.5f, 1.0f);
  if (!mobility) return reading;
  reading.rt = cluster.getIntervalRt(false);
  reading.mobility = *mobility;
  double const area = cluster.getAreaIntensity(reading.rt, reading.mobility, false);
  if (!(area > 0.0)) return reading;
  reading.scale = static_cast<double>(seed.intensity) / area;
  reading.overArea = true;
  return reading;
}

/// The value of samples (`rt` ascending, not empty) at `t`, linearly interpolated, the end values
/// beyond them.
float sampleAt(std::span<float const> rt, std::span<float const> intensity, float t) {
  auto const upper = std::lower_bound(rt.begin(), rt.end(), t);
  if (upper == rt.begin()) return intensity.front();
  if (upper == rt.end()) return intensity.back();
  auto const k = static_cast<std::size_t>(upper - rt.begin());
  float const span = rt[k] - rt[k - 1];
  float const w = span > 0.0f ? (t - rt[k - 1]) / span : 1.0f;
  return intensity[k - 1] + w * (intensity[k] - intensity[k - 1]);
}

/// The samples a seed's trace needs at least for its profile to read a piece by.
constexpr std::size_t kProfileSamples = 5;
/// How far (as a share of the seed's intensity at its spectrum) the seed's samples must fall on
/// either side of that spectrum for the seed's trace to hold the top of its elution.
constexpr float kTopFall = 0.75f;

/// Whether the seed's samples (`rt` ascending) fall on both sides of the seed's spectrum `t0`,
/// where they read `top`, to kTopFall of it or below: the trace holds the top of its elution.
/// The clustering cuts a line into pieces along its elution; a piece on the rising or falling
/// edge has its highest sample at or next to its end and says nothing of where the compound's
/// top lies. The compound is read from the piece that holds its top; read from an edge piece as
/// well, it became a second feature of the same compound, or of a near-isobar pair whose line
/// its pieces share.
bool holdsTop(std::span<float const> rt, std::span<float const> intensity, float t0, float top) {
  float const low = kTopFall * top;
  bool before = false;
  bool after = false;
  for (std::size_t k = 0; k < rt.size(); ++k) {
    if (!(intensity[k] <= low)) continue;
    if (rt[k] < t0) before = true;
    if (rt[k] > t0) after = true;
  }
  return before && after;
}

/// Whether an LC-MS seed's trace reads the pieces of its isotopes' lines by its profile
/// (pieceNearSeed): it has samples enough, they follow an elution (a sliver or scatter has no
/// profile to read by), and they hold the top of that elution (holdsTop).
bool readsPiecesByProfile(PeakCluster const& seed, ComponentData const& seedEntry, float t0) {
  auto const rt = seed.getChromatogramRtRange();
  auto const intensity = seed.getChromatogramIntensRange();
  if (rt.size() < kProfileSamples || !(seedEntry.intensity > 0.0f)) return false;
  if (!utils::followsProfile(rt, intensity, rt.front(), rt.back())) return false;
  return holdsTop(rt, intensity, t0, sampleAt(rt, intensity, t0));
}

/// The seed a walk reads isotope pieces by (pieceNearSeed): an LC-MS seed's trace placed by the
/// centroids, else none. Whether its profile reads pieces (readsPiecesByProfile) is decided at
/// the first empty position of either direction, so that a seed whose isotopes all reach its
/// spectrum costs nothing more.
struct PieceReading {
  PeakCluster const* seed = nullptr;
  std::optional<bool> reads;

  bool readsPieces(ComponentData const& seedEntry, float t0) {
    if (seed == nullptr) return false;
    if (!reads) reads = readsPiecesByProfile(*seed, seedEntry, t0);
    return *reads;
  }
};

/// LC-MS: the trace piece of an isotope whose line has no centroid in the seed's spectrum, where
/// no trace reaches the seed's spectrum in `interval`: of the traces whose raw m/z centroid lies
/// in `interval`, that lie within the seed's retention-time range and whose sample nearest the
/// seed's spectrum lies within the seed's elution above half its height, the one
/// with the sample nearest the seed's spectrum, read at the seed's spectrum by the seed's own
/// profile (its sample there scaled by the seed's intensity at the seed's spectrum over the
/// seed's at that sample). A weak line's centroids scatter by more than the trace tolerance, and
/// the clustering cuts its trace into pieces with gaps between them, or leaves the centroid of
/// the seed's spectrum outside the isotope's interval; there the isotope's position stayed empty
/// and ended the walk. `seed` reads pieces by its profile (readsPiecesByProfile). The piece's
/// co-elution with the seed is judged as any isotope trace's is (Search::chargePass).
std::optional<ComponentData> pieceNearSeed(InputDataBase const& input, PeakCluster const& seed, ComponentData const& seedEntry,
                                           Point2D const& seedPosition, ClosedInterval<double> const& interval,
                                           std::int32_t position) {
  ClosedInterval<float> const core = seed.getChromatogramInterval(0.5f, 1.0f, nullptr);
  auto const seedRt = seed.getChromatogramRtRange();
  auto const seedIntensity = seed.getChromatogramIntensRange();
  float const t0 = seedPosition.rt;
  std::optional<ComponentData> best;
  float bestDistance = 0.0f;
  for (std::uint64_t const id : input.getIntersecting(Box3D{core, interval, std::nullopt})) {
    if (id == seedEntry.id || id >= input.clusters.size() || input.clusters[id] == nullptr) continue;
    PeakCluster const& piece = *input.clusters[id];
    double const centroid = piece.getRawMzCentroid();
    if (!interval.contains(centroid)) continue;
    auto const rt = piece.getChromatogramRtRange();
    auto const intensity = piece.getChromatogramIntensRange();
    if (rt.size() < kProfileSamples) continue;  // a sliver, no piece of a line
    // A trace reaching beyond the seed's range is not a piece of a line cut within the seed's
    // elution: it is the trace of a compound eluting before or after the seed's.
    if (rt.front() < seedRt.front() || rt.back() > seedRt.back()) continue;
    // The piece's sample nearest the seed's spectrum, inside the seed's core.
    auto const upper = std::lower_bound(rt.begin(), rt.end(), t0);
    std::size_t k = static_cast<std::size_t>(upper - rt.begin());
    if (k == rt.size() || (k > 0 && t0 - rt[k - 1] < rt[k] - t0)) --k;
    if (!core.contains(rt[k])) continue;
    float const distance = std::abs(rt[k] - t0);
    if (best && !(distance < bestDistance)) continue;
    float const seedThere = sampleAt(seedRt, seedIntensity, rt[k]);
    if (!(seedThere > 0.0f) || !(intensity[k] > 0.0f)) continue;
    best = ComponentData(position, centroid, intensity[k] * seedEntry.intensity / seedThere, id);
    bestDistance = distance;
  }
  return best;
}

/// The walk of one direction, from position ±1 up to (not including) `steps`, its sign giving the
/// direction: `positionOf(p)` gives the empty position p that receives its candidates, whose
/// intensities are read as `reading` gives. Where `pieces` reads pieces, a position without
/// candidates takes the trace piece nearest the seed's spectrum (pieceNearSeed).
template <class PositionOf>
void walkDirection(InputDataBase const& input, MzPredictor const& predictor, Point2D const& seedPosition,
                   std::int32_t steps, DeisotopingParameters const& parameters, bool byCentroid, Reading const& reading,
                   PieceReading& pieces, ComponentData const& seedEntry, PositionOf&& positionOf) {
  if (std::abs(static_cast<std::int64_t>(steps)) <= 1) return;
  std::int32_t const step = steps > 0 ? 1 : -1;
  std::int32_t const allowedGaps =
      parameters.substanceClass == SubstanceClass::SmallMolecules ? parameters.smallMoleculesAllowedGaps : 0;
  double const marginTolerances = input.hasMobility() ? kPixelMarginTolerances : kCentroidMarginTolerances;
  double reference = predictor.seedMz();
  std::int32_t observations = 1;  // the seed
  std::int32_t gaps = 0;
  bool previousWasGap = false;
  std::vector<std::uint64_t> offLine;  // a position's clusters whose pixel is mostly another line
  for (std::int32_t p = step; p != steps; p += step) {
    ClosedInterval<double> const interval = predictor.predict(reference, p);
    std::vector<ComponentData>& position = positionOf(p);
    // Looked up somewhat wider on either side, since a cluster's pixel m/z at the seed position
    // may lie outside the interval where its centroid lies inside (keepInInterval).
    double const margin =
        byCentroid ? marginTolerances * parameters.massToleranceAt(reference) : 0.0;
    auto candidates = input.getIntersecting(seedPosition, parameters.mobilityTolerance_,
                                            ClosedInterval<double>(interval.lower - margin, interval.upper + margin));
    bool mergedLines = false;
    offLine.clear();
    if (byCentroid) {
      mergedLines = keepInInterval(input, candidates, interval, reading, margin, offLine);
    } else if (reading.overArea) {
      for (auto& [id, point] : candidates) point.intensity = reading.of(*input.clusters[id], point.intensity);
    }
    if (candidates.empty() && pieces.readsPieces(seedEntry, seedPosition.rt)) {
      if (std::optional<ComponentData> const piece =
              pieceNearSeed(input, *pieces.seed, seedEntry, seedPosition, interval, p)) {
        position.push_back(*piece);
        reference = nextReference(input, position.front(), interval, byCentroid, observations);
        ++observations;
        previousWasGap = false;
        continue;
      }
    }
    if (candidates.empty()) {
      ++gaps;
      if (gaps > allowedGaps || previousWasGap) return;
      previousWasGap = true;
      continue;
    }
    std::sort(candidates.begin(), candidates.end(),
              [](auto const& a, auto const& b) { return a.second.intensity > b.second.intensity; });
    position.reserve(candidates.size());
    for (auto const& [id, point] : candidates) {
      ComponentData& added = position.emplace_back(p, point.mz, point.intensity, id);
      added.mergedLine = mergedLines;
      added.offLinePixel = std::find(offLine.begin(), offLine.end(), id) != offLine.end();
    }
    reference = nextReference(input, position.front(), interval, byCentroid, observations);
    ++observations;
    previousWasGap = false;
  }
}

/// Whether the seed's pixel lies beside a stronger one of another cluster at the seed position,
/// within the walk's m/z reach of ion-mobility clusters (kPixelMarginTolerances): lines that
/// close are one flight-time peak, and the seed is a piece of that stronger line split off by
/// the clustering (a ghost of the stronger ion a few tens of ppm beside it, with pieces beside its
/// other lines too), or a weaker line under its flank. Its pixel m/z pulls at the other positions
/// are then that ion's own lines read beside themselves, not lines of the seed's ion
/// (keepInInterval).
bool besideStrongerLine(InputDataBase const& input, ComponentData const& seed, Point2D const& seedPosition,
                        DeisotopingParameters const& parameters) {
  double const reach = kPixelMarginTolerances * parameters.massToleranceAt(seed.mz);
  auto const near = input.getIntersecting(seedPosition, parameters.mobilityTolerance_,
                                          ClosedInterval<double>(seed.mz - reach, seed.mz + reach));
  return std::any_of(near.begin(), near.end(), [&](auto const& other) {
    return other.first != seed.id && other.second.intensity > seed.intensity;
  });
}

}  // namespace

ComponentGrid findComponents(InputDataBase const& input, ComponentData const& seed, MzPredictor const& predictor,
                             Point2D const& seedPosition, DeisotopingParameters const& parameters, bool byCentroid) {
  ComponentGrid grid;
  findComponents(grid, input, seed, predictor, seedPosition, parameters, byCentroid);
  return grid;
}

void findComponents(ComponentGrid& grid, InputDataBase const& input, ComponentData const& seed,
                    MzPredictor const& predictor, Point2D const& seedPosition, DeisotopingParameters const& parameters,
                    bool byCentroid) {
  std::int32_t const h = predictor.numIsotopes();
  // Position p at index side + p: each walk reaches at most side positions.
  std::size_t const side = h < 1 ? 0 : static_cast<std::size_t>(h - 1);
  grid.resize(2 * side + 1);
  for (auto& position : grid) position.clear();
  grid[side].push_back(seed);
  if (h < 1) return;
  std::int32_t const walk = std::max(std::min(h, parameters.maxIsotopes), 1);
  Reading reading = readingOf(input, seed, seedPosition);
  if (byCentroid && input.hasMobility()) {
    reading.mergedLines = !besideStrongerLine(input, seed, seedPosition, parameters);
  }
  auto const at = [&](std::int32_t p) -> std::vector<ComponentData>& {
    return grid[static_cast<std::size_t>(static_cast<std::int64_t>(side) + p)];
  };
  PieceReading pieces;
  if (byCentroid && !input.hasMobility() && seed.id < input.clusters.size()) pieces.seed = input.clusters[seed.id];
  walkDirection(input, predictor, seedPosition, -walk, parameters, byCentroid, reading, pieces, seed, at);
  walkDirection(input, predictor, seedPosition, walk, parameters, byCentroid, reading, pieces, seed, at);
}

void findComponentsSingleDirection(InputDataBase const& input, ComponentGrid& grid, MzPredictor const& predictor,
                                   Point2D const& seedPosition, std::int32_t steps,
                                   DeisotopingParameters const& parameters, bool byCentroid) {
  PieceReading none;
  walkDirection(input, predictor, seedPosition, steps, parameters, byCentroid, Reading{}, none, ComponentData{},
                [&](std::int32_t) -> std::vector<ComponentData>& { return grid.emplace_back(); });
}

std::vector<SimpleIsotope> componentsToIsotopes(ComponentGrid const& grid) {
  std::vector<SimpleIsotope> isotopes;
  for (auto const& position : grid) {
    for (ComponentData const& c : position) isotopes.emplace_back(c.id, c.pos == 0, c.intensity);
  }
  return isotopes;
}

std::vector<ComponentData> flattenComponents(ComponentGrid const& grid) {
  std::vector<ComponentData> all;
  for (auto const& position : grid) all.insert(all.end(), position.begin(), position.end());
  return all;
}

void fillComponents(ComponentGrid& grid, std::size_t count) {
  if (grid.size() < count) grid.resize(count);
}

void printGrid(std::ostream& os, ComponentGrid const& grid) {
  os << ">>>>>>>>> intensities grid:\n";
  for (std::size_t i = 0; i < grid.size(); ++i) {
    os << i << ": ";
    for (std::size_t j = 0; j < grid[i].size(); ++j) {
      if (j > 0) os << ",  ";
      os << grid[i][j].intensity;
    }
    if (i == grid.size() / 2) os << " <- seed";
    os << '\n';
  }
}

}  // namespace qarn::algorithm::cluster_deisotoping::deisotoping2015
