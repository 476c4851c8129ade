// The self-check of RasterData: the same deposits into full retention time × mobility × m/z
// cubes, plain box filters summed cell by cell, and for every pixel the first m/z cell of the
// greatest filtered intensity. Slow and memory-hungry; only for tests and diagnosis.
#include <cluster-deisotoping/raster/raster_data.hpp>

#include <cluster-deisotoping/misc/helper.hpp>

#include <opencv2/core.hpp>

#include <algorithm>
#include <cmath>
#include <iostream>

namespace qarn::algorithm::cluster_deisotoping {
namespace {

// Double bound that _fillImgs tests a pixel's greatest float sum against; at or below it the pixel
// keeps its 0.0 in both images, which also keeps near-zero sums out of the division.
constexpr double kMinPixelSum = 1e-5;

}  // namespace

// Leaves its verdict in m_checkResult: 2 when the intensity images differ, 1 when they agree but
// the m/z images differ, 0 when both agree. The m/z images are compared only after the intensities
// match.
void RasterData::_selfCheck(StructuredClusterReader const& reader) {
  OcvMat intensCube;
  OcvMat mzCube;
  _calculateSimple(reader, intensCube, mzCube);

  int const sizes[] = {intensCube.mat.size[0], intensCube.mat.size[1], intensCube.mat.size[2]};
  OcvMat intensFiltered(sizes[0], sizes[1], sizes[2], CV_32F, m_allocator);
  OcvMat mzFiltered(sizes[0], sizes[1], sizes[2], CV_32F, m_allocator);
  _boxFilterSimple(intensCube, intensFiltered);
  _boxFilterSimple(mzCube, mzFiltered);
  // The double cubes are given back before the images are made, since from here on only the
  // filtered float cubes are read.
  intensCube.free();
  mzCube.free();

  OcvMat intensImg;
  OcvMat mzImg;
  _fillImgs(intensFiltered, mzFiltered, intensImg, mzImg);
  if (!_compareImages(m_intensImg, intensImg, 0.01, true))
    m_checkResult = 2;
  else
    m_checkResult = _compareImages(m_mzImg, mzImg, 0.001, false) ? 0 : 1;
}

// Walks its own copy of the reader and deposits into two zeroed cubes of equal shape. The RT
// cursor moves forward only, so the frames must come in ascending time.
void RasterData::_calculateSimple(StructuredClusterReader reader, OcvMat& intensCube, OcvMat& mzCube) {
  std::int64_t const nRt = m_rtCells.span();
  std::int64_t const nMob = m_mobCells.span();
  std::int64_t const nMz = m_mzCells.span();
  // Same row length as the ring (m/z columns), no border row.
  intensCube = OcvMat(int(nRt + 1), int(nMob + 1), int(nMz + 1), CV_64F, m_allocator, 0.0);
  mzCube = OcvMat(int(nRt + 1), int(nMob + 1), int(nMz + 1), CV_64F, m_allocator, 0.0);
  // Doubles in one RT slice, multiplied in 64 bits so that a large cube does not overflow int.
  // With 3 mobility and 5 m/z cells a slice holds 15 values, so the third RT cell starts at offset
  // 30.
  std::uint64_t const sliceSize = static_cast<std::uint64_t>(nMob + 1) * static_cast<std::uint64_t>(nMz + 1);

  Target target{intensCube.mat.ptr<double>(), mzCube.mat.ptr<double>(), 0};
  auto const& rtBounds = m_raster.rt.upperBounds;
  m_rtCursor = m_rtCells.first;
  for (;;) {
    int const step = reader.next();
    if (step == StructuredClusterReader::kNewFrame) {
      float const rt = reader.frameRt();
      // The mobility cursor starts over with the frame, while the RT cursor stays where the
      // previous frame left it.
      m_mobCursor = m_mobCells.first;
      while (m_rtCursor != m_rtCells.last && rtBounds[m_rtCursor] < rt) ++m_rtCursor;  // plain walk
      target.offset = static_cast<std::uint64_t>(m_rtCursor - m_rtCells.first) * sliceSize;
    } else if (step == StructuredClusterReader::kSpectrum) {
      _onNewSpectrum(reader, target, false);
    } else {
      break;
    }
  }
  // _calcSum knows one window length per axis, so its result is comparable only when both sizes of
  // an axis are equal.
  if (m_params.timsFilterSzRt != m_params.timsFilterSzRt2 || m_params.timsFilterSzMob != m_params.timsFilterSzMob2)
    throwLogic("RasterData::_calculateSimple: filter sizes may not differ");
}

// Sums the window that starts size/2 cells before (i, j, k), cut off at the cube's borders. With
// size 5, index 10 covers 8 to 12 and index 1 covers 0 to 3; with size 4, index 10 covers 8 to 11.
double RasterData::_calcSum(OcvMat const& cube, int i, int j, int k) const {
  int const fRt = m_params.timsFilterSzRt;
  int const fMob = m_params.timsFilterSzMob;
  int const fMz = m_params.timsFilterSzMz;
  cv::Mat const& m = cube.mat;
  int const i0 = std::max(0, i - fRt / 2);
  int const i1 = std::min(m.size[0], i - fRt / 2 + fRt);
  int const j0 = std::max(0, j - fMob / 2);
  int const j1 = std::min(m.size[1], j - fMob / 2 + fMob);
  int const k0 = std::max(0, k - fMz / 2);
  int const k1 = std::min(m.size[2], k - fMz / 2 + fMz);
  double sum = 0.0;
  for (int a = i0; a < i1; ++a)
    for (int b = j0; b < j1; ++b)
      for (int c = k0; c < k1; ++c) sum += m.at<double>(a, b, c);
  return sum;
}

void RasterData::_boxFilterSimple(OcvMat const& cube, OcvMat& filtered) const {
  cv::Mat const& m = cube.mat;
  for (int i = 0; i < m.size[0]; ++i)
    for (int j = 0; j < m.size[1]; ++j)
      for (int k = 0; k < m.size[2]; ++k) filtered.mat.at<float>(i, j, k) = static_cast<float>(_calcSum(cube, i, j, k));
}

// Reduces the m/z axis to one cell per pixel. The m/z pixel is the quotient of both filtered sums
// in that cell, taken before m_intensityScale is applied: sums of 1500 and 3 give 500.
void RasterData::_fillImgs(OcvMat const& intensFiltered, OcvMat const& mzFiltered, OcvMat& intensImg,
                           OcvMat& mzImg) const {
  cv::Mat const& fi = intensFiltered.mat;
  cv::Mat const& fm = mzFiltered.mat;
  if (fi.dims != 3 || fm.dims != 3 || fi.size[0] != fm.size[0] || fi.size[1] != fm.size[1] || fi.size[2] != fm.size[2])
    throwLogic("in _fillImgImgs: sizes don't fit");
  intensImg = OcvMat(fi.size[0], fi.size[1], CV_32F, m_allocator, 0.0);
  mzImg = OcvMat(fi.size[0], fi.size[1], CV_32F, m_allocator, 0.0);
  for (int i = 0; i < fi.size[0]; ++i) {
    for (int j = 0; j < fi.size[1]; ++j) {
      // m/z is the last dimension, so the cells of one pixel lie side by side and can be searched
      // as a plain array.
      float const* values = &fi.at<float>(i, j, 0);
      int const k = static_cast<int>(std::max_element(values, values + fi.size[2]) - values);
      float const maximum = values[k];
      if (maximum <= kMinPixelSum) continue;
      intensImg.mat.at<float>(i, j) = m_intensityScale * maximum;
      mzImg.mat.at<float>(i, j) = fm.at<float>(i, j, k) / maximum;
    }
  }
}

// Stops at the first pair whose absolute difference exceeds the tolerance; a difference equal to
// it still passes. Images of different size count as unequal, and are rejected before a pixel is
// read.
bool RasterData::_compareImages(OcvMat const& a, OcvMat const& b, double tolerance, bool report) {
  cv::Mat const& x = a.mat;
  cv::Mat const& y = b.mat;
  if (x.rows != y.rows || x.cols != y.cols) {
    if (report) std::cerr << "RasterData::_compareImages: sizes differ!" << std::endl;
    return false;
  }
  for (int i = 0; i < x.rows; ++i) {
    for (int j = 0; j < x.cols; ++j) {
      float const u = x.at<float>(i, j);
      float const v = y.at<float>(i, j);
      if (std::abs(double(u) - double(v)) > tolerance) {
        if (report) std::cerr << "RasterData::_compareImages: values differ: " << u << " vs " << v << std::endl;
        return false;
      }
    }
  }
  return true;
}

}  // namespace qarn::algorithm::cluster_deisotoping
