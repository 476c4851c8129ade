/*
 * Turns the clusters of the structured store into raster clusters and, when a flat container is
 * given, into matching flat records. For each index the images are built, optionally split at
 * intensity valleys or by a mobility cut, and the results staged without holding the task lock.
 * Publishing then takes the lock to append the results and count the cluster, and afterwards
 * releases the source entry. Both containers grow in step, so that cluster k belongs to record k.
 * Cancellation is noticed after a cluster has been counted and ends the range being worked on.
 */
#include <cluster-deisotoping/raster/raster_task.hpp>

#include <cluster-deisotoping/image/ocv_mat.hpp>
#include <cluster-deisotoping/memory/custom_pool.hpp>
#include <cluster-deisotoping/misc/helper.hpp>
#include <cluster-deisotoping/raster/raster_cluster.hpp>
#include <cluster-deisotoping/raster/raster_container.hpp>
#include <cluster-deisotoping/raster/raster_data.hpp>
#include <cluster-deisotoping/raster/raster_splitting.hpp>
#include <cluster-deisotoping/raster/rasterize.hpp>
#include <cluster-deisotoping/store/flat_cluster_container.hpp>
#include <cluster-deisotoping/store/structured_cluster_container.hpp>
#include <cluster-deisotoping/store/structured_cluster_reader.hpp>

#include <mavo/nodes/i_algorithm_callback.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <utility>
#include <vector>

namespace qarn::algorithm::cluster_deisotoping {
namespace {

constexpr std::uint64_t kReportEvery = 10000;

/// A minimum extent in raw data-point steps as raster cells, rounded up.
int cellsOf(std::int32_t steps, std::int32_t voxelSize) {
  return static_cast<int>(std::ceil(static_cast<float>(steps) / static_cast<float>(voxelSize)));
}

}  // namespace

// m_stride divides the 64-bit range evenly among the clusters, so that i * m_stride + k differs
// between the pieces of different clusters as long as k stays below the stride. An empty store
// gets stride 0 instead of a division by zero. m_stride is computed from m_total, which therefore
// has to be declared before it.
RasterTask::RasterTask(StructuredClusterContainer& store, RasterContainer& rasterContainer,
                       FlatClusterContainer* flatContainer, std::shared_ptr<Raster const> raster,
                       TimsRasterizationParams const& settings, qarn::mavo::IAlgorithmCallback const* callback,
                       std::mutex& taskLock, float splitDelta, MobilityPairSplit const& pairSplit,
                       std::uint64_t& processedCount, std::uint64_t& skippedCount)
    : m_store(store),
      m_rasterContainer(rasterContainer),
      m_flatContainer(flatContainer),
      m_raster(std::move(raster)),
      m_settings(settings),
      m_callback(callback),
      m_taskLock(taskLock),
      m_splitDelta(splitDelta),
      m_pairSplit(pairSplit),
      m_processedCount(processedCount),
      m_skippedCount(skippedCount),
      m_total(store.size()),
      m_stride(m_total == 0 ? 0 : std::numeric_limits<std::uint64_t>::max() / m_total) {
  if (!m_raster) throwLogic("in RasterTask: no raster");
}

// One pool per thread, made at its first use. Shared ownership lets whoever holds a copy of the
// pointer keep the pool beyond the end of the thread.
std::shared_ptr<MemoryAllocator> const& RasterTask::s_pool() {
  thread_local std::shared_ptr<MemoryAllocator> const pool = std::make_shared<CustomPool>();
  return pool;
}

// Works through [b, e) and returns false as soon as a cluster reports cancellation; the entries
// behind it stay untouched in the store.
bool RasterTask::operator()(std::size_t b, std::size_t e) const {
  int const minRows = cellsOf(m_settings.rasterSplit.timsMinClusterSizeRt, m_settings.timsVoxelSzRt);
  int const minColumns = cellsOf(m_settings.rasterSplit.timsMinClusterSizeMob, m_settings.timsVoxelSzMob);
  for (std::size_t i = b; i < e; ++i)
    if (!process(i, minRows, minColumns)) return false;
  return true;
}

// A finished result that is not yet in the containers. Preparing it outside the lock keeps the
// locked part down to appending. Without a flat container the record stays empty and is not used.
struct RasterTask::Staged {
  RasterContainer::PlacedCluster cluster;
  FlatClusterContainer::PendingRecord record;
};

// Every regular way out ends in publish, directly or through finish and skip, so an entry is
// counted and released once, whether it gave no result, one or several. The return value is false
// when cancellation was requested.
bool RasterTask::process(std::size_t i, int minRows, int minColumns) const {
  // Entry i is read here and cleared only by this call; the others change meanwhile, but the
  // list keeps its size and the pool frees under its own lock, so reading needs no task lock.
  StructuredClusterReader const reader = m_store.reader(i);
  // A record without peaks has no image (and a released one no record): nothing to store.
  if (reader.numPeaks() == 0) return finish(i);
  // A cluster whose images a run cannot afford (hostile data: peaks far apart in m/z, a cluster
  // that lasts the whole run at every mobility) is left out; the others go on.
  if (!RasterData::fits(reader, *m_raster, m_settings)) return skip(i);

  std::shared_ptr<MemoryAllocator> const& pool = s_pool();
  RasterData data(reader, *m_raster, pool, m_settings, false);
  // Origin and size of the raster area are read before data is moved into the cluster. The cluster
  // has offsets of its own, and split and pairCut need the difference between the two.
  std::uint64_t const r0 = data.m_rtOffset;
  std::uint64_t const c0 = data.m_mobOffset;
  int const rows = data.m_intensImg.mat.rows;
  int const columns = data.m_intensImg.mat.cols;
  RasterCluster cluster(std::move(data), pool, m_settings, m_raster, i * m_stride);

  if (m_settings.rasterSplit.timsSplittingEnabled) {
    OcvMat ids;
    int count = 0;
    {
      // The inner block drops this image as soon as the labels exist, before the split needs
      // memory of its own.
      OcvMat const image = cluster.getSplitIntens(m_settings.rasterSplit, pool);
      count = calcSplitIdImg(image, ids, pool, m_settings.rasterSplit.timsSplitFactor, m_splitDelta);
    }
    // The pieces of a valley split may each still hold two ions of one m/z side by side in
    // mobility; the two pieces of a mobility cut are not offered again.
    bool const offerPieces = count != 1 && m_pairSplit.enabled();
    if (count == 1 && m_pairSplit.enabled()) count = pairCut(cluster, reader, c0, columns, ids);
    if (count != 1) {
      std::vector<Staged> pieces;
      split(i, cluster, ids, count, reader, r0, c0, rows, columns, minRows, minColumns, offerPieces, pieces);
      return publish(i, pieces);
    }
  }

  // The cluster is moved from here; this point is reached only when it was not split.
  Staged whole{m_rasterContainer.place(std::move(cluster)), {}};
  if (m_flatContainer != nullptr) {
    // prepare gets a copy, since the reader itself is const here.
    StructuredClusterReader peaks = reader;
    whole.record = m_flatContainer->prepare(peaks);
  }
  return publish(i, std::span<Staged>(&whole, 1));
}

// Takes one label image through three uses: cleanupIdImg merges pieces that are too small, the
// expanded labels distribute the peaks over tables, and each remaining label becomes a staged
// piece. labels and rects run in parallel, while a table is found by its label, as tables[id - 1].
void RasterTask::split(std::size_t i, RasterCluster const& cluster, OcvMat& ids, int count,
                       StructuredClusterReader const& reader, std::uint64_t r0, std::uint64_t c0, int rows,
                       int columns, int minRows, int minColumns, bool offerPieces,
                       std::vector<Staged>& pieces) const {
  cv::Mat const& intens = cluster.intensImg().mat;
  if (intens.type() != CV_32F || intens.dims != 2) throwLogic("wrong image type in getIntensFloat");
  std::vector<int> labels;
  std::vector<cv::Rect> rects;
  cleanupIdImg(intens, count, minRows, minColumns, ids.mat, labels, rects);

  // ids covers the cluster's image, whereas peaks are located from r0 and c0. With a mobility
  // offset of 12 and c0 = 10 the labels are shifted by 2 columns.
  OcvMat const full = expandIdImage(ids, cv::Size(columns, rows), static_cast<int>(cluster.mobOffset() - c0),
                                    static_cast<int>(cluster.rtOffset() - r0));
  // Sized by the count before merging, as labels keep their numbers: a label merged into another
  // simply leaves its table empty.
  std::vector<StoreTable> tables(static_cast<std::size_t>(std::max(count, 0)));
  StructuredClusterReader peaks = reader;
  splitPeakTables(peaks, ClosedInterval<unsigned long>(r0, r0 + static_cast<unsigned long>(rows) - 1),
                  ClosedInterval<unsigned long>(c0, c0 + static_cast<unsigned long>(columns) - 1), full.mat, tables,
                  *m_raster);
  // Has to run between filling the tables and staging the pieces, because it changes labels,
  // rects, tables and the label image together.
  if (offerPieces) pairCutPieces(cluster, ids.mat, labels, rects, tables);

  std::shared_ptr<MemoryAllocator> const& pool = s_pool();
  pieces.reserve(labels.size());
  for (std::size_t k = 0; k < labels.size(); ++k) {
    int const id = labels[k];
    if (id < 1 || static_cast<std::size_t>(id) > tables.size()) throwLogic("in rasterize: invalid id");
    StoreTable const& table = tables[static_cast<std::size_t>(id - 1)];
    // A piece without peaks or extent is dropped. Its k stays unused, which leaves a gap in the
    // numbers but no duplicate.
    if (table.size() == 0 || rects[k].width <= 0 || rects[k].height <= 0) continue;
    Staged& piece = pieces.emplace_back();
    piece.cluster = m_rasterContainer.place(cluster, ids, pool, id, rects[k], m_settings.timsCutoffFraction, table,
                                            i * m_stride + k);
    if (m_flatContainer != nullptr) piece.record = m_flatContainer->prepare(table);
  }
}

// Returns 2 with the label image rewritten to 1 below the cut and 2 from it on, or 1 when the
// cluster stays whole.
int RasterTask::pairCut(RasterCluster const& cluster, StructuredClusterReader const& reader, std::uint64_t c0,
                        int columns, OcvMat& ids) const {
  if (reader.numPeaks() < MobilityPairSplit::kMinPeaks || columns < 3) return 1;
  // On a raster too coarse for one ion's profile, the profile need not be made.
  if (!m_pairSplit.resolves(MobilityPairSplit::cellSize(m_raster->mob, c0 + static_cast<std::uint64_t>(columns) / 2)))
    return 1;
  thread_local MobilityProfile profile;
  MobilityPairSplit::profileOf(reader, m_raster->mob, c0, c0 + static_cast<std::uint64_t>(columns) - 1,
                               m_settings.timsFilterSzMob2, profile);
  // The cut is an index counted from c0, and 0 stands for no cut.
  std::size_t const first = m_pairSplit.cut(profile);
  if (first == 0) return 1;

  // Columns of the cluster's image that lie before raster cell c0 + first form piece 1.
  cv::Mat const& intens = cluster.intensImg().mat;
  cv::Mat& id = ids.mat;
  if (id.rows != intens.rows || id.cols != intens.cols || id.type() != CV_32S)
    throwLogic("in RasterTask: id image differs from the intensity image");
  // Signed, so that a difference below zero would not wrap around. With offset 2 and first 5,
  // image columns 0 to 2 go to piece 1 and the rest to piece 2.
  auto const offset = static_cast<std::int64_t>(cluster.mobOffset()) - static_cast<std::int64_t>(c0);
  bool seen[2] = {false, false};
  for (int r = 0; r < id.rows; ++r) {
    float const* in = intens.ptr<float>(r);
    std::int32_t* out = id.ptr<std::int32_t>(r);
    for (int c = 0; c < id.cols; ++c) {
      int const piece = offset + c < static_cast<std::int64_t>(first) ? 0 : 1;
      out[c] = piece + 1;
      // Only pixels with intensity count as evidence for a side; empty ones are labelled all the
      // same.
      if (in[c] > 0.0f) seen[piece] = true;
    }
  }
  if (seen[0] && seen[1]) return 2;
  // A side without image pixels would lose its peaks: keep the cluster whole.
  id.setTo(cv::Scalar::all(1));
  return 1;
}

// Tries the mobility cut on every piece of a valley split. The lower side keeps the label and its
// table, the upper side gets a new label at the end. A piece that fails one of the tests goes on
// unchanged.
void RasterTask::pairCutPieces(RasterCluster const& cluster, cv::Mat& ids, std::vector<int>& labels,
                               std::vector<cv::Rect>& rects, std::vector<StoreTable>& tables) const {
  cv::Mat const& intens = cluster.intensImg().mat;
  if (ids.rows != intens.rows || ids.cols != intens.cols || ids.type() != CV_32S)
    throwLogic("in RasterTask: id image differs from the intensity image");
  Raster1D<float> const& axis = m_raster->mob;
  if (axis.size() == 0) return;
  std::size_t const lastCell = axis.size() - 1;
  auto const mobOffset = static_cast<std::int64_t>(cluster.mobOffset());
  thread_local MobilityProfile profile;
  // Fixed before the loop, so that the halves appended below are not cut a second time.
  std::size_t const count = labels.size();
  for (std::size_t k = 0; k < count; ++k) {
    int const id = labels[k];
    if (id < 1 || static_cast<std::size_t>(id) > tables.size()) continue;
    if (tables[static_cast<std::size_t>(id - 1)].size() < MobilityPairSplit::kMinPeaks) continue;
    StoreTable const& table = tables[static_cast<std::size_t>(id - 1)];
    auto const& mobility = table.getColumn<tags::Mobility>();
    auto const [lowest, highest] = std::minmax_element(mobility.begin(), mobility.end());
    // Mobilities beyond the last bound are counted in the last cell. The distribution of the peaks
    // further down clamps the same way, so both agree on the cell of a peak.
    std::size_t const first = std::min(axis.cellOf(*lowest), lastCell);
    std::size_t const last = std::min(axis.cellOf(*highest, first), lastCell);
    if (last < first + 2 || !m_pairSplit.resolves(MobilityPairSplit::cellSize(axis, first + (last - first) / 2)))
      continue;
    MobilityPairSplit::profileOf(table, axis, first, last, m_settings.timsFilterSzMob2, profile);
    std::size_t const cut = m_pairSplit.cut(profile);
    if (cut == 0) continue;
    // Image columns from raster cell first + cut on form the new piece; both sides need pixels
    // of the piece, else one would lose its peaks.
    std::int64_t const boundary = static_cast<std::int64_t>(first + cut) - mobOffset;
    cv::Rect const& rect = rects[k];
    // Per side the least and greatest column, then the least and greatest row. They start
    // inverted, so a greatest column still at -1 means that the side has no pixel.
    int bounds[2][4] = {{ids.cols, -1, ids.rows, -1}, {ids.cols, -1, ids.rows, -1}};
    for (int r = rect.y; r < rect.y + rect.height; ++r) {
      float const* in = intens.ptr<float>(r);
      std::int32_t const* label = ids.ptr<std::int32_t>(r);
      for (int c = rect.x; c < rect.x + rect.width; ++c) {
        if (label[c] != id || !(in[c] > 0.0f)) continue;
        int* b = bounds[c < boundary ? 0 : 1];
        b[0] = std::min(b[0], c);
        b[1] = std::max(b[1], c);
        b[2] = std::min(b[2], r);
        b[3] = std::max(b[3], r);
      }
    }
    if (bounds[0][1] < 0 || bounds[1][1] < 0) continue;

    // Chosen so that the table appended below is found at newId - 1: with 3 tables the new label
    // is 4 and its table is tables[3].
    int const newId = static_cast<int>(tables.size()) + 1;
    for (int r = rect.y; r < rect.y + rect.height; ++r) {
      std::int32_t* label = ids.ptr<std::int32_t>(r);
      for (int c = std::max(rect.x, static_cast<int>(std::max<std::int64_t>(boundary, 0)));
           c < rect.x + rect.width; ++c)
        if (label[c] == id) label[c] = newId;
    }
    StoreTable lower, upper;
    {
      auto const& rt = table.getColumn<tags::RT>();
      auto const& mz = table.getColumn<tags::MZ>();
      auto const& intensity = table.getColumn<tags::Intensity>();
      for (std::size_t j = 0; j < table.size(); ++j) {
        StoreTable& side = std::min(axis.cellOf(mobility[j]), lastCell) < first + cut ? lower : upper;
        side.push_back(StoreTable::row_type(rt[j], mobility[j], mz[j], intensity[j]));
      }
    }
    if (lower.size() == 0 || upper.size() == 0) {
      // Peaks and pixels disagree on the sides: keep the piece whole.
      for (int r = rect.y; r < rect.y + rect.height; ++r) {
        // The new label occurs nowhere else, so turning it back restores the piece exactly, and
        // the number is free for the next one.
        std::int32_t* label = ids.ptr<std::int32_t>(r);
        for (int c = rect.x; c < rect.x + rect.width; ++c)
          if (label[c] == newId) label[c] = id;
      }
      continue;
    }
    // table and mobility refer into this vector. They must not be read from here on, as the
    // assignment replaces the contents and push_back may move the elements.
    tables[static_cast<std::size_t>(id - 1)] = std::move(lower);
    tables.push_back(std::move(upper));
    // Both rectangles are drawn tightly around the pixels with intensity; the bounds are
    // inclusive, so columns 4 to 7 give a width of 4.
    rects[k] = cv::Rect(bounds[0][0], bounds[0][2], bounds[0][1] - bounds[0][0] + 1, bounds[0][3] - bounds[0][2] + 1);
    rects.emplace_back(bounds[1][0], bounds[1][2], bounds[1][1] - bounds[1][0] + 1, bounds[1][3] - bounds[1][2] + 1);
    labels.push_back(newId);
  }
}

// Appends all pieces under one lock, so those of a cluster stay next to each other in the
// containers. An empty span just counts and releases.
bool RasterTask::publish(std::size_t i, std::span<Staged> staged) const {
  bool goOn = true;
  {
    std::lock_guard<std::mutex> lock(m_taskLock);
    for (Staged& piece : staged) {
      if (m_flatContainer == nullptr) {
        m_rasterContainer.append(std::move(piece.cluster));
        continue;
      }
      // The record first: should the cluster list fail to grow, the record is taken back, and
      // cluster k keeps belonging to record k.
      m_flatContainer->append(std::move(piece.record));
      try {
        m_rasterContainer.append(std::move(piece.cluster));
      } catch (...) {
        m_flatContainer->release(m_flatContainer->size() - 1);
        m_flatContainer->records().pop_back();
        throw;
      }
    }
    goOn = countLocked();
  }
  // Done last and outside the lock, as entry i belongs to this call alone. If an append throws,
  // the entry is not released.
  m_store.release(i);
  return goOn;
}

bool RasterTask::finish(std::size_t i) const { return publish(i, {}); }

// The inner block gives the lock back before finish, since publish takes it again and a std::mutex
// locked twice by one thread would deadlock. A skipped cluster counts as processed too.
bool RasterTask::skip(std::size_t i) const {
  {
    std::lock_guard<std::mutex> lock(m_taskLock);
    ++m_skippedCount;
  }
  return finish(i);
}

// The caller must hold m_taskLock, which guards the shared counter and also lets one thread at a
// time into the callback from here.
bool RasterTask::countLocked() const {
  ++m_processedCount;
  if (m_callback == nullptr) return true;
  // This stage covers 0.11 to 0.48 of the overall progress: 50000 of 100000 clusters report 0.295.
  if (m_processedCount % kReportEvery == 0)
    m_callback->reportProgress(0.11 + 0.37 * static_cast<double>(m_processedCount) / static_cast<double>(m_total));
  return !m_callback->cancellationRequested();
}

}  // namespace qarn::algorithm::cluster_deisotoping
