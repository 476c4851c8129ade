#include <cluster-deisotoping/raster/raster_data.hpp>

#include <cluster-deisotoping/misc/helper.hpp>

#include <opencv2/core.hpp>

#include <algorithm>
#include <limits>
#include <utility>

namespace qarn::algorithm::cluster_deisotoping {
namespace {

/// Box sums at or below this are no signal: both pixels stay 0.
constexpr double kMinPixelSum = 1e-5;

/// An image or cube extent as OpenCV's int.
int extent(std::int64_t n) {
  if (n < 0 || n > std::numeric_limits<int>::max()) throwLogic("in RasterData: image too large");
  return static_cast<int>(n);
}

/// The cells of [lower, upper] on `axis`: the cell of each bound (size() when past the end).
template <class T>
std::pair<std::size_t, std::size_t> cellsOf(Raster1D<T> const& axis, ClosedInterval<T> const& interval) {
  std::size_t const first = axis.cellOf(interval.lower);
  return {first, axis.cellOf(interval.upper, first)};
}

}  // namespace

bool RasterData::fits(StructuredClusterReader const& reader, Raster const& raster,
                      TimsRasterizationParams const& params) {
  if (reader.numPeaks() == 0) return true;
  auto const [rtFirst, rtLast] = cellsOf(raster.rt, reader.rtInterval());
  auto const [mobFirst, mobLast] = cellsOf(raster.mob, reader.mobInterval());
  auto const [mzFirst, mzLast] = cellsOf(raster.mz, reader.mzInterval());
  if (rtLast >= raster.rt.size() || mobLast >= raster.mob.size() || mzLast >= raster.mz.size()) return true;
  // Cell counts of at most the axis lengths: the products below fit in 64 bits for any raster
  // that fits in memory, and in double they cannot overflow.
  double const rt = static_cast<double>(rtLast - rtFirst);
  double const mob = static_cast<double>(mobLast - mobFirst);
  double const mz = static_cast<double>(mzLast - mzFirst);
  double const ring = static_cast<double>(std::max(params.timsFilterSzRt, 1)) + 1.0;
  double const cube = ring * (mob + 2.0) * (mz + 1.0);
  double const image = (rt + 1.0) * (mob + 1.0);
  return cube <= static_cast<double>(kMaxCubeCells) && image <= static_cast<double>(kMaxImageCells);
}

RasterData::RasterData(StructuredClusterReader reader, Raster const& raster, std::shared_ptr<MemoryAllocator> allocator,
                       TimsRasterizationParams const& params, bool check)
    : m_raster(raster), m_params(params), m_allocator(std::move(allocator)) {
  m_mzCenter = (reader.mzInterval().lower + reader.mzInterval().upper) / 2.0;
  if (reader.numPeaks() == 0) return;

  TimsRasterizationParams const& p = params;
  if (p.timsFilterSzRt < p.timsFilterSzRt2 || p.timsFilterSzMob < p.timsFilterSzMob2) throwProcessing("filterSzError", "");
  // The parameter record refuses these; below 1 the ring and the windows would have no extent.
  if (std::min({p.timsVoxelSzRt, p.timsVoxelSzMob, p.timsVoxelSzMz, p.timsFilterSzRt, p.timsFilterSzMob,
                p.timsFilterSzMz, p.timsFilterSzRt2, p.timsFilterSzMob2}) < 1)
    throwLogic("in RasterData: sizes below 1");

  m_rtInterval = reader.rtInterval();
  m_mobInterval = reader.mobInterval();
  m_mzInterval = reader.mzInterval();
  auto const [rtFirst, rtLast] = cellsOf(raster.rt, m_rtInterval);
  auto const [mobFirst, mobLast] = cellsOf(raster.mob, m_mobInterval);
  auto const [mzFirst, mzLast] = cellsOf(raster.mz, m_mzInterval);
  if (rtLast >= raster.rt.size()) throwLogic("RT raster too small");
  if (mobLast >= raster.mob.size()) throwLogic("mobility raster too small");
  if (mzLast >= raster.mz.size()) throwLogic("M/Z raster too small");
  m_rtCells = {rtFirst, rtLast};
  m_mobCells = {mobFirst, mobLast};
  m_mzCells = {mzFirst, mzLast};
  m_rtOffset = rtFirst;
  m_mobOffset = mobFirst;

  // 100 / P with P the product of the voxel sizes and the intensity box. Multiplied in double,
  // which is exact where a 32-bit product is and cannot overflow.
  double const product = double(p.timsVoxelSzRt) * p.timsVoxelSzMob * p.timsVoxelSzMz * p.timsFilterSzRt2 *
                         p.timsFilterSzMob2 * p.timsFilterSzMz;
  m_intensityScale = 100.0f / static_cast<float>(product);

  _calculate(reader);
  if (check) _selfCheck(reader);
}

std::uint64_t RasterData::_slot(std::int64_t i) const {
  std::int64_t const r = i % m_ringSize;
  return static_cast<std::uint64_t>(r < 0 ? r + m_ringSize : r);
}

void RasterData::_calculate(StructuredClusterReader reader) {
  std::int64_t const nRt = m_rtCells.span();
  std::int64_t const nMob = m_mobCells.span();
  std::int64_t const nMz = m_mzCells.span();
  int const filterRt = m_params.timsFilterSzRt;

  m_ringSize = extent(std::int64_t{filterRt} + 1);
  m_sliceRows = extent(nMob + 2);
  m_rowLength = extent(nMz + 1);
  m_sliceSize = static_cast<std::uint64_t>(m_sliceRows) * static_cast<std::uint64_t>(m_rowLength);

  m_intensCube = OcvMat(int(m_ringSize), int(m_sliceRows), int(m_rowLength), CV_64F, m_allocator, 0.0);
  m_mzCube = OcvMat(int(m_ringSize), int(m_sliceRows), int(m_rowLength), CV_64F, m_allocator, 0.0);
  m_intensImg = OcvMat(extent(nRt + 1), extent(nMob + 1), CV_32F, m_allocator, 0.0);
  m_mzImg = OcvMat(extent(nRt + 1), extent(nMob + 1), CV_32F, m_allocator, 0.0);
  m_boxRow = OcvMat(1, int(m_rowLength), CV_64F, m_allocator);
  m_rawCellColumns = nMob + 1;
  m_rawCells.assign(static_cast<std::size_t>((nRt + 1) * m_rawCellColumns), RawCellSums{});

  Target target{m_intensCube.mat.ptr<double>(), m_mzCube.mat.ptr<double>(), 0};
  m_rtCursor = m_rtCells.first;
  std::int64_t previous = 0;
  for (;;) {
    int const step = reader.next();
    if (step == StructuredClusterReader::kNewFrame) {
      float const rt = reader.frameRt();
      m_mobCursor = m_mobCells.first;
      m_rtCursor = m_raster.rt.advance(m_rtCursor, m_rtCells.last, rt);
      auto const i = static_cast<std::int64_t>(m_rtCursor - m_rtCells.first);
      // Frames of one cell all deposit into the same slot.
      m_writeOffset = _slot(i) * m_sliceSize + static_cast<std::uint64_t>(m_rowLength);
      target.offset = m_writeOffset;
      _loopOverNewFrames(previous, i);
      previous = i;
    } else if (step == StructuredClusterReader::kSpectrum) {
      _onNewSpectrum(reader, target, true);
    } else {
      // Every image row is written, also those whose box reaches past the last frame.
      _loopOverNewFrames(previous, nRt + 1 + (filterRt - 1) / 2);
      break;
    }
  }
  // The images are done; the ring's buffers can serve the next images.
  m_intensCube.free();
  m_mzCube.free();
  m_boxRow.free();
}

void RasterData::_onNewSpectrum(StructuredClusterReader const& reader, Target const& target, bool count) {
  // Mobility: the spectrum's cell and the share of the neighbouring row it leans towards.
  Raster1D<float> const& mobAxis = m_raster.mob;
  float const mobility = reader.spectrumMobility();
  m_mobCursor = mobAxis.advance(m_mobCursor, m_mobCells.last, mobility);
  auto const y = static_cast<std::uint64_t>(m_mobCursor - m_mobCells.first);
  float const lowerMob = mobAxis.lowerEdge(m_mobCursor);
  float const upperMob = mobAxis.upperBounds[m_mobCursor];
  float const centreMob = (lowerMob + upperMob) / 2.0f;
  float const widthMob = upperMob - lowerMob;
  float const down = std::max(0.0f, (centreMob - mobility) / widthMob);
  float const up = std::max(0.0f, (mobility - centreMob) / widthMob);
  bool const useLower = m_mobCursor != m_mobCells.first && mobility <= centreMob;
  bool const useUpper = m_mobCursor != m_mobCells.last && mobility > centreMob;

  auto const rowLength = static_cast<std::uint64_t>(m_rowLength);
  std::uint64_t const row = target.offset + y * rowLength;
  double* const intens = target.intens;
  double* const mzCube = target.mz;

  auto const& mzs = reader.mzRange();
  auto const& intensities = reader.intensityRange();
  if (count) m_numPeaks += mzs.size();

  Raster1D<double> const& mzAxis = m_raster.mz;
  std::size_t mzCursor = m_mzCells.first;
  RawCellSums* const cell =
      count ? &m_rawCells[static_cast<std::size_t>(static_cast<std::int64_t>(m_rtCursor - m_rtCells.first) *
                                                       m_rawCellColumns +
                                                   static_cast<std::int64_t>(y))]
            : nullptr;
  for (std::size_t k = 0; k < mzs.size(); ++k) {
    double const x = mzs[k];
    float const intensity = intensities[k];
    if (count) {
      m_maxPeakIntensity = std::max(m_maxPeakIntensity, intensity);
      m_rawIntensity += intensity;
      m_rawWeightedOffset += static_cast<double>(intensity) * (x - m_mzCenter);
      double const w = intensity;
      double const dx = x - m_mzCenter;
      cell->w += w;
      cell->wx += w * dx;
      cell->wxx += w * dx * dx;
      cell->ww += w * w;
    }

    mzCursor = mzAxis.advance(mzCursor, m_mzCells.last, x);
    auto const z = static_cast<std::uint64_t>(mzCursor - m_mzCells.first);
    double const lowerMz = mzAxis.lowerEdge(mzCursor);
    double const upperMz = mzAxis.upperBounds[mzCursor];
    double const centreMz = (lowerMz + upperMz) / 2.0;
    auto const f = static_cast<float>((centreMz - x) / (upperMz - lowerMz));
    float const zUp = f <= 0.0f ? -f : 0.0f;
    float const zDown = f >= 0.0f ? f : 0.0f;
    float const upShare = zUp * intensity;
    float const downShare = zDown * intensity;
    float const centre = intensity - upShare - downShare;
    double const offset = x - m_mzCenter;

    // One m/z column's share, spread over the spectrum's row and its neighbour row.
    auto const deposit = [&](std::uint64_t column, float share) {
      float const lowerPart = down * share;
      float const upperPart = up * share;
      auto const add = [&](std::uint64_t e, float v) {
        intens[e] += v;
        mzCube[e] += v * offset;
      };
      if (useLower) add(row - rowLength + column, lowerPart);
      if (useUpper) add(row + rowLength + column, upperPart);
      add(row + column, share - lowerPart - upperPart);
    };
    if (x >= centreMz && mzCursor != m_mzCells.last)
      deposit(z + 1, upShare);
    else if (x < centreMz && mzCursor != m_mzCells.first)
      deposit(z - 1, downShare);
    deposit(z, centre);
  }
}

void RasterData::_loopOverNewFrames(std::int64_t from, std::int64_t to) {
  std::int64_t const firstRow = (m_params.timsFilterSzRt - 1) / 2;
  for (std::int64_t i = from; i < to; ++i) {
    _integrate(i);
    if ((i + 1) % (3 * m_ringSize) == 0) _refreshCube(i);
    if (i >= firstRow) _getFilteredValues(i);
    _prepareNewFrame(i);
  }
}

namespace {

/// One row of the prefix sum over retention time and mobility: row += row of the slot before +
/// finished row above − row above of the slot before. The four rows never overlap.
void integrateRow(double* __restrict row, double const* __restrict before, double const* __restrict above,
                  double const* __restrict beforeAbove, std::uint64_t length) {
  for (std::uint64_t x = 0; x < length; ++x) row[x] += before[x] + above[x] - beforeAbove[x];
}

/// The box sums of a whole row of m/z columns, each as `box` in _getFilteredValues computes it:
/// upper row of the newer slot − lower row of the newer slot − upper row of the older slot +
/// lower row of the older slot.
void boxRow(double const* __restrict newHigh, double const* __restrict newLow, double const* __restrict oldHigh,
            double const* __restrict oldLow, double* __restrict out, std::uint64_t length) {
  for (std::uint64_t x = 0; x < length; ++x) out[x] = newHigh[x] - newLow[x] - oldHigh[x] + oldLow[x];
}

}  // namespace

void RasterData::_integrate(std::int64_t i) {
  std::uint64_t const s = _slot(i) * m_sliceSize;
  std::uint64_t const q = _slot(i - 1) * m_sliceSize;
  auto const rowLength = static_cast<std::uint64_t>(m_rowLength);
  // Row by row in increasing order (each row needs the finished one above), which is the
  // element order of the slice.
  for (double* cube : {m_intensCube.mat.ptr<double>(), m_mzCube.mat.ptr<double>()}) {
    for (std::int64_t r = 1; r < m_sliceRows; ++r) {
      std::uint64_t const offset = static_cast<std::uint64_t>(r) * rowLength;
      integrateRow(cube + s + offset, cube + q + offset, cube + s + offset - rowLength, cube + q + offset - rowLength,
                   rowLength);
    }
  }
}

void RasterData::_refreshCube(std::int64_t i) {
  std::uint64_t const oldest = _slot(i - m_params.timsFilterSzRt);
  for (double* cube : {m_intensCube.mat.ptr<double>(), m_mzCube.mat.ptr<double>()}) {
    double const* const base = cube + oldest * m_sliceSize;
    for (std::uint64_t slot = 0; slot < static_cast<std::uint64_t>(m_ringSize); ++slot) {
      if (slot == oldest) continue;
      double* const target = cube + slot * m_sliceSize;
      for (std::uint64_t e = 0; e < m_sliceSize; ++e) target[e] -= base[e];
    }
    std::fill_n(cube + oldest * m_sliceSize, m_sliceSize, 0.0);
  }
}

void RasterData::_prepareNewFrame(std::int64_t i) {
  std::uint64_t const next = _slot(i + 1) * m_sliceSize;
  std::fill_n(m_intensCube.mat.ptr<double>() + next, m_sliceSize, 0.0);
  std::fill_n(m_mzCube.mat.ptr<double>() + next, m_sliceSize, 0.0);
}

void RasterData::_getFilteredValues(std::int64_t i) {
  TimsRasterizationParams const& p = m_params;
  std::int64_t const fRt = p.timsFilterSzRt;
  std::int64_t const fMob = p.timsFilterSzMob;
  std::int64_t const fMz = p.timsFilterSzMz;
  std::int64_t const fRt2 = p.timsFilterSzRt2;
  std::int64_t const fMob2 = p.timsFilterSzMob2;
  std::int64_t const nMob = m_mobCells.span();
  std::int64_t const nMz = m_mzCells.span();
  std::int64_t const row = i - (fRt - 1) / 2;

  // Box 1 (m/z and the window) and box 2 (intensity) over retention time: slot differences.
  std::uint64_t const a1 = _slot(row - (fRt + 2) / 2) * m_sliceSize;
  std::uint64_t const b1 = _slot(i) * m_sliceSize;
  std::uint64_t const a2 = _slot(row - (fRt2 + 2) / 2) * m_sliceSize;
  std::uint64_t const b2 = _slot(row + (fRt2 - 1) / 2) * m_sliceSize;
  std::int64_t const window = std::min(fMz, nMz + 1);

  double const* const intens = m_intensCube.mat.ptr<double>();
  double const* const mz = m_mzCube.mat.ptr<double>();
  auto const rowLength = m_rowLength;
  auto* const intensPixels = m_intensImg.mat.ptr<float>(static_cast<int>(row));
  auto* const mzPixels = m_mzImg.mat.ptr<float>(static_cast<int>(row));
  double* const boxes = m_boxRow.mat.ptr<double>();

  for (std::int64_t c = 0; c <= nMob; ++c) {
    std::int64_t const lo1 = std::max<std::int64_t>(0, c + 1 - (fMob + 2) / 2);
    std::int64_t const hi1 = std::min<std::int64_t>(nMob + 1, c + 1 + (fMob - 1) / 2);
    std::int64_t const lo2 = std::max<std::int64_t>(0, c + 1 - (fMob2 + 2) / 2);
    std::int64_t const hi2 = std::min<std::int64_t>(nMob + 1, c + 1 + (fMob2 - 1) / 2);
    // The sum over the box of one m/z column: four reads of the summed-area slices.
    auto const box = [rowLength](double const* cube, std::uint64_t a, std::uint64_t b, std::int64_t lo,
                                 std::int64_t hi, std::int64_t x) {
      std::uint64_t const high = static_cast<std::uint64_t>(hi * rowLength + x);
      std::uint64_t const low = static_cast<std::uint64_t>(lo * rowLength + x);
      return cube[b + high] - cube[b + low] - cube[a + high] + cube[a + low];
    };

    // The most intense window of m/z columns; the first one wins a tie.
    boxRow(intens + b1 + hi1 * rowLength, intens + b1 + lo1 * rowLength, intens + a1 + hi1 * rowLength,
           intens + a1 + lo1 * rowLength, boxes, static_cast<std::uint64_t>(nMz + 1));
    double best = 0.0;
    for (std::int64_t x = 0; x < window; ++x) best += boxes[x];
    double running = best;
    std::int64_t end = window - 1;
    for (std::int64_t x = window; x <= nMz; ++x) {
      running = running + boxes[x] - boxes[x - window];
      if (running > best) {
        best = running;
        end = x;
      }
    }
    if (best <= kMinPixelSum) {
      intensPixels[c] = 0.0f;
      mzPixels[c] = 0.0f;
      continue;
    }
    double mzSum = 0.0;
    double intensSum = 0.0;
    for (std::int64_t x = std::max<std::int64_t>(0, end + 1 - fMz); x <= end; ++x) {
      mzSum += box(mz, a1, b1, lo1, hi1, x);
      intensSum += box(intens, a2, b2, lo2, hi2, x);
    }
    mzPixels[c] = static_cast<float>(mzSum / best);
    intensPixels[c] = static_cast<float>(intensSum * m_intensityScale);
  }
}

}  // namespace qarn::algorithm::cluster_deisotoping
