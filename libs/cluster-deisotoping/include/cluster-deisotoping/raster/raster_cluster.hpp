#pragma once

#include <cluster-deisotoping/deisotoping_tables.hpp>
#include <cluster-deisotoping/image/ocv_mat.hpp>
#include <cluster-deisotoping/memory/memory_allocator.hpp>
#include <cluster-deisotoping/memory/memory_pool.hpp>
#include <cluster-deisotoping/parameters/raster_split_params.hpp>
#include <cluster-deisotoping/parameters/tims_rasterization_params.hpp>
#include <cluster-deisotoping/peak_cluster.hpp>
#include <cluster-deisotoping/raster/raster.hpp>

#include <datastructures/attribute.hpp>
#include <datastructures/closed_interval.hpp>
#include <datastructures/table_c.hpp>
#include <datastructures/tags.hpp>

#include <opencv2/core/types.hpp>

#include <cstdint>
#include <limits>
#include <memory>

namespace qarn::algorithm::cluster_deisotoping {

class RasterData;

/// One ion-mobility input cluster (or one part of a split cluster) as two images over the cells
/// of the run's global raster: rows are retention-time cells, columns mobility cells; pixel
/// (r, c) stands for raster cells (rtOffset + r, mobOffset + c).
///
/// The m/z image holds one 16-bit code per pixel (m/z = code × mzScale + mzBase). The intensity
/// image is 32-bit float while the cluster is built and split; `allocateInPool` moves both images
/// into the container's pool and turns the intensities into 16-bit codes with one scale per
/// cluster (intensity = code × intensScale, the apex pixel 65535). The queries that read the
/// intensity image need that 16-bit form and otherwise fail with "wrong image type in
/// getIntensIntType"; only `getPointAt` takes either form.
///
/// The chromatogram and mobilogram are computed on first use and cached without a lock: query a
/// cluster from one thread at a time, or compute its traces before sharing it. Queries of a
/// cluster without raster (a moved-from one) fail with the runtime error "m_raster is null!".
///
/// Movable (the container moves clusters between pools), not copyable.
class RasterCluster final : public PeakCluster {
public:
  /// Retention time (cell centre) and intensity of each image row.
  using chromatogram_table = TableC<AttributeList<Attribute<tags::RT, float>, Attribute<tags::Intensity, float>>>;
  /// Mobility (cell centre) and intensity of each image column.
  using mobilogram_table = TableC<AttributeList<Attribute<tags::Mobility, float>, Attribute<tags::Intensity, float>>>;

  /// A whole cluster from its raster data (images taken over): the apex (first greatest pixel),
  /// the m/z codes (smallest offset 0, largest 65535; all 0 with scale 0 when every offset is the
  /// same), the cut-off of the border below `timsCutoffFraction` × apex, the m/z filtering with
  /// kernel `timsKSizeMz` and the m/z centroid and image interval. Errors: "error in
  /// _processRasterData" (images not both non-empty 32-bit float of one size), "in RasterCluster:
  /// rt raster too small", "in RasterCluster: mobility raster too small", the runtime error
  /// "m_raster is null!" without raster, and those of the allocator.
  RasterCluster(RasterData&& data, std::shared_ptr<MemoryAllocator> const& allocator,
                TimsRasterizationParams const& params, std::shared_ptr<Raster const> const& raster,
                std::uint64_t sequenceNumber);

  /// The part of `source` (float intensity image, not yet in a pool) whose pixels inside `rect`
  /// carry `label` in `labels` (32-bit signed, the source's size); other pixels are 0. Intervals,
  /// peak count and brightest peak come from `peaks`; the m/z scale and base are the source's;
  /// the part is cut off at `cutoffFraction` but not m/z-filtered again. Errors: "in
  /// RasterCluster::ctor: no peaks", "RasterCluster::_getPatches: bad bbox" (an empty rectangle or
  /// one outside the label image or the source), "wrong image type in getIntensFloat", the raster
  /// checks of the other constructor.
  RasterCluster(RasterCluster const& source, OcvMat const& labels, std::shared_ptr<MemoryAllocator> const& allocator,
                int label, cv::Rect const& rect, float cutoffFraction, StoreTable const& peaks,
                std::uint64_t sequenceNumber);

  RasterCluster(RasterCluster&&) noexcept = default;
  RasterCluster& operator=(RasterCluster&&) = delete;
  RasterCluster(RasterCluster const&) = delete;
  RasterCluster& operator=(RasterCluster const&) = delete;
  ~RasterCluster() override;

  /// A new 32-bit float image from `allocator`: the float intensity image smoothed for splitting
  /// with a Gaussian of sigma `timsSplitSigmaMob_` along columns and `timsSplitSigmaRt_` along
  /// rows (a sigma at or below 0 smooths nothing on its axis), or a plain copy when neither sigma
  /// is above 0. "wrong image type in getIntensFloat" on a 16-bit image.
  OcvMat getSplitIntens(RasterSplitParams const& params, std::shared_ptr<MemoryAllocator> const& allocator) const;

  /// Moves both images into `pool`. A float intensity image becomes 16-bit codes with
  /// intensScale = apex / 65535; a cluster whose apex is not above 0 gets codes 0 and scale 0. A
  /// 16-bit image is copied unchanged. The previous buffers go back to their allocators.
  void allocateInPool(std::shared_ptr<MemoryPool> const& pool);

  /// The cells both clusters cover: the number of common pixels (0, with the out-parameters
  /// untouched, when there is none), the common column and row counts and where the common block
  /// starts in each image.
  int getCommonRange(RasterCluster const& other, int& thisColumn, int& thisRow, int& otherColumn, int& otherRow,
                     int& columns, int& rows) const;

  // PeakCluster
  /// Always true.
  bool hasMobility() const override;
  /// numPeaks() ≥ minCount.
  bool numTimsPeaksCondition(std::uint64_t minCount) const override;
  /// Enforced, or at least `minNumRawPeaks` raw peaks (a negative minimum is none), a brightest
  /// raw peak of at least `absoluteAbundanceThreshold` and rows × the raster's `voxelSzRt` of at
  /// least `minSeedClusterLength`.
  bool seedCondition(DeisotopingParameters const& params) const override;
  void printSeedInfo(DeisotopingParameters const& params, std::ostream& os) const override;
  /// raw: the raw peaks' interval; else from the lower edge of row 0's cell to the upper edge of
  /// the last row's cell.
  ClosedInterval<float> getIntervalRt(bool raw) const override;
  /// raw: the raw peaks' interval; else the decoded codes of the intensity-bearing pixels ([0, 0]
  /// when there are none).
  ClosedInterval<double> getIntervalMz(bool raw) const override;
  /// As getIntervalRt over the columns.
  ClosedInterval<float> getIntervalMob(bool raw) const override;
  /// The intensity-weighted mean of the decoded codes of the intensity-bearing pixels; 0 when
  /// there are none.
  double getMzCentroid() const override;
  /// The intensity-weighted mean m/z of the raw peaks the cluster was rasterised from (of a split
  /// part: of the peaks inside its part); the raster's cells and m/z codes lose precision that the
  /// raw peaks keep. getMzCentroid when no raw peak bears intensity.
  double getRawMzCentroid() const override;
  /// Empty: a raster cluster keeps no per-peak columns.
  rt_range getRangeRt() const override;
  mob_range getRangeMob() const override;
  mz_range getRangeMz() const override;
  intens_range getRangeIntens() const override;
  Box3D getBoundingBox(bool useCentroid, bool raw) const override;
  /// Cell centres of the apex pixel; m/z the centroid or the apex pixel's decoded code.
  Point4D getApex4D(bool useCentroid) const override;
  Point2D getApex2D() const override;
  float getApexIntensity() const override;
  /// The chromatogram: one sample per image row at its cell centre.
  rt_range getChromatogramRtRange() const override;
  intens_range getChromatogramIntensRange() const override;
  /// The retention time of the chromatogram's first maximum; 0 when it is empty.
  float getChromatogramRtApex() const override;
  /// The pixel whose cells hold the point's retention time and mobility (cells open below,
  /// closed above; the tolerance is not used): its decoded m/z and intensity, absent outside
  /// the image or below 1e-5. A point without mobility is a logic error "in
  /// RasterCluster::getPointAt: no mobility".
  std::optional<Point2D2> getPointAt(Point2D const& point, float mobilityTolerance) const override;
  /// 0 unless the centroid lies in the window's m/z interval; otherwise the capped intensities of
  /// the row holding the window's lower retention time, over the columns of the window's
  /// mobility interval (all without one; a bound beyond the image does not restrict, a window
  /// entirely beside the image's mobility cells gives 0).
  float intensityInWindow(Box3D const& window, float cap) const override;
  /// Pearson correlation of the codes of the common pixels that are non-zero in both; 0 with
  /// fewer than `minPointsInCommon` of them or without variance. The codes of each row are
  /// summed over bins of correlationBinColumns() columns first (each pixel its own bin for a
  /// narrow cluster). `other` must be a raster cluster (else std::bad_cast).
  double calcCorrelation(PeakCluster const& other, DeisotopingParameters const& params) const override;
  /// The mobility columns summed into one bin by calcCorrelation: the columns at or above half
  /// the mobilogram's maximum over the bins wanted across them (6), at least 1.
  int correlationBinColumns() const override;
  /// The first pixel of the greatest code at or below threshold / intensScale (at most 65535).
  std::optional<Point4D> getMaxBelowThreshold(float threshold) const override;
  /// Larger apex intensity first; equal apex intensities by smaller sequence number. `other` must
  /// be a raster cluster (else std::bad_cast).
  bool biggerThan(PeakCluster const& other) const override;
  ClosedInterval<float> getChromatogramInterval(float fraction, float scale,
                                                ClosedInterval<float>* unscaled) const override;
  /// Always present.
  std::optional<ClosedInterval<float>> getMobilogramInterval(float fraction, float scale) const override;
  /// Computes the chromatogram and the mobilogram that the queries compute on first use.
  void prepareConcurrentQueries() const override;
  /// The codes over the window (the raster mobility interval without a mobility window) clipped
  /// to the image, with the border rows and columns weighted by their covered part (the image's
  /// end cells count fully), times intensScale; with `normalise` divided by the clipped window's
  /// extent along each axis that has one (an axis clipped to a point is not divided by).
  double getAreaIntensity(ClosedInterval<float> const& rtWindow,
                          std::optional<ClosedInterval<float>> const& mobilityWindow, bool normalise) const override;

  /// The shared raster; null only in a moved-from cluster.
  std::shared_ptr<Raster const> const& raster() const { return m_raster; }
  /// The raster cells of image row 0 and column 0.
  std::uint64_t rtOffset() const { return m_rtOffset; }
  std::uint64_t mobOffset() const { return m_mobOffset; }
  /// Image rows (retention-time cells) and columns (mobility cells).
  int rows() const { return m_mzImg.mat.rows; }
  int cols() const { return m_mzImg.mat.cols; }
  OcvMat const& intensImg() const { return m_intensImg; }
  OcvMat const& mzImg() const { return m_mzImg; }
  /// Intensity per intensity code; 0 while the intensity image is float.
  double intensScale() const { return m_intensScale; }
  double mzScale() const { return m_mzScale; }
  double mzBase() const { return m_mzBase; }
  std::uint64_t sequenceNumber() const { return m_sequenceNumber; }
  int apexRow() const { return m_apexRow; }
  int apexCol() const { return m_apexCol; }
  std::uint64_t numPeaks() const { return m_numPeaks; }
  float maxPeakIntensity() const { return m_maxPeakIntensity; }

private:
  void _processRasterData(RasterData& data, std::shared_ptr<MemoryAllocator> const& allocator);
  void _cutoffTailing(float fraction);
  void _measureCoreRawMz(RasterData const& data);
  void _prepareMzFiltering(OcvMat& weights, OcvMat& values, std::shared_ptr<MemoryAllocator> const& allocator) const;
  void _filterMzImg(int kernelSize, std::shared_ptr<MemoryAllocator> const& allocator);
  void _calcMzCharacteristics();
  void _getPatches(OcvMat const& labels, std::shared_ptr<MemoryAllocator> const& allocator, int label,
                   cv::Rect const& rect, RasterCluster const& source);
  void _checkRasterSize() const;

  Raster const& rasterRef() const;
  cv::Mat const& intensFloat() const;
  cv::Mat const& intensInt() const;
  void _computeChromatogram() const;
  void _computeMobilogram() const;
  double decodeMz(int row, int column) const;

  ClosedInterval<float> m_rtInterval;
  ClosedInterval<float> m_mobInterval;
  ClosedInterval<double> m_mzInterval;
  ClosedInterval<double> m_mzImageInterval{std::numeric_limits<double>::lowest(), std::numeric_limits<double>::max()};
  std::shared_ptr<Raster const> m_raster;
  std::uint64_t m_rtOffset = 0;
  std::uint64_t m_mobOffset = 0;
  double m_mzCentroid = 0.0;
  double m_rawMzCentroid = std::numeric_limits<double>::quiet_NaN();
  OcvMat m_mzImg;
  OcvMat m_intensImg;
  std::int32_t m_apexCol = 0;
  std::int32_t m_apexRow = 0;
  float m_apexIntensity = 0.0f;
  float m_maxPeakIntensity = 0.0f;
  std::uint64_t m_numPeaks = 0;
  mutable chromatogram_table m_chromatogram;
  mutable mobilogram_table m_mobilogram;
  std::uint64_t m_sequenceNumber = 0;
  double m_mzScale = 0.0;
  double m_mzBase = 0.0;
  double m_intensScale = 0.0;
};

/// A new matrix of `source`'s size and `type` whose buffer comes from `pool`: a copy of the
/// source when the type is the same and the scale 1, else the source converted with the scale
/// (rounded to nearest, saturated). A logic error "unexpected reallocation" should OpenCV
/// replace the pool buffer.
OcvMat createMatInPool(std::shared_ptr<MemoryPool> const& pool, cv::Mat const& source, int type, double scale);

}  // namespace qarn::algorithm::cluster_deisotoping
