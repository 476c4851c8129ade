#pragma once

#include <cluster-deisotoping/parameters/tims_rasterization_params.hpp>
#include <cluster-deisotoping/raster/delta_bin.hpp>
#include <cluster-deisotoping/raster/raster.hpp>

#include <datastructures/closed_interval.hpp>
#include <qarn/logging/logger.hpp>

#include <set>
#include <span>
#include <vector>

// Deriving the global raster grid of an ion-mobility run from its cluster store: the retention
// time axis from the distinct frame times, the mobility and m/z axes from the smallest spacings
// between neighbouring data points, measured per axis segment.
namespace qarn::algorithm::cluster_deisotoping {

class StructuredClusterContainer;

/// Segment widths of the spacing measurement, and the spacings taken when none is seen.
inline constexpr float kMobilityBinWidth = 0.3f;
inline constexpr double kMzBinWidth = 50.0;
inline constexpr float kDefaultMobilityDelta = 0.0012f;
inline constexpr double kDefaultMzDelta = 0.005;
/// The floor of the spacings: far below those of any instrument, so that only hostile data (two
/// values a billionth apart) meet it.
inline constexpr float kMinMobilityDelta = 1e-5f;
inline constexpr double kMinMzDelta = 1e-5;
/// The most cells a mobility or m/z axis may have; the floor of its spacings rises where the
/// axis interval would need more.
inline constexpr double kMaxAxisCells = 16777216.0;

/// Fills the three axes of `raster` (its voxelSzRt stays as the creator set it) from every
/// cluster of `store`, over the global mobility and m/z intervals of the store: spacings per
/// segment (WARN "could not determine delta for <axis> raster. Take default: <delta>" for an axis
/// without any), raised to their floor (floorDeltas), then the axes; at TRACE the spacings of both axes. An empty store gives three
/// empty axes. A voxel size below 1 is a logic error (the parameter record refuses it).
void findRaster(Raster& raster, StructuredClusterContainer const& store, ClosedInterval<float> const& mobInterval,
                ClosedInterval<double> const& mzInterval, TimsRasterizationParams const& params,
                qarn::logging::Logger& logger);

/// The segments of [lo, hi], each `width` wide, all without spacing: uppers lo + width, lo + 2
/// width, ... (repeated addition in T) up to the first that reaches hi; none when lo >= hi or a
/// bound is not finite. The list also ends where adding the width no longer changes the value.
template <class T>
std::vector<DeltaBin<T>> makeDeltaBins(ClosedInterval<T> const& interval, T width);

/// One pass over every cluster of `store`: the distinct frame times (added to `frameTimes`), and
/// in each segment the smallest positive spacing between consecutive spectra of one frame (by the
/// later spectrum's mobility) and between neighbouring m/z values of one spectrum (by the higher
/// value). Zero spacings (equal m/z values) are not spacings and are skipped; so are frame times
/// that are NaN.
void findRaster(std::set<float>& frameTimes, std::vector<DeltaBin<float>>& mobBins,
                std::vector<DeltaBin<double>>& mzBins, StructuredClusterContainer const& store);

/// Gives every segment a spacing: segments before the first measured one take its spacing, and
/// each later gap the spacing of the segment before it; with none measured, the WARN line and
/// `defaultDelta` everywhere.
template <class T>
void finalizeDeltas(std::vector<DeltaBin<T>>& bins, qarn::logging::Logger& logger, T defaultDelta);

/// Raises every spacing of `bins` to the floor of the axis over `interval` with cells of
/// `voxelSize` spacings: `minDelta`, or the spacing at which the axis has kMaxAxisCells cells if
/// that is larger. One WARN "<axis> raster: spacings below <floor> raised to it" when a spacing
/// was raised.
template <class T>
void floorDeltas(std::vector<DeltaBin<T>>& bins, ClosedInterval<T> const& interval, int voxelSize, T minDelta,
                 qarn::logging::Logger& logger);

/// The retention-time axis of `times` (ascending, distinct): `voxelSize` frames per cell, borders
/// halfway between neighbouring frames, 0.1 beyond the first and the last frame.
void computeRasterRt(std::span<float const> times, int voxelSize, Raster1D<float>& axis);

/// The mobility or m/z axis over [lo, hi]: starting half a spacing below lo, steps of `voxelSize`
/// times the spacing of the segment the last bound reached, up to the first bound at or above hi.
/// Logic errors: "in computeRaster: voxel size below 1", "in computeRaster: axis interval not
/// finite" (with segments), and "in computeRaster: step does not advance the axis" when a step
/// leaves a bound where it was (a spacing of 0 or NaN, or one too small for the value).
template <class T>
void computeRaster(std::vector<DeltaBin<T>> const& bins, ClosedInterval<T> const& interval, int voxelSize,
                   Raster1D<T>& axis);

/// One TRACE line per segment: upper bound, a tab, spacing.
template <class T>
void printDeltas(std::vector<DeltaBin<T>> const& bins, qarn::logging::Logger& logger);

}  // namespace qarn::algorithm::cluster_deisotoping
