/*
 * Turns the results of a rasterisation into text lines that compare with ==, and provokes
 * cancellations and allocation failures at a chosen call. Images and peak lists enter the lines as
 * hashes, which keeps a line short while a changed value still shows.
 */
#include "rasterize_test_support.hpp"

#include <cluster-deisotoping/raster/raster_container.hpp>
#include <cluster-deisotoping/store/flat_cluster_container.hpp>
#include <cluster-deisotoping/store/structured_cluster_container.hpp>

#include <math-base/hash_combine.hpp>

#include <opencv2/core.hpp>

#include <sstream>

namespace qarn::algorithm::cluster_deisotoping::test {
namespace {

std::uint64_t imageHash(cv::Mat const& image) {
  std::uint64_t h = 0;
  math::hashCombine(h, static_cast<std::uint64_t>(image.type()));
  // Goes row by row because a matrix may have padding between its rows, which must not enter the
  // hash. The dimensions are not hashed; `describe` prints them next to it.
  for (int r = 0; r < image.rows; ++r) {
    auto const* row = image.ptr<std::uint8_t>(r);
    for (std::size_t b = 0; b < image.cols * image.elemSize(); ++b) math::hashCombine(h, std::uint64_t{row[b]});
  }
  return h;
}

}  // namespace

bool ProgressCallback::cancellationRequested() const {
  // Polls count from 1. With `m_cancelAtPoll` 5, polls 1 to 4 do not cancel by count and the fifth
  // and later ones do; 0 switches this off and leaves the progress limit.
  std::size_t const poll = ++m_polls;
  if (m_cancelAtPoll != 0 && poll >= m_cancelAtPoll) return true;
  return m_progressReached.load();
}

void ProgressCallback::reportProgress(double fraction) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_progress.push_back(fraction);
  // Once set, the flag stays set, so later polls keep cancelling.
  if (fraction >= m_cancelFromProgress) m_progressReached = true;
}

std::vector<double> ProgressCallback::progress() const {
  // Returns a copy made under the lock, as workers may still be reporting.
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_progress;
}

void* RefusingPool::allocAligned(std::size_t size, std::size_t alignment) {
  // `fetch_sub` returns the value before the subtraction: starting from 1, the first call sees 1
  // and allocates, the second sees 0 and is refused, as are those after it.
  if (m_left.fetch_sub(1) <= 0) return nullptr;
  return MemoryPool::allocAligned(size, alignment);
}

ClusterProcessingParams rasterParams(bool parallel) {
  ClusterProcessingParams params;
  params.timsRasterClusters = true;
  params.parallelClusterProcessing = parallel;
  return params;
}

std::vector<std::string> describe(RasterContainer const& container) {
  std::vector<std::string> lines;
  for (RasterCluster const* c : container.clusters()) {
    std::ostringstream line;
    // Seventeen digits tell any two doubles apart, so equal text means equal values.
    line.precision(17);
    if (c == nullptr) {
      lines.push_back("null");
      continue;
    }
    auto const rt = c->getIntervalRt(true), mob = c->getIntervalMob(true);
    auto const mz = c->getIntervalMz(true), mzImage = c->getIntervalMz(false);
    line << c->sequenceNumber() << " @" << c->rtOffset() << "," << c->mobOffset() << " " << c->rows() << "x"
         << c->cols() << " apex " << c->getApexIntensity() << " scales " << c->intensScale() << "," << c->mzScale()
         << "," << c->mzBase() << " rt " << rt.lower << "-" << rt.upper << " mob " << mob.lower << "-" << mob.upper
         << " mz " << mz.lower << "-" << mz.upper << " image mz " << mzImage.lower << "-" << mzImage.upper
         << " peaks " << c->numPeaks() << " max " << c->maxPeakIntensity() << " codes "
         << imageHash(c->intensImg().mat) << "," << imageHash(c->mzImg().mat);
    lines.push_back(line.str());
  }
  return lines;
}

std::vector<std::string> describe(FlatClusterContainer const& flat) {
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < flat.size(); ++i) {
    PackedRange<float> rt, mob, intensity;
    PackedRange<double> mz;
    flat.getRanges(i, rt, mob, mz, intensity);
    std::uint64_t h = 0;
    // Hashed in stored order, so the same peaks in another order count as a difference.
    for (std::size_t k = 0; k < rt.size(); ++k) {
      math::hashCombine(h, rt[k]);
      math::hashCombine(h, mob[k]);
      math::hashCombine(h, mz[k]);
      math::hashCombine(h, intensity[k]);
    }
    lines.push_back(std::to_string(rt.size()) + " peaks, hash " + std::to_string(h));
  }
  return lines;
}

void fillStore(StructuredClusterContainer& store, TimsInputClusterTable const& table) {
  for (auto const& peaks : table.getColumn<tags::Peaklist>()) store.add(peaks);
}

}  // namespace qarn::algorithm::cluster_deisotoping::test
