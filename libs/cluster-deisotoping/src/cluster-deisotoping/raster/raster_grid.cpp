/*
 * Derives the cell bounds of the retention time, mobility and m/z axes from the spacings found in
 * the clusters. The mobility and m/z ranges are cut into segments, the smallest spacing between
 * neighbouring values is measured per segment, and the axis is then laid out with cells of a
 * multiple of that spacing. Retention time needs no segments: its bounds fall between the measured
 * frame times. The steps build on one another: gaps must be filled before the spacings are
 * floored, and both must be done before computeRaster, which throws on a step that does not
 * advance.
 */
#include <cluster-deisotoping/raster/raster_grid.hpp>

#include <cluster-deisotoping/misc/helper.hpp>
#include <cluster-deisotoping/store/structured_cluster_container.hpp>
#include <cluster-deisotoping/store/structured_cluster_reader.hpp>

#include <qarn/logging/logger_stream.hpp>

#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/task_arena.h>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace qarn::algorithm::cluster_deisotoping {
namespace {

using qarn::logging::Level;
using qarn::logging::LoggerStream;

/// Keeps `d` as the segment's spacing when it is the smallest seen; spacings that are not
/// positive (equal neighbours, NaN) say nothing about the grid and are skipped.
template <class T>
void offerDelta(DeltaBin<T>& bin, T d) {
  if (!(d > T(0))) return;
  // NaN marks a segment without a spacing so far. It needs its own test, because d < NaN is false
  // and the first spacing would be lost.
  if (std::isnan(bin.delta) || d < bin.delta) bin.delta = d;
}

/// Moves `cursor` forward over the segments whose upper bound lies below `value`.
template <class T>
void advance(std::vector<DeltaBin<T>> const& bins, std::size_t& cursor, T value) {
  while (cursor < bins.size() && value > bins[cursor].upper) ++cursor;
}

// Run before the size is used as a divisor or as a factor of the step, where 0 would divide by
// zero or stop the axis.
void checkVoxelSize(int voxelSize, char const* message) {
  if (voxelSize < 1) throwLogic(message);
}

/// Clusters measured by one task of the parallel pass.
constexpr std::size_t kMeasureChunk = 1024;

/// The pass of `findRaster` over the clusters [begin, end) of `store`.
void measureClusters(std::set<float>& frameTimes, std::vector<DeltaBin<float>>& mobBins,
                     std::vector<DeltaBin<double>>& mzBins, StructuredClusterContainer const& store, std::size_t begin,
                     std::size_t end) {
  for (std::size_t c = begin; c < end; ++c) {
    StructuredClusterReader reader = store.reader(c);
    // The frames of a cluster ascend: each is looked for just behind the one before.
    auto timeHint = frameTimes.begin();
    // Cursors only move forward, so this one is set back at each new frame, where the mobilities
    // start over.
    std::size_t mobCursor = 0;
    bool firstSpectrum = true;
    float previousMobility = 0.0f;
    for (int step = reader.next(); step != StructuredClusterReader::kEnd; step = reader.next()) {
      if (step == StructuredClusterReader::kNewFrame) {
        float const rt = reader.frameRt();
        // NaN has no place in the order of a std::set and would break its lookups. The hint points
        // just behind the inserted or already present time, which makes ascending inserts cheap.
        if (!std::isnan(rt)) timeHint = std::next(frameTimes.insert(timeHint, rt));
        mobCursor = 0;
        firstSpectrum = true;
        continue;
      }
      float const mobility = reader.spectrumMobility();
      // A spacing is taken between consecutive spectra of one frame; the first has no predecessor,
      // and a difference across frames would mean nothing.
      if (!firstSpectrum) {
        // The pair counts for the segment of its upper value: with bounds 0.7 and 0.8, mobilities
        // 0.69 and 0.71 offer their spacing to the second segment. Beyond the last bound the
        // spacing is dropped.
        advance(mobBins, mobCursor, mobility);
        if (mobCursor < mobBins.size()) offerDelta(mobBins[mobCursor], mobility - previousMobility);
      }
      firstSpectrum = false;
      previousMobility = mobility;

      auto const& mz = reader.mzRange();
      if (mz.size() < 2) continue;
      std::size_t mzCursor = 0;
      double previous = mz[0];
      for (std::size_t j = 1; j < mz.size(); ++j) {
        double const value = mz[j];
        advance(mzBins, mzCursor, value);
        if (mzCursor < mzBins.size()) offerDelta(mzBins[mzCursor], value - previous);
        previous = value;
      }
    }
  }
}

}  // namespace

// Upper bounds lie one width apart from interval.lower on, until one reaches interval.upper, so
// the last segment may stick out: [100, 350] with width 100 gives 200, 300 and 400. An interval
// that is not finite, or has no extent, gives no segments.
template <class T>
std::vector<DeltaBin<T>> makeDeltaBins(ClosedInterval<T> const& interval, T width) {
  std::vector<DeltaBin<T>> bins;
  if (!std::isfinite(interval.lower) || !std::isfinite(interval.upper)) return bins;
  T x = interval.lower;
  while (x < interval.upper) {
    T const next = x + width;
    // A width that is not positive, or is lost in rounding at this magnitude, would otherwise keep
    // the loop running forever.
    if (!(next > x)) break;
    x = next;
    bins.push_back(DeltaBin<T>{x});
  }
  return bins;
}

// Expects segments from makeDeltaBins and lowers their spacings in place. Small stores, or an
// arena with a single thread, take the direct pass; the result is the same either way.
void findRaster(std::set<float>& frameTimes, std::vector<DeltaBin<float>>& mobBins,
                std::vector<DeltaBin<double>>& mzBins, StructuredClusterContainer const& store) {
  std::size_t const n = store.size();
  if (tbb::this_task_arena::max_concurrency() <= 1 || n < 2 * kMeasureChunk) {
    measureClusters(frameTimes, mobBins, mzBins, store, 0, n);
    return;
  }
  // Fixed chunks of clusters are measured on the pool, each into a part of its own, and merged in
  // chunk order: the smallest spacing of a segment is the smallest of its parts' smallest, and a
  // frame time that two parts hold as equal values is kept as the earlier chunk holds it, as the
  // pass over the clusters in order would.
  struct Part {
    std::set<float> times;
    std::vector<DeltaBin<float>> mob;
    std::vector<DeltaBin<double>> mz;
  };
  // Rounded up, so that a short last chunk is counted: 2500 clusters give 3 chunks, the last
  // covering 2048 to 2499.
  std::size_t const chunks = (n + kMeasureChunk - 1) / kMeasureChunk;
  std::vector<Part> parts(chunks);
  tbb::parallel_for(std::size_t{0}, chunks, [&](std::size_t k) {
    Part& part = parts[k];
    // Copying the segments gives the part the same bounds at the same indices, which the merge by
    // index relies on. Each task writes to its own part, so no lock is needed.
    part.mob = mobBins;
    part.mz = mzBins;
    measureClusters(part.times, part.mob, part.mz, store, k * kMeasureChunk, std::min(n, (k + 1) * kMeasureChunk));
  });
  for (Part& part : parts) {
    frameTimes.insert(part.times.begin(), part.times.end());
    // Segments a part found nothing for are still NaN, and offerDelta passes over them.
    for (std::size_t b = 0; b < mobBins.size(); ++b) offerDelta(mobBins[b], part.mob[b].delta);
    for (std::size_t b = 0; b < mzBins.size(); ++b) offerDelta(mzBins[b], part.mz[b].delta);
  }
}

// Gives segments without a measurement the spacing of the nearest measured one below; those before
// the first measurement take that first value. NaN, 0.2, NaN, 0.3 becomes 0.2, 0.2, 0.2, 0.3.
// Without a single measurement all take defaultDelta, with a warning.
template <class T>
void finalizeDeltas(std::vector<DeltaBin<T>>& bins, qarn::logging::Logger& logger, T defaultDelta) {
  auto const measured = std::find_if(bins.begin(), bins.end(), [](DeltaBin<T> const& b) { return !std::isnan(b.delta); });
  T fill = defaultDelta;
  if (measured == bins.end()) {
    LoggerStream(logger, Level::WARN) << "could not determine delta for " << DeltaBin<T>::type()
                                      << " raster. Take default: " << defaultDelta;
    if (bins.empty()) return;
  } else {
    fill = measured->delta;
  }
  for (DeltaBin<T>& bin : bins) {
    if (std::isnan(bin.delta))
      bin.delta = fill;
    else
      fill = bin.delta;
  }
}

// Puts voxelSize consecutive frames into a cell and sets the bound midway to the next group. The
// times must ascend. Times 1 to 5 with size 2 give the lower bound 0.9 and the upper bounds 2.5,
// 4.5 and 5.1. Without times the axis stays empty.
void computeRasterRt(std::span<float const> times, int voxelSize, Raster1D<float>& axis) {
  checkVoxelSize(voxelSize, "in computeRasterRt: voxel size below 1");
  axis.upperBounds.clear();
  axis.lowerBound = 0.0f;
  if (times.empty()) return;
  axis.lowerBound = times.front() - 0.1f;
  auto const n = static_cast<std::size_t>(voxelSize);
  axis.upperBounds.reserve((times.size() + n - 1) / n);
  // The strict comparison leaves the last group, full or not, to the final bound below, so that it
  // is not closed twice.
  for (std::size_t groupEnd = n; groupEnd < times.size(); groupEnd += n)
    axis.upperBounds.push_back((times[groupEnd - 1] + times[groupEnd]) / 2.0f);
  axis.upperBounds.push_back(times.back() + 0.1f);
}

// Starts half a spacing below the interval, so that with voxel size 1 evenly spaced values fall in
// the middle of their cells: [100, 101] with spacing 0.5 gives the lower bound 99.75 and the upper
// bounds 100.25, 100.75 and 101.25. Needs spacings without NaN, hence finalizeDeltas first.
template <class T>
void computeRaster(std::vector<DeltaBin<T>> const& bins, ClosedInterval<T> const& interval, int voxelSize,
                   Raster1D<T>& axis) {
  checkVoxelSize(voxelSize, "in computeRaster: voxel size below 1");
  axis.upperBounds.clear();
  axis.lowerBound = T(0);
  if (bins.empty()) return;
  if (!std::isfinite(interval.lower) || !std::isfinite(interval.upper))
    throwLogic("in computeRaster: axis interval not finite");
  T const n = static_cast<T>(voxelSize);
  T step = n * bins[0].delta;
  T x = interval.lower - bins[0].delta * T(0.5);
  axis.lowerBound = x;
  std::size_t cursor = 0;
  // A step of 0, below 0 or NaN, or one too small for the value: the axis would never end.
  auto const refuse = [] { throwLogic("in computeRaster: step does not advance the axis"); };
  if (!(step > T(0))) refuse();
  while (interval.upper > x) {
    T const next = x + step;
    // Tested in every round, since the step changes between segments and a growing x can swallow a
    // small step.
    if (!(step > T(0)) || !(next > x)) refuse();
    x = next;
    axis.upperBounds.push_back(x);
    // The cell that crosses a segment's bound keeps its old width; the new spacing applies from
    // the next cell on. Past the last segment its spacing stays in force.
    if (x > bins[cursor].upper) {
      while (cursor + 1 < bins.size() && x > bins[cursor].upper) ++cursor;
      step = n * bins[cursor].delta;
    }
  }
}

// Raises spacings that are too small, either below minDelta or so fine that the axis would grow
// far beyond kMaxAxisCells. NaN passes the comparison unchanged, so the gaps must be filled
// before.
template <class T>
void floorDeltas(std::vector<DeltaBin<T>>& bins, ClosedInterval<T> const& interval, int voxelSize, T minDelta,
                 qarn::logging::Logger& logger) {
  if (bins.empty()) return;
  double const span = static_cast<double>(interval.upper) - static_cast<double>(interval.lower);
  // Spacing at which cells of voxelSize spacings cover the span in kMaxAxisCells steps. Were that
  // limit 1000, a span of 1000 with voxel size 2 would give 0.5, thus steps of 1. The lower limit
  // of 1 avoids a division by zero before computeRaster rejects such a size.
  double const crowded = span / (static_cast<double>(std::max(voxelSize, 1)) * kMaxAxisCells);
  T const floor = static_cast<T>(std::max(static_cast<double>(minDelta), crowded));
  bool raised = false;
  for (DeltaBin<T>& bin : bins) {
    if (bin.delta < floor) {
      bin.delta = floor;
      raised = true;
    }
  }
  if (raised) {
    LoggerStream(logger, Level::WARN) << DeltaBin<T>::type() << " raster: spacings below " << floor
                                      << " raised to it";
  }
}

template <class T>
void printDeltas(std::vector<DeltaBin<T>> const& bins, qarn::logging::Logger& logger) {
  if (!logger.isEnabled(Level::TRACE)) return;
  for (DeltaBin<T> const& bin : bins) LoggerStream(logger, Level::TRACE) << bin.upper << '\t' << bin.delta;
}

void findRaster(Raster& raster, StructuredClusterContainer const& store, ClosedInterval<float> const& mobInterval,
                ClosedInterval<double> const& mzInterval, TimsRasterizationParams const& params,
                qarn::logging::Logger& logger) {
  std::vector<DeltaBin<float>> mobBins = makeDeltaBins(mobInterval, kMobilityBinWidth);
  std::vector<DeltaBin<double>> mzBins = makeDeltaBins(mzInterval, kMzBinWidth);
  std::set<float> frameTimes;

  findRaster(frameTimes, mobBins, mzBins, store);
  finalizeDeltas(mobBins, logger, kDefaultMobilityDelta);
  finalizeDeltas(mzBins, logger, kDefaultMzDelta);
  floorDeltas(mobBins, mobInterval, params.timsVoxelSzMob, kMinMobilityDelta, logger);
  floorDeltas(mzBins, mzInterval, params.timsVoxelSzMz, kMinMzDelta, logger);

  // The set hands over the times ascending and without duplicates, as computeRasterRt needs them.
  std::vector<float> const times(frameTimes.begin(), frameTimes.end());
  computeRasterRt(times, params.timsVoxelSzRt, raster.rt);
  computeRaster(mobBins, mobInterval, params.timsVoxelSzMob, raster.mob);
  computeRaster(mzBins, mzInterval, params.timsVoxelSzMz, raster.mz);

  if (logger.isEnabled(Level::TRACE)) {
    LoggerStream(logger, Level::TRACE) << "mobility raw deltas (upper 1/k0 | delta):";
    printDeltas(mobBins, logger);
    LoggerStream(logger, Level::TRACE) << "m/z raw deltas (upper m/z | delta):";
    printDeltas(mzBins, logger);
  }
}

// The templates are defined in this source file, so other translation units can link just the
// types instantiated here; a further type needs its own lines.
template std::vector<DeltaBin<float>> makeDeltaBins(ClosedInterval<float> const&, float);
template std::vector<DeltaBin<double>> makeDeltaBins(ClosedInterval<double> const&, double);
template void finalizeDeltas(std::vector<DeltaBin<float>>&, qarn::logging::Logger&, float);
template void finalizeDeltas(std::vector<DeltaBin<double>>&, qarn::logging::Logger&, double);
template void computeRaster(std::vector<DeltaBin<float>> const&, ClosedInterval<float> const&, int, Raster1D<float>&);
template void computeRaster(std::vector<DeltaBin<double>> const&, ClosedInterval<double> const&, int,
                            Raster1D<double>&);
template void floorDeltas(std::vector<DeltaBin<float>>&, ClosedInterval<float> const&, int, float,
                          qarn::logging::Logger&);
template void floorDeltas(std::vector<DeltaBin<double>>&, ClosedInterval<double> const&, int, double,
                          qarn::logging::Logger&);
template void printDeltas(std::vector<DeltaBin<float>> const&, qarn::logging::Logger&);
template void printDeltas(std::vector<DeltaBin<double>> const&, qarn::logging::Logger&);

}  // namespace qarn::algorithm::cluster_deisotoping
