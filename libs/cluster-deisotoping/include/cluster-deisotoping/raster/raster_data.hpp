#pragma once

#include <cluster-deisotoping/image/ocv_mat.hpp>
#include <cluster-deisotoping/memory/memory_allocator.hpp>
#include <cluster-deisotoping/parameters/tims_rasterization_params.hpp>
#include <cluster-deisotoping/raster/raster.hpp>
#include <cluster-deisotoping/store/structured_cluster_reader.hpp>

#include <datastructures/closed_interval.hpp>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace qarn::algorithm::cluster_deisotoping {

/// The raster images of one ion-mobility cluster, computed in the constructor from the cluster's
/// record: an intensity image and an m/z-offset image over the retention-time (rows) × mobility
/// (columns) cells of the global raster that the cluster touches. Each pixel sums the deposited
/// intensity of a box of neighbouring cells and of the most intense window of
/// `timsFilterSzMz` adjacent m/z cells; the m/z image holds the intensity-weighted mean m/z of
/// that box, less `m_mzCenter`.
///
/// Each peak is shared out between its m/z cell and the nearer neighbouring cell, and between
/// its mobility cell and the nearer neighbouring row, by its distance from the cell centres;
/// shares that would leave the cluster's cells are dropped. The frames stream through a ring of
/// `timsFilterSzRt` + 1 summed-area slices, so that the memory does not grow with the cluster's
/// length and every box sum costs four reads.
///
/// A raster cluster is built from the object right away and takes its fields; the object holds
/// references to the raster and the parameters, which must outlive it.
class RasterData {
public:
  /// Computes the images from `reader`'s record (read through a copy) with buffers from
  /// `allocator`; `check` also runs the self-check against the plain cube calculation (filter
  /// sizes must then be equal, `m_checkResult` tells the outcome). A reader without peaks leaves
  /// the object empty. Errors: the processing event "filterSzError" (empty detail) when a second
  /// filter size exceeds its first; the logic errors "in RasterData: sizes below 1" (a voxel or
  /// filter size below 1), "RT raster too small", "mobility raster too small", "M/Z raster too
  /// small" (the cluster reaches past the last cell of that axis), "in RasterData: image too
  /// large" (a cell count beyond int); the self-check's own; and those of the buffers.
  RasterData(StructuredClusterReader reader, Raster const& raster, std::shared_ptr<MemoryAllocator> allocator,
             TimsRasterizationParams const& params, bool check);
  /// The most cells a cluster's working cube ((timsFilterSzRt + 1) slices of its mobility × m/z
  /// cells, two of them, in double) and one of its images (its retention-time × mobility cells,
  /// in float) may have: a cluster beyond either is not rasterised, so that one hostile cluster
  /// cannot take the memory of the run.
  static constexpr std::uint64_t kMaxCubeCells = std::uint64_t{1} << 22;
  static constexpr std::uint64_t kMaxImageCells = std::uint64_t{1} << 22;

  /// False when the images of `reader`'s cluster on `raster` would exceed kMaxCubeCells or
  /// kMaxImageCells; true for a reader without peaks and for a cluster that reaches past an axis
  /// (the constructor reports that).
  static bool fits(StructuredClusterReader const& reader, Raster const& raster, TimsRasterizationParams const& params);

  RasterData(RasterData&&) = default;
  RasterData(RasterData const&) = delete;
  RasterData& operator=(RasterData const&) = delete;
  RasterData& operator=(RasterData&&) = delete;
  ~RasterData() = default;

  ClosedInterval<float> m_rtInterval{std::numeric_limits<float>::lowest(), std::numeric_limits<float>::max()};
  ClosedInterval<float> m_mobInterval{std::numeric_limits<float>::lowest(), std::numeric_limits<float>::max()};
  ClosedInterval<double> m_mzInterval{std::numeric_limits<double>::lowest(), std::numeric_limits<double>::max()};
  /// Raster cells of image row 0 and column 0.
  std::uint64_t m_rtOffset = 0;
  std::uint64_t m_mobOffset = 0;
  /// 32-bit float, (RT cells) × (mobility cells) of the cluster.
  OcvMat m_intensImg;
  OcvMat m_mzImg;
  std::uint64_t m_numPeaks = 0;
  float m_maxPeakIntensity = 0.0f;
  /// Sums over the raw peaks read: intensity and intensity times m/z offset from m_mzCenter.
  double m_rawIntensity = 0.0;
  double m_rawWeightedOffset = 0.0;
  /// The middle of the record's m/z interval; every m/z offset is measured from it.
  double m_mzCenter = 0.0;
  /// Sums over the raw peaks of one raster cell (no share goes to a neighbouring cell): the
  /// intensity w, w times the m/z offset x from m_mzCenter, w x x and w w.
  struct RawCellSums {
    double w = 0.0;
    double wx = 0.0;
    double wxx = 0.0;
    double ww = 0.0;
  };
  /// The raw sums of every cell, row by row as the images ((RT cells) × (mobility cells)); empty
  /// when the data was not read from raw peaks.
  std::vector<RawCellSums> m_rawCells;
  /// The number of mobility cells of a row of m_rawCells.
  std::int64_t m_rawCellColumns = 0;
  /// Self-check: 0 agreed (or not run), 1 the m/z image differs, 2 the intensity image differs.
  std::uint32_t m_checkResult = 0;

private:
  /// The cluster's cells on one axis: indexes into the axis' cell list.
  struct CellRange {
    std::size_t first = 0;
    std::size_t last = 0;
    /// Cells after the first: the image extent less 1.
    std::int64_t span() const { return static_cast<std::int64_t>(last - first); }
  };
  /// Where a spectrum's deposits go: the cubes and the element of mobility cell 0, m/z column 0
  /// of the current frame's slice.
  struct Target {
    double* intens;
    double* mz;
    std::uint64_t offset;
  };

  void _calculate(StructuredClusterReader reader);
  void _onNewSpectrum(StructuredClusterReader const& reader, Target const& target, bool count);
  void _loopOverNewFrames(std::int64_t from, std::int64_t to);
  void _integrate(std::int64_t i);
  void _refreshCube(std::int64_t i);
  void _getFilteredValues(std::int64_t i);
  void _prepareNewFrame(std::int64_t i);
  std::uint64_t _slot(std::int64_t i) const;

  // The self-check: the same deposits into full cubes, plain box filters, the same m/z windows.
  void _selfCheck(StructuredClusterReader const& reader);
  void _calculateSimple(StructuredClusterReader reader, OcvMat& intensCube, OcvMat& mzCube);
  void _boxFilterSimple(OcvMat const& cube, OcvMat& filtered) const;
  double _calcSum(OcvMat const& cube, int i, int j, int k) const;
  void _fillImgs(OcvMat const& intensFiltered, OcvMat const& mzFiltered, OcvMat& intensImg, OcvMat& mzImg) const;
  static bool _compareImages(OcvMat const& a, OcvMat const& b, double tolerance, bool report);

  Raster const& m_raster;
  TimsRasterizationParams const& m_params;
  std::shared_ptr<MemoryAllocator> m_allocator;
  CellRange m_rtCells;
  CellRange m_mobCells;
  CellRange m_mzCells;
  std::size_t m_rtCursor = 0;
  std::size_t m_mobCursor = 0;
  std::int64_t m_ringSize = 0;
  std::int64_t m_sliceRows = 0;
  std::int64_t m_rowLength = 0;
  std::uint64_t m_sliceSize = 0;
  /// Element of row 1, column 0 of the current frame's slot.
  std::uint64_t m_writeOffset = 0;
  /// Rings of summed-area slices of deposited intensity and of intensity × m/z offset.
  OcvMat m_intensCube;
  OcvMat m_mzCube;
  /// The intensity box sum of every m/z column of the pixel being filtered.
  OcvMat m_boxRow;
  /// 100 / (the product of the voxel sizes and the intensity box), in single precision.
  float m_intensityScale = 0.0f;
};

}  // namespace qarn::algorithm::cluster_deisotoping
