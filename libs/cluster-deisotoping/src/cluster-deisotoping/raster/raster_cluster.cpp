/*
 * Builds a cluster as two images of equal size, intensity and 16-bit m/z codes, either from
 * rasterised data or by cutting a labelled part out of another cluster. A code decodes as code *
 * m_mzScale + m_mzBase, and the two offsets place pixel (0, 0) in the raster's retention time and
 * mobility cells. Both constructors work on a float intensity image and find the apex first,
 * because the cropping and the core measurement start from it. allocateInPool then replaces the
 * float image by 16-bit codes with the factor m_intensScale; from there on intensInt succeeds and
 * intensFloat throws.
 */
#include <cluster-deisotoping/raster/raster_cluster.hpp>

#include <cluster-deisotoping/misc/helper.hpp>
#include <cluster-deisotoping/raster/raster_data.hpp>

#include <qarn/diag/throw.hpp>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

namespace qarn::algorithm::cluster_deisotoping {
namespace {

/// The largest code of the 16-bit images.
constexpr double kMaxCode = 65535.0;
/// Pixels at or below this bear no intensity for the m/z characteristics; below it, none for the
/// m/z filtering.
constexpr float kMinIntensity = 1e-5f;
/// The core of a cluster (see _measureCoreRawMz): the cells around the apex at or above this
/// fraction of the apex intensity.
constexpr float kCoreFraction = 0.8f;
/// How far (ppm) the centroid of all raw peaks may lie from the core's before it counts as pulled
/// off by a neighbour merged into the cluster; the same guard as the monoisotopic estimate's.
constexpr double kPulledCentroidPpm = 3.0;
/// How many standard errors of the core's centroid the two must also lie apart, so that the
/// scatter of a faint core alone never replaces the centroid of all peaks.
constexpr double kPulledCentroidErrors = 4.0;

// The column must not be empty: both iterators are dereferenced without a test, which is why the
// split constructor refuses an empty peak table first.
template <class Column>
auto extentOf(Column const& column) {
  auto const [lo, hi] = std::minmax_element(column.begin(), column.end());
  return ClosedInterval<typename Column::value_type>(*lo, *hi);
}

}  // namespace

// The order of the steps matters. _processRasterData sets the images and the apex that the later
// steps read; _measureCoreRawMz needs the uncropped image, whose pixels match data.m_rawCells one
// to one; the m/z filter runs before _calcMzCharacteristics so that centroid and interval come
// from the smoothed codes.
RasterCluster::RasterCluster(RasterData&& data, std::shared_ptr<MemoryAllocator> const& allocator,
                             TimsRasterizationParams const& params, std::shared_ptr<Raster const> const& raster,
                             std::uint64_t sequenceNumber)
    : m_rtInterval(data.m_rtInterval),
      m_mobInterval(data.m_mobInterval),
      m_mzInterval(data.m_mzInterval),
      m_raster(raster),
      m_rtOffset(data.m_rtOffset),
      m_mobOffset(data.m_mobOffset),
      m_maxPeakIntensity(data.m_maxPeakIntensity),
      m_numPeaks(data.m_numPeaks),
      m_sequenceNumber(sequenceNumber) {
  // The weighted sum holds offsets from m_mzCenter, so the centre is added back. Without raw
  // intensity the member is not assigned, and its readers test it for NaN.
  if (data.m_rawIntensity > 0.0) m_rawMzCentroid = data.m_mzCenter + data.m_rawWeightedOffset / data.m_rawIntensity;
  _processRasterData(data, allocator);
  _measureCoreRawMz(data);
  _cutoffTailing(params.timsCutoffFraction);
  _filterMzImg(params.timsKSizeMz, allocator);
  _calcMzCharacteristics();
  _checkRasterSize();
}

// Cuts the pixels carrying `label` out of `source`, whose intensity image must still be float.
// `rect` is in pixels of the source image, hence its corner is added to the source's offsets. The
// m/z codes are copied unchanged, so the source's scale and base stay valid for them, and they are
// not filtered a second time.
RasterCluster::RasterCluster(RasterCluster const& source, OcvMat const& labels,
                             std::shared_ptr<MemoryAllocator> const& allocator, int label, cv::Rect const& rect,
                             float cutoffFraction, StoreTable const& peaks, std::uint64_t sequenceNumber)
    : m_raster(source.m_raster),
      m_rtOffset(source.m_rtOffset + static_cast<std::uint64_t>(rect.y)),
      m_mobOffset(source.m_mobOffset + static_cast<std::uint64_t>(rect.x)),
      m_sequenceNumber(sequenceNumber),
      m_mzScale(source.m_mzScale),
      m_mzBase(source.m_mzBase) {
  if (peaks.size() == 0) throwLogic("in RasterCluster::ctor: no peaks");
  m_rtInterval = extentOf(peaks.getColumn<tags::RT>());
  m_mobInterval = extentOf(peaks.getColumn<tags::Mobility>());
  m_mzInterval = extentOf(peaks.getColumn<tags::MZ>());
  m_maxPeakIntensity = extentOf(peaks.getColumn<tags::Intensity>()).upper;
  m_numPeaks = peaks.size();
  {
    auto const& mz = peaks.getColumn<tags::MZ>();
    auto const& intensity = peaks.getColumn<tags::Intensity>();
    double weight = 0.0, weighted = 0.0;
    for (std::size_t i = 0; i < mz.size(); ++i) {
      weight += intensity[i];
      // Offsets from the lowest m/z keep the products small and the digits that separate close
      // peaks. For m/z 500.1 with intensity 10 and 500.3 with 30 the sum is 30 * 0.2 = 6, and
      // 500.1 + 6 / 40 gives 500.25.
      weighted += static_cast<double>(intensity[i]) * (mz[i] - m_mzInterval.lower);
    }
    if (weight > 0.0) m_rawMzCentroid = m_mzInterval.lower + weighted / weight;
  }
  _getPatches(labels, allocator, label, rect, source);
  _cutoffTailing(cutoffFraction);
  _calcMzCharacteristics();
  _checkRasterSize();
}

RasterCluster::~RasterCluster() = default;

// Usable only until allocateInPool has converted the image; the type test stops a caller from
// reading 16-bit codes as floats.
cv::Mat const& RasterCluster::intensFloat() const {
  if (m_intensImg.mat.type() != CV_32F || m_intensImg.mat.dims != 2) throwLogic("wrong image type in getIntensFloat");
  return m_intensImg.mat;
}

// The counterpart for the time after allocateInPool. The values are codes, to be multiplied by
// m_intensScale to give intensities.
cv::Mat const& RasterCluster::intensInt() const {
  if (m_intensImg.mat.type() != CV_16U || m_intensImg.mat.dims != 2) throwLogic("wrong image type in getIntensIntType");
  return m_intensImg.mat;
}

Raster const& RasterCluster::rasterRef() const {
  if (!m_raster) QARN_THROW(std::runtime_error("m_raster is null!"));
  return *m_raster;
}

// Each image row and column must have its raster cell, because the queries turn offset + pixel
// index into a cell. With offset 95 and 10 rows the raster needs at least 105 cells. It runs last
// in the constructors, when cropping has settled offsets and size.
void RasterCluster::_checkRasterSize() const {
  Raster const& raster = rasterRef();
  auto const rows = static_cast<std::uint64_t>(m_mzImg.mat.rows);
  auto const cols = static_cast<std::uint64_t>(m_mzImg.mat.cols);
  if (raster.rt.size() < m_rtOffset + rows) throwLogic("in RasterCluster: rt raster too small");
  if (raster.mob.size() < m_mobOffset + cols) throwLogic("in RasterCluster: mobility raster too small");
}

// Finds the apex and the range of the m/z offsets in one pass, then stores the offsets as 16-bit
// codes, the smallest as 0 and the largest as 65535. The intensity image is moved out of `data`,
// which must not be asked for it afterwards.
void RasterCluster::_processRasterData(RasterData& data, std::shared_ptr<MemoryAllocator> const& allocator) {
  cv::Mat const& intens = data.m_intensImg.mat;
  cv::Mat const& offsets = data.m_mzImg.mat;
  if (intens.type() != CV_32F || offsets.type() != CV_32F || intens.dims != 2 || offsets.dims != 2 ||
      intens.empty() || offsets.empty() || intens.rows != offsets.rows || intens.cols != offsets.cols)
    throwLogic("error in _processRasterData");

  float apex = std::numeric_limits<float>::lowest();
  int apexIndex = 0;
  float minOffset = std::numeric_limits<float>::max();
  float maxOffset = std::numeric_limits<float>::lowest();
  for (int r = 0; r < intens.rows; ++r) {
    float const* in = intens.ptr<float>(r);
    float const* mz = offsets.ptr<float>(r);
    for (int c = 0; c < intens.cols; ++c) {
      // The strict comparison keeps the first of several equal maxima in row order, so the apex is
      // reproducible.
      if (in[c] > apex) {
        apex = in[c];
        apexIndex = r * intens.cols + c;
      }
      // The range covers the pixels without intensity too, so their offsets also widen the step
      // between two codes.
      minOffset = std::min(minOffset, mz[c]);
      maxOffset = std::max(maxOffset, mz[c]);
    }
  }
  m_apexIntensity = apex;
  m_apexRow = apexIndex / intens.cols;
  m_apexCol = apexIndex % intens.cols;

  double const d = static_cast<double>(maxOffset - minOffset);
  m_mzBase = static_cast<double>(minOffset) + data.m_mzCenter;
  m_mzImg = OcvMat(intens.rows, intens.cols, CV_16U, allocator);
  if (d > 0.0 && std::isfinite(d)) {
    m_mzScale = d / kMaxCode;
    // The shift is the code of offset 0. For offsets from -0.01 to 0.03, d is 0.04 and offset 0
    // maps to 0.25 * 65535 = 16383.75, rounded to 16384. Decoding is off by at most about half a
    // step, d / 131070.
    offsets.convertTo(m_mzImg.mat, CV_16U, kMaxCode / d, -(static_cast<double>(minOffset) / d) * kMaxCode);
  } else {
    // One m/z for every pixel: 65535 / 0 has no meaning, so every code is 0 and decodes to it.
    m_mzScale = 0.0;
    m_mzImg.mat = cv::Scalar::all(0);
  }
  m_intensImg = std::move(data.m_intensImg);
}

void RasterCluster::_measureCoreRawMz(RasterData const& data) {
  // Clustering joins peaks within its m/z tolerance, so a cluster can also hold the peaks of a
  // neighbour a few ppm away at another retention time or mobility. Its core, the cells around
  // the apex down to kCoreFraction of the apex intensity along the apex row and column, holds the cluster's
  // own ion; when the centroid of all raw peaks lies clearly off the core's, the core's is used.
  cv::Mat const& intens = intensFloat();
  // The raw sums are addressed with the pixel indices of the image, so they are used only if there
  // is exactly one cell per pixel; otherwise the centroid of all peaks stands.
  std::int64_t const columns = data.m_rawCellColumns;
  if (std::isnan(m_rawMzCentroid) || data.m_rawCells.empty() || columns != intens.cols ||
      data.m_rawCells.size() != static_cast<std::size_t>(intens.rows) * static_cast<std::size_t>(intens.cols))
    return;
  float const threshold = kCoreFraction * m_apexIntensity;
  // Each walk from the apex stops at the first cell below the threshold, so a second maximum
  // behind a dip stays outside. With 300, 850, 1000, 900, 700 along the apex row the threshold is
  // 800 and the core spans the three middle cells. The core is the full rectangle of both spans,
  // so its corner cells are not tested themselves.
  int r0 = m_apexRow, r1 = m_apexRow, c0 = m_apexCol, c1 = m_apexCol;
  while (r0 > 0 && intens.at<float>(r0 - 1, m_apexCol) >= threshold) --r0;
  while (r1 + 1 < intens.rows && intens.at<float>(r1 + 1, m_apexCol) >= threshold) ++r1;
  while (c0 > 0 && intens.at<float>(m_apexRow, c0 - 1) >= threshold) --c0;
  while (c1 + 1 < intens.cols && intens.at<float>(m_apexRow, c1 + 1) >= threshold) ++c1;
  RasterData::RawCellSums core;
  for (int r = r0; r <= r1; ++r) {
    for (int c = c0; c <= c1; ++c) {
      RasterData::RawCellSums const& cell = data.m_rawCells[static_cast<std::size_t>(r * columns + c)];
      core.w += cell.w;
      core.wx += cell.wx;
      core.wxx += cell.wxx;
      core.ww += cell.ww;
    }
  }
  // Written as negated comparisons so that NaN sums leave the centroid alone as well.
  if (!(core.w > 0.0) || !(core.ww > 0.0)) return;
  double const mean = core.wx / core.w;
  // Rounding can push the difference slightly below 0 when the core's peaks share one m/z. The
  // square root would then be NaN, the comparison with it false, and the core's centroid would not
  // be taken.
  double const variance = std::max(0.0, core.wxx / core.w - mean * mean);
  // Standard error of a weighted mean with (sum w)^2 / sum w^2 effective peaks.
  double const error = std::sqrt(variance * core.ww / (core.w * core.w));
  double const coreMz = data.m_mzCenter + mean;
  double const apart = std::abs(coreMz - m_rawMzCentroid);
  // Both limits must be exceeded. At m/z 500 the first is 0.0015; with a standard error of 0.001
  // the second is 0.004, so a distance of 0.003 changes nothing while 0.005 selects the core.
  if (apart > kPulledCentroidPpm * 1e-6 * coreMz && apart > kPulledCentroidErrors * error) m_rawMzCentroid = coreMz;
}

// Crops both images to the bounding box of the pixels at or above `fraction` of the apex
// intensity. Fainter pixels inside the box keep their values; only outer rows and columns go. A
// fraction that is 0, negative or NaN means no cropping. The box starts at the apex, so it holds
// at least one pixel.
void RasterCluster::_cutoffTailing(float fraction) {
  if (!(fraction > 0.0f)) return;
  cv::Mat const& intens = intensFloat();
  float const threshold = fraction * m_apexIntensity;
  int r0 = m_apexRow, r1 = m_apexRow, c0 = m_apexCol, c1 = m_apexCol;
  for (int r = 0; r < intens.rows; ++r) {
    float const* in = intens.ptr<float>(r);
    for (int c = 0; c < intens.cols; ++c) {
      if (in[c] >= threshold) {
        r0 = std::min(r0, r);
        r1 = std::max(r1, r);
        c0 = std::min(c0, c);
        c1 = std::max(c1, c);
      }
    }
  }
  cv::Range const rows(r0, r1 + 1), cols(c0, c1 + 1);
  // Copies into a buffer from the image's own pool instead of keeping a view, so the cropped image
  // does not depend on the larger one.
  auto crop = [&](OcvMat const& image) {
    OcvMat cropped(r1 - r0 + 1, c1 - c0 + 1, image.mat.type(), image.getPool());
    image.mat(rows, cols).copyTo(cropped.mat);
    return cropped;
  };
  OcvMat intensCropped = crop(m_intensImg);
  OcvMat mzCropped = crop(m_mzImg);
  // Both crops exist before either member is replaced; a failing allocation thus cannot leave two
  // images of different size.
  m_intensImg = std::move(intensCropped);
  m_mzImg = std::move(mzCropped);
  // Apex and offsets shift in opposite directions, which keeps the apex on its raster cell: offset
  // 100 and apex row 5 cropped by r0 = 3 become offset 103 and row 2, still cell 105.
  m_apexRow -= r0;
  m_apexCol -= c0;
  m_rtOffset += static_cast<std::uint64_t>(r0);
  m_mobOffset += static_cast<std::uint64_t>(c0);
  // Traces computed earlier would have the length of the uncropped image; an empty trace is
  // computed anew at its next use.
  m_chromatogram.clear();
  m_mobilogram.clear();
}

// Fills two images for a mean that ignores empty pixels: `weights` is 1 where there is intensity
// and 0 elsewhere, `values` the m/z code or 0. Their box sums give numerator and denominator.
void RasterCluster::_prepareMzFiltering(OcvMat& weights, OcvMat& values,
                                        std::shared_ptr<MemoryAllocator> const& allocator) const {
  cv::Mat const& intens = intensFloat();
  weights = OcvMat(intens.rows, intens.cols, CV_32F, allocator);
  values = OcvMat(intens.rows, intens.cols, CV_32F, allocator);
  for (int r = 0; r < intens.rows; ++r) {
    float const* in = intens.ptr<float>(r);
    std::uint16_t const* code = m_mzImg.mat.ptr<std::uint16_t>(r);
    float* w = weights.mat.ptr<float>(r);
    float* v = values.mat.ptr<float>(r);
    for (int c = 0; c < intens.cols; ++c) {
      bool const bears = !(in[c] < kMinIntensity);
      w[c] = bears ? 1.0f : 0.0f;
      v[c] = bears ? static_cast<float>(code[c]) : 0.0f;
    }
  }
}

void RasterCluster::_filterMzImg(int kernelSize, std::shared_ptr<MemoryAllocator> const& allocator) {
  if (kernelSize <= 1) return;
  OcvMat weights, values;
  _prepareMzFiltering(weights, values, allocator);
  int const rows = values.mat.rows, cols = values.mat.cols;
  OcvMat sums(rows, cols, CV_32F, allocator);
  OcvMat counts(rows, cols, CV_32F, allocator);
  cv::Size const kernel(kernelSize, kernelSize);
  // The argument `false` asks for plain sums instead of means, and the constant border adds zeros,
  // so pixels beyond the edge count in neither sum. Two bearing pixels with codes 100 and 200 in a
  // 3 x 3 neighbourhood give 300 / 2 = 150, where a plain mean over nine would give 33.
  cv::boxFilter(values.mat, sums.mat, CV_32F, kernel, cv::Point(-1, -1), false, cv::BORDER_CONSTANT);
  cv::boxFilter(weights.mat, counts.mat, CV_32F, kernel, cv::Point(-1, -1), false, cv::BORDER_CONSTANT);
  // The mean code of the neighbourhood's intensity-bearing pixels; 0 where it has none (OpenCV's
  // division would give NaN there).
  for (int r = 0; r < rows; ++r) {
    float const* a = sums.mat.ptr<float>(r);
    float const* b = counts.mat.ptr<float>(r);
    std::uint16_t* out = m_mzImg.mat.ptr<std::uint16_t>(r);
    for (int c = 0; c < cols; ++c) out[c] = b[c] == 0.0f ? std::uint16_t{0} : cv::saturate_cast<std::uint16_t>(a[c] / b[c]);
  }
}

// Averages the codes weighted by intensity and converts once at the end, which equals averaging
// decoded values because decoding is linear. If no pixel passes the intensity test, the centroid
// and both interval ends stay 0.
void RasterCluster::_calcMzCharacteristics() {
  cv::Mat const& intens = intensFloat();
  m_mzCentroid = 0.0;
  m_mzImageInterval = ClosedInterval<double>(0.0, 0.0);
  std::uint16_t lowest = std::numeric_limits<std::uint16_t>::max();
  std::uint16_t highest = 0;
  double weighted = 0.0, total = 0.0;
  for (int r = 0; r < intens.rows; ++r) {
    float const* in = intens.ptr<float>(r);
    std::uint16_t const* code = m_mzImg.mat.ptr<std::uint16_t>(r);
    for (int c = 0; c < intens.cols; ++c) {
      if (!(in[c] > kMinIntensity)) continue;
      lowest = std::min(lowest, code[c]);
      highest = std::max(highest, code[c]);
      weighted += static_cast<double>(code[c]) * in[c];
      total += in[c];
    }
  }
  if (total == 0.0) return;
  m_mzImageInterval = ClosedInterval<double>(lowest * m_mzScale + m_mzBase, highest * m_mzScale + m_mzBase);
  m_mzCentroid = (weighted / total) * m_mzScale + m_mzBase;
}

// Copies the rectangle and sets pixels of other labels to 0 in both images, since the boxes of
// neighbouring parts can overlap. The apex search starts from 0, so a part without positive pixels
// ends with apex intensity 0 at pixel (0, 0).
void RasterCluster::_getPatches(OcvMat const& labels, std::shared_ptr<MemoryAllocator> const& allocator, int label,
                                cv::Rect const& rect, RasterCluster const& source) {
  cv::Mat const& ids = labels.mat;
  cv::Mat const& intens = source.intensFloat();
  cv::Mat const& codes = source.m_mzImg.mat;
  auto inside = [&rect](cv::Mat const& m) {
    return m.dims == 2 && rect.x >= 0 && rect.y >= 0 && rect.x + rect.width <= m.cols && rect.y + rect.height <= m.rows;
  };
  // The source must cover the rectangle as well: it is read at the same positions.
  if (rect.width <= 0 || rect.height <= 0 || !inside(ids) || !inside(intens) || !inside(codes))
    throwLogic("RasterCluster::_getPatches: bad bbox");
  if (ids.type() != CV_32S) throwLogic("RasterCluster::_getPatches: label image not 32-bit signed");

  OcvMat partIntens(rect.height, rect.width, CV_32F, allocator);
  OcvMat partCodes(rect.height, rect.width, CV_16U, allocator);
  float apex = 0.0f;
  int apexRow = 0, apexCol = 0;
  for (int i = 0; i < rect.height; ++i) {
    std::int32_t const* id = ids.ptr<std::int32_t>(rect.y + i) + rect.x;
    float const* in = intens.ptr<float>(rect.y + i) + rect.x;
    std::uint16_t const* code = codes.ptr<std::uint16_t>(rect.y + i) + rect.x;
    float* outIn = partIntens.mat.ptr<float>(i);
    std::uint16_t* outCode = partCodes.mat.ptr<std::uint16_t>(i);
    for (int j = 0; j < rect.width; ++j) {
      bool const mine = id[j] == label;
      outIn[j] = mine ? in[j] : 0.0f;
      outCode[j] = mine ? code[j] : std::uint16_t{0};
      if (outIn[j] > apex) {
        apex = outIn[j];
        apexRow = i;
        apexCol = j;
      }
    }
  }
  m_intensImg = std::move(partIntens);
  m_mzImg = std::move(partCodes);
  m_apexIntensity = apex;
  m_apexRow = apexRow;
  m_apexCol = apexCol;
}

// Returns a separate, optionally smoothed image and leaves the cluster's own intensities
// unchanged. It needs the float image, so it has to be called before allocateInPool.
OcvMat RasterCluster::getSplitIntens(RasterSplitParams const& params,
                                     std::shared_ptr<MemoryAllocator> const& allocator) const {
  cv::Mat const& intens = intensFloat();
  OcvMat result(intens.rows, intens.cols, CV_32F, allocator);
  double sigmaMob = params.timsSplitSigmaMob_;
  double sigmaRt = params.timsSplitSigmaRt_;
  if (!(sigmaMob > 0.0) && !(sigmaRt > 0.0)) {
    intens.copyTo(result.mat);
    return result;
  }
  // A tiny sigma gives a one-pixel kernel: no smoothing along that axis. OpenCV would refuse a
  // sigma at or below 0 with an automatic kernel size.
  if (!(sigmaMob > 0.0)) sigmaMob = 1e-5;
  if (!(sigmaRt > 0.0)) sigmaRt = 1e-5;
  // The empty size lets OpenCV derive the kernel from each sigma. The first sigma acts along x,
  // the mobility columns, the second along y, the retention time rows.
  cv::GaussianBlur(intens, result.mat, cv::Size(0, 0), sigmaMob, sigmaRt);
  return result;
}

// The result has the final size and type beforehand, so OpenCV writes into the pool's buffer
// instead of allocating. The pointer test below enforces this, because memory from elsewhere would
// escape the pool.
OcvMat createMatInPool(std::shared_ptr<MemoryPool> const& pool, cv::Mat const& source, int type, double scale) {
  OcvMat result(source.rows, source.cols, type, pool);
  if (type == source.type() && scale == 1.0)
    source.copyTo(result.mat);
  else
    source.convertTo(result.mat, type, scale, 0.0);
  if (result.mat.data != result.buffer()) {
    // Put the header back over the pool buffer so that the buffer goes back cleanly.
    result.mat = cv::Mat(source.rows, source.cols, type, result.buffer());
    throwLogic("unexpected reallocation");
  }
  return result;
}

// Moves both images into buffers of `pool` and turns float intensities into codes scaled so that
// the apex becomes 65535. An apex of 13107 gives the scale 0.2; a pixel of 100 is stored as 500
// and one below 0.1 as 0. An image already in codes is copied as it is and keeps its scale.
void RasterCluster::allocateInPool(std::shared_ptr<MemoryPool> const& pool) {
  OcvMat intens;
  double scale = m_intensScale;
  if (m_intensImg.mat.type() == CV_32F) {
    if (m_apexIntensity > 0.0f && std::isfinite(m_apexIntensity)) {
      scale = static_cast<double>(m_apexIntensity) / kMaxCode;
      intens = createMatInPool(pool, m_intensImg.mat, CV_16U, 1.0 / scale);
    } else {
      // No pixel above 0 (a split part without signal): 1 / 0 has no meaning; every code is 0.
      scale = 0.0;
      intens = OcvMat(m_intensImg.mat.rows, m_intensImg.mat.cols, CV_16U, pool, 0.0);
    }
  } else {
    intens = createMatInPool(pool, m_intensImg.mat, m_intensImg.mat.type(), 1.0);
  }
  // The members are replaced only after both copies have succeeded, so an exception leaves the
  // cluster with its old images and matching scale.
  OcvMat mz = createMatInPool(pool, m_mzImg.mat, m_mzImg.mat.type(), 1.0);
  m_intensImg = std::move(intens);
  m_mzImg = std::move(mz);
  m_intensScale = scale;
}

// Equal apex intensities are decided by the lower sequence number, which makes a sort by this
// order repeatable. Comparing with another kind of PeakCluster throws std::bad_cast.
bool RasterCluster::biggerThan(PeakCluster const& other) const {
  auto const& peer = dynamic_cast<RasterCluster const&>(other);
  if (m_apexIntensity != peer.m_apexIntensity) return m_apexIntensity > peer.m_apexIntensity;
  return m_sequenceNumber < peer.m_sequenceNumber;
}

// Intersects the two images in raster cells and returns the number of common pixels; at 0 the
// output arguments are left untouched. The offsets are compared directly, so both clusters must
// lie on the same raster. With 20 columns from cell 10 and 30 columns from cell 25 the common part
// is cells 25 to 29: five columns, from column 15 here and 0 there.
int RasterCluster::getCommonRange(RasterCluster const& other, int& thisColumn, int& thisRow, int& otherColumn,
                                  int& otherRow, int& columns, int& rows) const {
  auto const begin = [](std::uint64_t a, std::uint64_t b) { return static_cast<std::int64_t>(std::max(a, b)); };
  auto const end = [](std::uint64_t a, int na, std::uint64_t b, int nb) {
    return static_cast<std::int64_t>(std::min(a + static_cast<std::uint64_t>(na), b + static_cast<std::uint64_t>(nb)));
  };
  cv::Mat const& mine = m_intensImg.mat;
  cv::Mat const& theirs = other.m_intensImg.mat;
  // Signed values let the end lie before the start for separate images; an unsigned difference
  // would wrap to a huge count.
  std::int64_t const mobFrom = begin(m_mobOffset, other.m_mobOffset);
  std::int64_t const mobEnd = end(m_mobOffset, mine.cols, other.m_mobOffset, theirs.cols);
  if (mobEnd <= mobFrom) return 0;
  std::int64_t const rtFrom = begin(m_rtOffset, other.m_rtOffset);
  std::int64_t const rtEnd = end(m_rtOffset, mine.rows, other.m_rtOffset, theirs.rows);
  if (rtEnd <= rtFrom) return 0;
  columns = static_cast<int>(mobEnd - mobFrom);
  rows = static_cast<int>(rtEnd - rtFrom);
  thisColumn = static_cast<int>(mobFrom - static_cast<std::int64_t>(m_mobOffset));
  thisRow = static_cast<int>(rtFrom - static_cast<std::int64_t>(m_rtOffset));
  otherColumn = static_cast<int>(mobFrom - static_cast<std::int64_t>(other.m_mobOffset));
  otherRow = static_cast<int>(rtFrom - static_cast<std::int64_t>(other.m_rtOffset));
  return columns * rows;
}

}  // namespace qarn::algorithm::cluster_deisotoping
