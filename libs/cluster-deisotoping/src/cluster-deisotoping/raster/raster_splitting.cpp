#include <cluster-deisotoping/raster/raster_splitting.hpp>

#include <cluster-deisotoping/misc/helper.hpp>

#include <opencv2/core.hpp>

#include <algorithm>
#include <cfloat>
#include <cstddef>
#include <numeric>

namespace qarn::algorithm::cluster_deisotoping {
namespace {

/// A pixel waiting in the flood's heap with the level at which it was reached.
struct HeapEntry {
  float level;
  int position;
};

/// The inclusive bounding box of the region being flooded.
struct FloodBox {
  int minColumn;
  int maxColumn;
  int minRow;
  int maxRow;
};

/// Whether a contested pixel at (row, column) goes to the region being flooded, whose box is
/// `box` and seed `own`, rather than back to the region seeded at `other`: it does when it lies
/// on the flooded region's side of the edge of its box that faces the other seed.
bool goesToFlooded(int row, int column, FloodBox const& box, cv::Point own, cv::Point other) {
  int const u = other.x - own.x;
  int const v = other.y - own.y;
  if (v > u) return v > -u ? row <= box.maxRow : column >= box.minColumn;
  return v > -u ? column <= box.maxColumn : row >= box.minRow;
}

void checkSameSize(cv::Mat const& a, cv::Mat const& b, char const* message) {
  if (a.rows != b.rows || a.cols != b.cols || !a.isContinuous() || !b.isContinuous()) throwLogic(message);
}

}  // namespace

int calcSplitIdImg(OcvMat const& intens, OcvMat& ids, std::shared_ptr<MemoryAllocator> const& allocator,
                   float splitFactor, float splitDelta) {
  cv::Mat const& image = intens.mat;
  if (image.type() != CV_32F || image.dims > 2) throwLogic("in calcSplitIdImg: intensity image not 32-bit float");
  ids = OcvMat(image.rows, image.cols, CV_32S, allocator, 0.0);
  if (image.empty()) return 0;

  cv::Mat flood(image.rows, image.cols, CV_32F, cv::Scalar::all(-FLT_MAX));
  cv::Point maxLocation(-1, -1);
  cv::minMaxLoc(image, nullptr, nullptr, nullptr, &maxLocation);
  if (maxLocation.x < 0 || maxLocation.y < 0) return 0;

  std::vector<cv::Point> seeds{maxLocation};
  int label = 1;
  cv::Point seed = maxLocation;
  for (;;) {
    seeds.push_back(seed);
    computeF(image, seed, label, flood, ids.mat, seeds, splitFactor, splitDelta);
    seed = findSplitMax(image, ids.mat);
    if (seed.x < 0) break;
    ++label;
  }
  return static_cast<int>(seeds.size()) - 1;
}

void computeF(cv::Mat const& intens, cv::Point seed, int label, cv::Mat& flood, cv::Mat& ids,
              std::vector<cv::Point> const& seeds, float splitFactor, float splitDelta) {
  checkSameSize(intens, flood, "in computeF: images differ in size");
  checkSameSize(intens, ids, "in computeF: images differ in size");
  int const rows = intens.rows;
  int const cols = intens.cols;
  if (seed.x < 0 || seed.y < 0 || seed.x >= cols || seed.y >= rows) throwLogic("in computeF: seed outside the image");
  float const* const I = intens.ptr<float>(0);
  float* const F = flood.ptr<float>(0);
  std::int32_t* const id = ids.ptr<std::int32_t>(0);

  int const s = seed.y * cols + seed.x;
  F[s] = I[s];
  id[s] = label;
  FloodBox box{seed.x, seed.x, seed.y, seed.y};

  // Every pixel enters the heap at most once per pass (after a push its label is this region's
  // or negative, which keeps it out), so one buffer of rows x columns positions suffices. A
  // pixel's level does not change after its push either, so the heap keeps it beside the
  // position: the same order as keyed by the level image, without reading it per comparison.
  std::vector<HeapEntry> heap;
  heap.reserve(static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols));
  auto const lowerLevel = [](HeapEntry const& a, HeapEntry const& b) { return a.level < b.level; };
  heap.push_back({F[s], s});

  auto const visit = [&](int n, float c) {
    std::int32_t const x = id[n];
    if (x == label || x < 0) return false;
    float const g = I[n];
    float const m = std::min(g, c);
    if (!(splitFactor * m >= g || splitDelta >= g - m)) return false;
    if (m > F[n]) {
      F[n] = m;
      id[n] = label;
      heap.push_back({m, n});
      std::push_heap(heap.begin(), heap.end(), lowerLevel);
      return true;
    }
    // Reached by region x at exactly this level: contested, decided after the pass. A pixel of
    // no region (x = 0) cannot be contested.
    if (m == F[n] && x > 0) {
      id[n] = -x;
      heap.push_back({m, n});
      std::push_heap(heap.begin(), heap.end(), lowerLevel);
    }
    return false;
  };

  while (!heap.empty()) {
    std::pop_heap(heap.begin(), heap.end(), lowerLevel);
    int const p = heap.back().position;
    float const c = heap.back().level;
    heap.pop_back();
    int const row = p / cols;
    int const column = p % cols;
    if (row > 0 && visit(p - cols, c)) box.minRow = std::min(box.minRow, row - 1);
    if (column > 0 && visit(p - 1, c)) box.minColumn = std::min(box.minColumn, column - 1);
    if (column + 1 < cols && visit(p + 1, c)) box.maxColumn = std::max(box.maxColumn, column + 1);
    if (row + 1 < rows && visit(p + cols, c)) box.maxRow = std::max(box.maxRow, row + 1);
  }

  int const total = rows * cols;
  for (int p = 0; p < total; ++p) {
    if (id[p] >= 0) continue;
    int const other = -id[p];
    if (static_cast<std::size_t>(other) >= seeds.size()) throwLogic("in computeF: no seed for a contested region");
    id[p] = goesToFlooded(p / cols, p % cols, box, seed, seeds[static_cast<std::size_t>(other)]) ? label : other;
  }
}

cv::Point findSplitMax(cv::Mat const& intens, cv::Mat const& ids) {
  checkSameSize(intens, ids, "in findSplitMax: images differ in size");
  float const* const I = intens.ptr<float>(0);
  std::int32_t const* const id = ids.ptr<std::int32_t>(0);
  int const total = intens.rows * intens.cols;
  int best = -1;
  float bestValue = 0.0f;
  for (int p = 0; p < total; ++p) {
    if (id[p] != 0 || !(I[p] > bestValue)) continue;
    best = p;
    bestValue = I[p];
  }
  if (best < 0) return {-1, -1};
  return {best % intens.cols, best / intens.cols};
}

void cleanupIdImg(cv::Mat const& intens, int n, int minRows, int minColumns, cv::Mat& ids, std::vector<int>& labels,
                  std::vector<cv::Rect>& rects) {
  checkSameSize(intens, ids, "in cleanupIdImg: images differ in size");
  if (intens.type() != CV_32F || ids.type() != CV_32S) throwLogic("in cleanupIdImg: wrong image type");
  labels.clear();
  rects.clear();
  int const rows = ids.rows;
  int const cols = ids.cols;
  n = std::max(n, 0);

  std::vector<ClusterBox> boxes(static_cast<std::size_t>(n));
  for (int k = 1; k <= n; ++k) boxes[static_cast<std::size_t>(k - 1)] = ClusterBox{k, cols + 1, -1, rows + 1, -1};
  for (int i = 0; i < rows; ++i) {
    float const* in = intens.ptr<float>(i);
    std::int32_t const* id = ids.ptr<std::int32_t>(i);
    for (int j = 0; j < cols; ++j) {
      int const k = id[j];
      if (!(in[j] > 0.0f) || k < 1 || k > n) continue;
      ClusterBox& box = boxes[static_cast<std::size_t>(k - 1)];
      box.xMin = std::min(box.xMin, j);
      box.xEnd = std::max(box.xEnd, j + 1);
      box.yMin = std::min(box.yMin, i);
      box.yEnd = std::max(box.yEnd, i + 1);
    }
  }

  std::vector<ClusterBox> big, small;
  for (ClusterBox const& box : boxes) {
    if (box.xEnd <= box.xMin) continue;
    (box.width() < minColumns || box.height() < minRows ? small : big).push_back(box);
  }

  if (big.empty()) {
    ids.setTo(cv::Scalar::all(1));
    labels.push_back(1);
    rects.emplace_back(0, 0, cols, rows);
    return;
  }

  // Largest area first; equal areas by ascending label, so that the output repeats.
  auto const largerFirst = [](ClusterBox const& a, ClusterBox const& b) {
    return a.area() != b.area() ? a.area() > b.area() : a.id < b.id;
  };
  std::sort(big.begin(), big.end(), largerFirst);
  std::sort(small.begin(), small.end(), largerFirst);

  std::vector<std::int32_t> map(static_cast<std::size_t>(n) + 1);
  std::iota(map.begin(), map.end(), 0);
  for (ClusterBox const& q : small) {
    ClusterBox* chosen = nullptr;
    std::int32_t leastGrowth = 0;
    ClusterBox chosenUnion;
    for (ClusterBox& b : big) {
      ClusterBox const u{b.id, std::min(b.xMin, q.xMin), std::max(b.xEnd, q.xEnd), std::min(b.yMin, q.yMin),
                         std::max(b.yEnd, q.yEnd)};
      std::int32_t const growth = u.area() - b.area();
      if (chosen == nullptr || growth < leastGrowth) {
        chosen = &b;
        leastGrowth = growth;
        chosenUnion = u;
      }
    }
    *chosen = chosenUnion;
    map[static_cast<std::size_t>(q.id)] = chosen->id;
  }

  for (int i = 0; i < rows; ++i) {
    std::int32_t* id = ids.ptr<std::int32_t>(i);
    for (int j = 0; j < cols; ++j)
      if (id[j] >= 0 && id[j] <= n) id[j] = map[static_cast<std::size_t>(id[j])];
  }
  for (ClusterBox const& b : big) {
    labels.push_back(b.id);
    rects.emplace_back(b.xMin, b.yMin, b.width(), b.height());
  }
}

}  // namespace qarn::algorithm::cluster_deisotoping
