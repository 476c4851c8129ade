/*
 * Picks the candidates that a fragment spectrum at `rt` is assigned to and returns their indices
 * into the input. A first pass adds each raster member's row at `rt` to one mobilogram shared by
 * the candidates and keeps each candidate's strongest member sum. A second pass divides that sum
 * by the mobilogram's total over the candidate's own mobility interval and compares the quotient
 * with `minFraction`. The first pass must be complete before the second starts, since a
 * candidate's total also holds the signal of the others.
 */
#include <cluster-deisotoping/auto_msms/select_auto_msms.hpp>

#include <cluster-deisotoping/image/ocv_mat.hpp>
#include <cluster-deisotoping/misc/helper.hpp>
#include <cluster-deisotoping/raster/raster_cluster.hpp>

#include "cluster-deisotoping/raster/image_cells.hpp"

#include <qarn/diag/throw.hpp>
#include <qarn/logging/logger.hpp>

#include <opencv2/core.hpp>

#include <algorithm>
#include <limits>
#include <sstream>
#include <stdexcept>

namespace qarn::algorithm::cluster_deisotoping {
namespace {

using qarn::logging::Level;

// Turns a missing raster into an exception here, so that callers can use the returned grid without
// a check of their own.
Raster const& gridOf(RasterCluster const& member) {
  if (!member.raster()) QARN_THROW(std::runtime_error("m_raster is null!"));
  return *member.raster();
}

// The intervals are closed, so a shared bound counts as overlap: [1, 2] and [2, 3] are not
// disjoint.
bool disjoint(ClosedInterval<float> const& a, ClosedInterval<float> const& b) {
  return a.upper < b.lower || b.upper < a.lower;
}

void trace(qarn::logging::Logger& logger, std::string const& message) {
  if (logger.isEnabled(Level::TRACE)) logger.doLog(Level::TRACE, message);
}

// Selects every candidate without looking at its signal. The result holds positions in
// `candidates`; the ids go to the trace only.
std::vector<std::uint64_t> assignAll(std::vector<IsotopeClusterForAutoMsms> const& candidates,
                                     qarn::logging::Logger& logger, bool traced) {
  std::vector<std::uint64_t> selected;
  for (std::uint64_t k = 0; k < candidates.size(); ++k) {
    selected.push_back(k);
    if (traced) trace(logger, "   => assign " + std::to_string(candidates[k].m_id));
  }
  return selected;
}

/// The mobility cells that the members span: the first cell and one past the last.
struct MobilityRange {
  // Start and end begin at the opposite extremes, so that the first member's min and max replace
  // both. Members at offset 100 with 20 columns and at offset 110 with 30 columns give 100 to 140.
  std::uint64_t start = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t end = 0;
};

/// Adds `member`'s row at `rt` to the mobilogram (per cell the larger value) and returns its sum
/// over the candidate's mobility interval, the cell of the upper bound included; 0 for a member
/// outside the isolation window or the retention time.
float addMember(RasterCluster const& member, ClosedInterval<float> const& candidateMob,
                ClosedInterval<double> const& isolation, float rt, std::uint64_t start, float* mobilogram) {
  double const centroid = member.getMzCentroid();
  // Written as a negated range test so that a NaN centroid is rejected too.
  if (!(isolation.lower <= centroid && centroid <= isolation.upper)) return 0.0f;
  Raster const& grid = gridOf(member);
  auto const row = ImageCells(grid.rt, member.rtOffset(), member.rows()).find(rt);
  if (!row) return 0.0f;

  cv::Mat const& image = member.intensImg().mat;
  // An empty range stays in place for a member outside the candidate's mobility: its sum is 0, but
  // the loop below still enters its row in the mobilogram, where it counts in the totals of
  // candidates it does overlap.
  int begin = 0;
  int end = 0;
  if (!disjoint(candidateMob, member.getIntervalMob(false))) {
    ImageCells const columns(grid.mob, member.mobOffset(), member.cols());
    // The whole row is the default, and a bound that the columns do not hold leaves its side at
    // the row's edge. With 20 columns, a lower bound in column 5 and an upper bound past the last
    // one, columns 5 to 19 are summed.
    end = image.cols;
    if (!columns.empty()) {
      if (columns.holds(candidateMob.lower)) begin = columns.indexOf(candidateMob.lower);
      if (columns.holds(candidateMob.upper)) end = columns.indexOf(candidateMob.upper) + 1;
    }
  }
  // The row is read through a 16-bit pointer below, so type, column range and row index are
  // checked before any access.
  if (image.type() != CV_16U || image.dims != 2) throwLogic("wrong image type in getIntensIntType");
  if (end > image.cols || end < begin) throwLogic("bad mobility index");
  if (*row >= image.rows) throwLogic("checkPoint: not in image");

  float const scale = static_cast<float>(member.intensScale());
  std::uint16_t const* codes = image.ptr<std::uint16_t>(*row);
  // `start` is the smallest offset of all raster members, so the difference cannot be negative. A
  // member at offset 110 with `start` 100 begins at cell 10.
  float* cells = mobilogram + (member.mobOffset() - start);
  float sum = 0.0f;
  for (int j = 0; j < image.cols; ++j) {
    float const v = static_cast<float>(codes[j]) * scale;
    // The larger value is kept instead of a sum, so members that cover the same cell do not add
    // up: 5 and 8 give 8.
    cells[j] = std::max(cells[j], v);
    if (begin <= j && j < end) sum += v;
  }
  return sum;
}

}  // namespace

std::vector<std::uint64_t> selectAutoMsms(std::vector<IsotopeClusterForAutoMsms> const& candidates,
                                          ClosedInterval<double> const& isolationWindow, float rt, float minFraction,
                                          std::shared_ptr<MemoryAllocator> const& allocator,
                                          qarn::logging::Logger& logger, bool traced) {
  std::size_t const n = candidates.size();
  if (n == 0) return {};
  // With no rival in mobility there is nothing to weigh, so the isolation window, the retention
  // time and `minFraction` play no part in this case.
  if (n == 1 || (n == 2 && disjoint(candidates[0].m_mobInterval, candidates[1].m_mobInterval)))
    return assignAll(candidates, logger, traced);

  // Members that are not raster clusters (null) have no images to read: they are skipped here
  // and below, so a candidate with only such members counts as one without members.
  MobilityRange range;
  // Ends up as the first raster member of the last candidate that has one; its mobility axis is
  // the one that the second pass looks bounds up on.
  RasterCluster const* gridMember = nullptr;
  for (IsotopeClusterForAutoMsms const& candidate : candidates) {
    RasterCluster const* first = nullptr;
    for (RasterCluster const* member : candidate.m_clusters) {
      if (member == nullptr) continue;
      if (first == nullptr) first = member;
      range.start = std::min(range.start, member->mobOffset());
      range.end = std::max(range.end, member->mobOffset() + static_cast<std::uint64_t>(member->cols()));
    }
    if (first != nullptr) gridMember = first;
  }
  if (gridMember == nullptr) return {};
  std::uint64_t const width64 = range.end - range.start;
  // OpenCV counts columns in int, so the 64-bit width is checked before it is narrowed.
  if (width64 > static_cast<std::uint64_t>(std::numeric_limits<int>::max()))
    throwLogic("in selectAutoMsms: mobility range too large");
  int const width = static_cast<int>(width64);

  OcvMat mobilogramImage(1, width, CV_32F, allocator, 0.0);
  float* mobilogram = mobilogramImage.mat.ptr<float>(0);
  std::vector<float> intensity(n, 0.0f);
  for (std::size_t k = 0; k < n; ++k) {
    for (RasterCluster const* member : candidates[k].m_clusters) {
      if (member == nullptr) continue;
      float const sum = addMember(*member, candidates[k].m_mobInterval, isolationWindow, rt, range.start, mobilogram);
      // A candidate counts by its strongest member, not by the sum of its members.
      intensity[k] = std::max(intensity[k], sum);
    }
  }

  Raster const& grid = gridOf(*gridMember);
  if (traced) trace(logger, "   associated with this precursor (cluster|intensity|sum-intensity):");
  // The cells are clipped to the axis of the chosen grid. Where the range starts beyond that axis,
  // no bound can be looked up and the total runs over the full width.
  std::uint64_t const limit = std::min<std::uint64_t>(range.end, grid.mob.size());
  std::vector<std::uint64_t> selected;
  for (std::size_t k = 0; k < n; ++k) {
    ClosedInterval<float> const& mob = candidates[k].m_mobInterval;
    int begin = 0;
    int end = width;
    if (range.start < limit) {
      ImageCells const bins(grid.mob, range.start, static_cast<std::int64_t>(limit - range.start));
      if (bins.holds(mob.lower)) begin = bins.indexOf(mob.lower);
      // The upper bound's cell is the exclusive end here, while addMember includes it, so a
      // quotient can exceed 1. Bounds in cells 5 and 9 total cells 5 to 8.
      if (bins.holds(mob.upper)) end = bins.indexOf(mob.upper);
    }
    if (end > width || end < begin) throwLogic("bad mobility index [2]");
    float sum = 0.0f;
    for (int i = begin; i < end; ++i) sum += mobilogram[i];
    // A positive intensity over nothing is all of it; nothing over nothing is not selected.
    float const quotient = sum != 0.0f                   ? intensity[k] / sum
                           : intensity[k] > 0.0f         ? std::numeric_limits<float>::infinity()
                                                         : std::numeric_limits<float>::quiet_NaN();
    // An intensity of 30 over a total of 120 gives 0.25 and passes a `minFraction` of 0.25. NaN
    // fails the comparison for any threshold, even 0.
    bool const assign = quotient >= minFraction;
    if (assign) selected.push_back(k);
    if (traced) {
      std::ostringstream os;
      os << "   " << candidates[k].m_id << " | " << intensity[k] << " | " << sum;
      if (assign) os << " => assign";
      trace(logger, os.str());
    }
  }
  return selected;
}

}  // namespace qarn::algorithm::cluster_deisotoping
