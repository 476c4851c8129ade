// The peak-cluster queries of a raster cluster: intervals, apex, seed condition, traces, point
// and window lookups, correlation and area.
#include <cluster-deisotoping/raster/raster_cluster.hpp>

#include <cluster-deisotoping/misc/helper.hpp>
#include <cluster-deisotoping/parameters/deisotoping_parameters.hpp>
#include <cluster-deisotoping/raster/raster_area.hpp>
#include <cluster-deisotoping/range_pos.hpp>
#include <cluster-deisotoping/trace/range_over_threshold.hpp>

#include "cluster-deisotoping/raster/image_cells.hpp"

#include <opencv2/core.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>
#include <vector>

namespace qarn::algorithm::cluster_deisotoping {
namespace {

// getPointAt treats a pixel below this as holding no point.
constexpr float kMinIntensity = 1e-5f;
/// The largest 16-bit code.
constexpr double kMaxCode16 = 65535.0;
/// The correlation of two clusters is judged on about this many bins of mobility columns across
/// the half-height width of the first one's mobilogram (correlationBinColumns).
constexpr int kCorrelationBinsPerHalfWidth = 6;

/// The centre of raster cell k, in single precision.
float cellCentre(Raster1D<float> const& axis, std::uint64_t k) {
  if (k >= axis.size()) throwLogic("error in Raster1D::getOffset");
  return (axis.lowerEdge(k) + axis.upperBounds[k]) / 2.0f;
}

/// From the lower edge of cell `offset` to the upper edge of cell `offset` + count − 1.
ClosedInterval<float> cellExtent(Raster1D<float> const& axis, std::uint64_t offset, int count) {
  // A count below 1 is taken as 1, so an empty image still yields the extent of one cell and the
  // subtraction cannot wrap at offset 0. Offset 100 with count 5 ends at cell 104.
  std::uint64_t const last = offset + static_cast<std::uint64_t>(std::max(count, 1)) - 1;
  if (last >= axis.size()) throwLogic("error in Raster1D::getOffset");
  return ClosedInterval<float>(axis.lowerEdge(offset), axis.upperBounds[last]);
}

// cv::Mat::at tests its indices only in debug builds, so the test is made here, ahead of such
// reads.
void checkPoint(cv::Mat const& image, int row, int column) {
  if (column < 0 || column >= image.cols || row < 0 || row >= image.rows) throwLogic("checkPoint: not in image");
}

}  // namespace

// A code of 0 decodes to m_mzBase, so a pixel without intensity gives a plausible m/z as well. The
// result alone does not tell whether anything was measured there.
double RasterCluster::decodeMz(int row, int column) const {
  checkPoint(m_mzImg.mat, row, column);
  return m_mzImg.mat.at<std::uint16_t>(row, column) * m_mzScale + m_mzBase;
}

bool RasterCluster::hasMobility() const { return true; }

bool RasterCluster::numTimsPeaksCondition(std::uint64_t minCount) const { return m_numPeaks >= minCount; }

// Decides whether the cluster can start a search: enough raw peaks, a strong enough raw peak and a
// long enough extent in retention time, each limit inclusive. `enforce` bypasses all three, though
// the raster must be present even then.
bool RasterCluster::seedCondition(DeisotopingParameters const& params) const {
  Raster const& raster = rasterRef();
  if (enforce) return true;
  // A negative minimum is no minimum (as an unsigned count it would refuse every cluster).
  auto const minPeaks = static_cast<std::uint64_t>(std::max(params.minNumRawPeaks, std::int32_t{0}));
  // The length is image rows times voxel size, widened to 64 bits before the product. It describes
  // the cropped image, so tails removed by the cutoff do not count: 30 rows of size 2 give 60.
  std::int64_t const length = static_cast<std::int64_t>(raster.voxelSzRt) * m_mzImg.mat.rows;
  return numTimsPeaksCondition(minPeaks) &&
         static_cast<double>(m_maxPeakIntensity) >= params.absoluteAbundanceThreshold &&
         length >= params.minSeedClusterLength;
}

// The printed retention time range is that of the image, not of the raw peaks. Mobility can be
// dereferenced without a test because getApex4D always sets it.
void RasterCluster::printSeedInfo(DeisotopingParameters const& params, std::ostream& os) const {
  Raster const& raster = rasterRef();
  Point4D const apex = getApex4D(true);
  ClosedInterval<float> const rt = getIntervalRt(false);
  os << "\n>>>>>>>>>>>>>> found seed component (RasterCluster):\n";
  os << "   mz: " << apex.mz << ", rt: " << apex.rt << ", mobility: " << *apex.mobility
     << ", intensity: " << m_apexIntensity << ", rt range: [" << rt.lower << ", " << rt.upper << "]" << std::endl;
  os << "   enforce: " << (enforce ? 1 : 0) << std::endl;
  os << "   max raw peak intensity: " << m_maxPeakIntensity << " (threshold: " << params.absoluteAbundanceThreshold
     << ")" << std::endl;
  os << "   rows: " << m_mzImg.mat.rows << ", rt voxel size: " << raster.voxelSzRt
     << " (threshold rows x voxel size: " << params.minSeedClusterLength << ")" << std::endl;
  os << "   => valid seed: " << (seedCondition(params) ? 1 : 0) << std::endl;
}

// The raw interval runs between the outermost peaks; the other one runs between the outer edges of
// the image's cells and shrinks when tails are cropped. The same holds for mobility.
ClosedInterval<float> RasterCluster::getIntervalRt(bool raw) const {
  if (raw) return m_rtInterval;
  return cellExtent(rasterRef().rt, m_rtOffset, m_mzImg.mat.rows);
}

// The image interval spans the codes after filtering, so it can be narrower than the raw one, and
// it is 0 to 0 for a cluster without intensity.
ClosedInterval<double> RasterCluster::getIntervalMz(bool raw) const { return raw ? m_mzInterval : m_mzImageInterval; }

ClosedInterval<float> RasterCluster::getIntervalMob(bool raw) const {
  if (raw) return m_mobInterval;
  return cellExtent(rasterRef().mob, m_mobOffset, m_mzImg.mat.cols);
}

double RasterCluster::getMzCentroid() const { return m_mzCentroid; }

// Falls back to the image centroid when no centroid of the raw peaks could be formed, which NaN
// marks.
double RasterCluster::getRawMzCentroid() const { return std::isnan(m_rawMzCentroid) ? m_mzCentroid : m_rawMzCentroid; }

// The cluster keeps images and summary values rather than columns of single peaks, so these four
// ranges are default-built.
PeakCluster::rt_range RasterCluster::getRangeRt() const { return {}; }
PeakCluster::mob_range RasterCluster::getRangeMob() const { return {}; }
PeakCluster::mz_range RasterCluster::getRangeMz() const { return {}; }
PeakCluster::intens_range RasterCluster::getRangeIntens() const { return {}; }

Box3D RasterCluster::getBoundingBox(bool useCentroid, bool raw) const { return boundingBoxOf(*this, useCentroid, raw); }

// Retention time and mobility are centres of raster cells, so they are no finer than the grid.
// With `useCentroid` the m/z is the weighted mean over the image, otherwise that of the apex pixel
// alone.
Point4D RasterCluster::getApex4D(bool useCentroid) const {
  Raster const& raster = rasterRef();
  Point4D p;
  p.rt = cellCentre(raster.rt, m_rtOffset + static_cast<std::uint64_t>(m_apexRow));
  p.mobility = cellCentre(raster.mob, m_mobOffset + static_cast<std::uint64_t>(m_apexCol));
  p.intensity = m_apexIntensity;
  p.mz = useCentroid ? m_mzCentroid : decodeMz(m_apexRow, m_apexCol);
  return p;
}

Point2D RasterCluster::getApex2D() const {
  Raster const& raster = rasterRef();
  Point2D p;
  p.rt = cellCentre(raster.rt, m_rtOffset + static_cast<std::uint64_t>(m_apexRow));
  p.mobility = cellCentre(raster.mob, m_mobOffset + static_cast<std::uint64_t>(m_apexCol));
  return p;
}

float RasterCluster::getApexIntensity() const { return m_apexIntensity; }

// Sums the codes of each row and pairs them with the centre of its retention time cell. It fills a
// cache from a const method and needs the 16-bit image, so it throws before allocateInPool has
// run.
void RasterCluster::_computeChromatogram() const {
  cv::Mat const& intens = intensInt();
  Raster const& raster = rasterRef();
  std::vector<float> rt(static_cast<std::size_t>(intens.rows));
  std::vector<float> intensity(static_cast<std::size_t>(intens.rows));
  for (int r = 0; r < intens.rows; ++r) {
    std::uint16_t const* code = intens.ptr<std::uint16_t>(r);
    // Whole numbers add exactly in a float up to 2^24, which 256 columns at the full code 65535
    // just stay below. The scale is applied once to the finished sum.
    float sum = 0.0f;
    for (int c = 0; c < intens.cols; ++c) sum += code[c];
    intensity[static_cast<std::size_t>(r)] = static_cast<float>(sum * m_intensScale);
    rt[static_cast<std::size_t>(r)] = cellCentre(raster.rt, m_rtOffset + static_cast<std::uint64_t>(r));
  }
  m_chromatogram.setColumnVectors(std::move(rt), std::move(intensity));
}

void RasterCluster::_computeMobilogram() const {
  cv::Mat const& intens = intensInt();
  Raster const& raster = rasterRef();
  std::vector<float> sums(static_cast<std::size_t>(intens.cols), 0.0f);
  // Runs row by row, adding to all column sums in turn, because the image lies in memory by rows.
  for (int r = 0; r < intens.rows; ++r) {
    std::uint16_t const* code = intens.ptr<std::uint16_t>(r);
    for (int c = 0; c < intens.cols; ++c) sums[static_cast<std::size_t>(c)] += code[c];
  }
  float const scale = static_cast<float>(m_intensScale);
  std::vector<float> mobility(sums.size());
  for (std::size_t c = 0; c < sums.size(); ++c) {
    sums[c] *= scale;
    mobility[c] = cellCentre(raster.mob, m_mobOffset + c);
  }
  m_mobilogram.setColumnVectors(std::move(mobility), std::move(sums));
}

// Fills both cached traces so that later const queries only read them. Call it before several
// threads share the cluster: otherwise two of them could fill the same cache at once.
void RasterCluster::prepareConcurrentQueries() const {
  if (m_chromatogram.size() == 0) _computeChromatogram();
  if (m_mobilogram.size() == 0) _computeMobilogram();
}

PeakCluster::rt_range RasterCluster::getChromatogramRtRange() const {
  if (m_chromatogram.size() == 0) _computeChromatogram();
  return m_chromatogram.getColumn<tags::RT>();
}

PeakCluster::intens_range RasterCluster::getChromatogramIntensRange() const {
  if (m_chromatogram.size() == 0) _computeChromatogram();
  return m_chromatogram.getColumn<tags::Intensity>();
}

// The apex of the summed trace can lie in another row than the brightest pixel. A row with a
// single pixel of 100 loses to a row with three pixels of 50, which sum to 150. Of equal sums the
// earliest row wins, and an empty trace gives 0.
float RasterCluster::getChromatogramRtApex() const {
  auto const intensity = getChromatogramIntensRange();
  if (intensity.empty()) return 0.0f;
  auto const apex = std::max_element(intensity.begin(), intensity.end());
  return getChromatogramRtRange()[static_cast<std::size_t>(apex - intensity.begin())];
}

// Looks up the one pixel whose cell holds the point; the unnamed float argument has no influence.
// Nothing is returned outside the image or for a pixel without intensity, while a point lacking
// mobility is a logic error.
std::optional<Point2D2> RasterCluster::getPointAt(Point2D const& point, float) const {
  if (!point.mobility) throwLogic("in RasterCluster::getPointAt: no mobility");
  Raster const& raster = rasterRef();
  auto const row = ImageCells(raster.rt, m_rtOffset, m_mzImg.mat.rows).find(point.rt);
  if (!row) return std::nullopt;
  auto const column = ImageCells(raster.mob, m_mobOffset, m_mzImg.mat.cols).find(*point.mobility);
  if (!column) return std::nullopt;
  checkPoint(m_intensImg.mat, *row, *column);
  float intensity = 0.0f;
  // Works in both states of the image: floats are taken as they are, codes are multiplied by
  // m_intensScale.
  if (m_intensImg.mat.type() == CV_32F)
    intensity = m_intensImg.mat.at<float>(*row, *column);
  else
    intensity = static_cast<float>(intensInt().at<std::uint16_t>(*row, *column) * m_intensScale);
  if (intensity < kMinIntensity) return std::nullopt;
  return Point2D2{decodeMz(*row, *column), intensity};
}

// Sums the capped intensities of a single image row, the one holding the window's lower retention
// time; the upper bound is not read. In m/z the cluster counts entirely or not at all, depending
// on whether its centroid lies in the window.
float RasterCluster::intensityInWindow(Box3D const& window, float cap) const {
  if (!window.mz.contains(m_mzCentroid)) return 0.0f;
  Raster const& raster = rasterRef();
  auto const row = ImageCells(raster.rt, m_rtOffset, m_mzImg.mat.rows).find(window.rt.lower);
  if (!row) return 0.0f;
  cv::Mat const& intens = intensInt();
  // Starts with the full width, so a window without mobility, or one reaching past an edge of the
  // image, keeps that edge. In an image of ten columns, a lower bound in column 3 and an upper
  // bound beyond the image give columns 3 to 9.
  int begin = 0;
  int end = intens.cols;
  if (window.mobility) {
    ImageCells const columns(raster.mob, m_mobOffset, m_mzImg.mat.cols);
    if (columns.empty()) return 0.0f;
    // A window entirely beside the image's mobility cells holds nothing of the cluster; only a
    // window that overlaps them is cut to them.
    if (!(window.mobility->upper > columns.lower() && window.mobility->lower <= columns.upper())) return 0.0f;
    if (columns.holds(window.mobility->lower)) begin = columns.indexOf(window.mobility->lower);
    if (columns.holds(window.mobility->upper)) end = columns.indexOf(window.mobility->upper) + 1;
    if (end > intens.cols) throwLogic("mobIEnd out of range");
  }
  if (m_intensScale == 0.0) return 0.0f;  // every code is 0
  // The cap is converted to code units once, which saves scaling each pixel. With scale 0.2 a cap
  // of 50 becomes 250, so a code of 400, intensity 80, contributes 250.
  float const capCode = static_cast<float>(static_cast<double>(cap) / m_intensScale);
  std::uint16_t const* code = intens.ptr<std::uint16_t>(*row);
  float sum = 0.0f;
  for (int c = begin; c < end; ++c) sum += std::min(static_cast<float>(code[c]), capCode);
  return static_cast<float>(m_intensScale * sum);
}

// Counts the columns whose sum reaches half the largest one and divides by the wanted number of
// bins. 20 such columns give 20 / 6 = 3 columns per bin; 5 give 0, raised to 1, since
// calcCorrelation advances by this width and would not end with 0.
int RasterCluster::correlationBinColumns() const {
  if (m_mobilogram.size() == 0) _computeMobilogram();
  auto const& sums = m_mobilogram.getColumn<tags::Intensity>();
  if (sums.empty()) return 1;
  float const half = 0.5f * *std::max_element(sums.begin(), sums.end());
  auto const wide = static_cast<int>(std::count_if(sums.begin(), sums.end(), [&](float v) { return v >= half; }));
  return std::max(wide / kCorrelationBinsPerHalfWidth, 1);
}

// Computes the Pearson correlation of the two images over their common block. It works on bare
// codes, because the intensity scales cancel out. The bin width comes from this cluster's
// mobilogram alone, so swapping the two clusters can change the result.
double RasterCluster::calcCorrelation(PeakCluster const& other, DeisotopingParameters const& params) const {
  auto const& peer = dynamic_cast<RasterCluster const&>(other);
  cv::Mat const& a = intensInt();
  cv::Mat const& b = peer.intensInt();
  int aColumn = 0, aRow = 0, bColumn = 0, bRow = 0, columns = 0, rows = 0;
  int const common = getCommonRange(peer, aColumn, aRow, bColumn, bRow, columns, rows);
  // An early exit on the pixel count. There are never more bins than common pixels, so a block too
  // small here could not pass the test on bins further down either.
  if (static_cast<std::uint64_t>(common) < params.minPointsInCommon) return 0.0;

  // The codes are summed over bins of `width` mobility columns of each row: this cluster's ion
  // judged at about the same number of points across its half-height width whatever that width.
  // A wide ion spreads its counts over many columns, so that a weak isotope's column holds a few
  // counts and its scatter hides the shape the isotope shares with the seed; a narrow ion's
  // columns are each a bin. Two passes over the common block: counts and sums (exact in
  // integers), then the centred sums. Bins where either sum is 0 take part with weight 0, which
  // keeps the loops free of branches and adds nothing to the sums.
  int const width = std::min(correlationBinColumns(), std::max(columns, 1));
  // A bin stays within its row, and the last one may be narrower: ten columns at width 3 start
  // bins at 0, 3, 6 and 9, the last with one column. Both images are read at the same raster cells
  // through their own start row and column.
  auto const binSums = [&](int r, int c, std::uint64_t& x, std::uint64_t& y) {
    std::uint16_t const* xs = a.ptr<std::uint16_t>(aRow + r) + aColumn;
    std::uint16_t const* ys = b.ptr<std::uint16_t>(bRow + r) + bColumn;
    x = 0;
    y = 0;
    for (int k = c; k < std::min(c + width, columns); ++k) {
      x += xs[k];
      y += ys[k];
    }
  };
  // `n` counts bins with signal in both clusters, not pixels. A block of 2 rows and 9 columns has
  // 18 common pixels, but at width 3 it yields at most 6 points to hold against minPointsInCommon.
  std::uint64_t n = 0, sumA = 0, sumB = 0;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; c += width) {
      std::uint64_t x = 0, y = 0;
      binSums(r, c, x, y);
      // The bitwise operator evaluates both sides and gives 0 or 1 without a branch.
      std::uint64_t const both = (x != 0) & (y != 0);
      n += both;
      sumA += both * x;
      sumB += both * y;
    }
  }
  // Without pairs there is nothing to correlate, also when no minimum is asked for.
  if (n == 0 || n < params.minPointsInCommon) return 0.0;
  double const count = static_cast<double>(n);
  double const meanA = static_cast<double>(sumA) / count, meanB = static_cast<double>(sumB) / count;
  double cov = 0.0, varA = 0.0, varB = 0.0;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; c += width) {
      std::uint64_t x = 0, y = 0;
      binSums(r, c, x, y);
      // The factor 0 removes the whole deviation of a one-sided bin. Without it the bin would
      // enter as minus the mean, although the mean was formed without it.
      double const both = (x != 0) & (y != 0);
      double const dx = both * (static_cast<double>(x) - meanA);
      double const dy = both * (static_cast<double>(y) - meanB);
      cov += dx * dy;
      varA += dx * dx;
      varB += dy * dy;
    }
  }
  double const v = (varA / count) * (varB / count);
  // A cluster with the same sum in each counted bin has variance 0 and no shape to compare. It
  // gives 0 instead of a division by 0; a single counted bin ends here as well.
  if (v <= 1e-10) return 0.0;
  return (cov / count) / std::sqrt(v);
}

// Finds the brightest pixel whose intensity does not exceed the threshold. The limit is converted
// to a code, so the search compares whole numbers only.
std::optional<Point4D> RasterCluster::getMaxBelowThreshold(float threshold) const {
  cv::Mat const& intens = intensInt();
  if (intens.empty()) return std::nullopt;
  double const limitCode = static_cast<double>(threshold) / m_intensScale;
  // Codes are whole numbers from 1: a limit below 1 (or NaN, with scale 0) finds nothing.
  if (!(limitCode >= 1.0)) return std::nullopt;
  // Truncating keeps the limit at or below the threshold: 10.1 at scale 0.2 is 50.5, cut to 50,
  // which stands for 10.0. Larger values, infinity included, are capped first, because converting
  // a double outside the 16-bit range is undefined.
  auto const limit = limitCode > kMaxCode16 ? std::uint16_t{65535} : static_cast<std::uint16_t>(limitCode);
  std::uint16_t best = 0;
  int bestRow = 0, bestCol = 0;
  for (int r = 0; r < intens.rows; ++r) {
    std::uint16_t const* code = intens.ptr<std::uint16_t>(r);
    for (int c = 0; c < intens.cols; ++c) {
      // `best` starts at 0 and must be exceeded, so empty pixels are passed over and the first of
      // several equal codes in row order wins.
      if (code[c] > best && code[c] <= limit) {
        best = code[c];
        bestRow = r;
        bestCol = c;
      }
    }
  }
  if (best == 0) return std::nullopt;
  Raster const& raster = rasterRef();
  Point4D p;
  p.rt = cellCentre(raster.rt, m_rtOffset + static_cast<std::uint64_t>(bestRow));
  p.mz = decodeMz(bestRow, bestCol);
  p.intensity = static_cast<float>(best * m_intensScale);
  p.mobility = cellCentre(raster.mob, m_mobOffset + static_cast<std::uint64_t>(bestCol));
  return p;
}

// Works on the summed trace with cell centres as positions, computing the trace if it is not yet
// there.
ClosedInterval<float> RasterCluster::getChromatogramInterval(float fraction, float scale,
                                                             ClosedInterval<float>* unscaled) const {
  auto const intensity = getChromatogramIntensRange();
  return getRangeOverThreshold(intensity, getChromatogramRtRange(), fraction, scale, unscaled);
}

// Uses the sums over all rows for each mobility column, and asks for no unscaled interval.
std::optional<ClosedInterval<float>> RasterCluster::getMobilogramInterval(float fraction, float scale) const {
  if (m_mobilogram.size() == 0) _computeMobilogram();
  return getRangeOverThreshold(m_mobilogram.getColumn<tags::Intensity>(), m_mobilogram.getColumn<tags::Mobility>(),
                               fraction, scale, nullptr);
}

// Adds up the intensity inside a window of retention time and mobility, counting the cells at its
// edges by the share the window covers. Without a mobility window the image's whole mobility
// extent is used. A window beyond the outermost cell centres gives 0.
double RasterCluster::getAreaIntensity(ClosedInterval<float> const& rtWindow,
                                       std::optional<ClosedInterval<float>> const& mobilityWindow,
                                       bool normalise) const {
  ClosedInterval<float> const mobWindow = mobilityWindow ? *mobilityWindow : getIntervalMob(false);
  cv::Mat const& intens = intensInt();
  // Both traces are needed for their cell centres; the intensity sums in them are not used here.
  if (m_chromatogram.size() == 0) _computeChromatogram();
  if (m_mobilogram.size() == 0) _computeMobilogram();
  auto const& rtCentres = m_chromatogram.getColumn<tags::RT>();
  auto const& mobCentres = m_mobilogram.getColumn<tags::Mobility>();
  if (rtCentres.empty() || mobCentres.empty()) return 0.0;
  if (rtWindow.lower > rtCentres.back() || rtWindow.upper < rtCentres.front()) return 0.0;
  if (mobWindow.lower > mobCentres.back() || mobWindow.upper < mobCentres.front()) return 0.0;

  ClosedInterval<float> const rtImage = getIntervalRt(false);
  ClosedInterval<float> const mobImage = getIntervalMob(false);
  // The window is cut to the image's outer cell edges: 10 to 20 against an image from 12 to 30
  // leaves 12 to 20.
  float const rtLo = std::max(rtImage.lower, rtWindow.lower);
  float const rtHi = std::min(rtImage.upper, rtWindow.upper);
  float const mobLo = std::max(mobImage.lower, mobWindow.lower);
  float const mobHi = std::min(mobImage.upper, mobWindow.upper);

  // A clipped end can lie half a cell outside the first or last centre, and getIndexAndWeight
  // throws on an invalid position, so the lookups get no finite limit.
  double const everywhere = std::numeric_limits<double>::infinity();
  std::span<float const> const rtSpan(rtCentres);
  std::span<float const> const mobSpan(mobCentres);
  IndexAndWeight const r =
      getIndexAndWeight(RangePos(rtSpan, rtLo, everywhere), RangePos(rtSpan, rtHi, everywhere), intens.rows - 1);
  IndexAndWeight const c =
      getIndexAndWeight(RangePos(mobSpan, mobLo, everywhere), RangePos(mobSpan, mobHi, everywhere), intens.cols - 1);
  if (!(0 <= r.first && r.first <= r.last && r.last < intens.rows && 0 <= c.first && c.first <= c.last &&
        c.last < intens.cols))
    throwLogic("in RasterCluster::getAreaIntensity: range not in image");

  double sum = 0.0;
  for (int row = r.first; row <= r.last; ++row) {
    // The first row is tested first, so a window within one row uses firstWeight alone. For rows 2
    // to 4 with edge weights 0.2 and 0.7 the factors are 0.2, 1 and 0.7. A corner cell gets the
    // product of both axes: row weight 0.2 and column weight 0.5 count it as 0.1.
    float const weight = row == r.first ? r.firstWeight : row == r.last ? r.lastWeight : 1.0f;
    accumulateRow(intens, row, c.first, c.last, weight, c.firstWeight, c.lastWeight, sum);
  }
  // The sum was gathered in codes; one multiplication turns it into intensity.
  double result = m_intensScale * sum;
  if (normalise) {
    // Divide by the window's extent along each axis that has one: a window clipped to a single
    // retention time or mobility (a one-row or one-column cluster) has no extent there, and
    // dividing by 0 would turn the feature's intensity into inf or NaN.
    float const rtWidth = rtHi - rtLo;
    float const mobWidth = mobHi - mobLo;
    // The extent is that of the clipped window, not of the requested one. If 10 to 20 was cut to
    // 12 to 20, the divisor for that axis is 8, so the part outside the image does not dilute the
    // mean.
    float extent = 1.0f;
    if (rtWidth != 0.0f) extent *= rtWidth;
    if (mobWidth != 0.0f) extent *= mobWidth;
    result /= extent;
  }
  return result;
}

}  // namespace qarn::algorithm::cluster_deisotoping
