#include <cluster-deisotoping/string/string_cluster_builder.hpp>

#include <cluster-deisotoping/cancel_requested.hpp>
#include <cluster-deisotoping/input/box_tree_ahead.hpp>
#include <cluster-deisotoping/misc/helper.hpp>
#include <cluster-deisotoping/store/peak_table.hpp>
#include <cluster-deisotoping/string/string_cluster.hpp>
#include <cluster-deisotoping/trace/gaussian_filter.hpp>

#include <lcms-cluster-splitting/minmax-cluster-splitting.hpp>

#include <oneapi/tbb/parallel_for.h>

#include <algorithm>
#include <exception>
#include <optional>
#include <limits>
#include <span>
#include <utility>

namespace qarn::algorithm::cluster_deisotoping {
namespace {

/// [min, max] of a column; a logic error "in getInterval: no peaks" for an empty one.
template <class T>
ClosedInterval<T> getInterval(std::vector<T> const& values) {
  if (values.empty()) throwLogic("in getInterval: no peaks");
  auto const [lo, hi] = std::minmax_element(values.begin(), values.end());
  return {*lo, *hi};
}

/// The first position of the largest value (0 for an empty column).
std::size_t firstMaximum(std::vector<float> const& values) {
  return static_cast<std::size_t>(std::max_element(values.begin(), values.end()) - values.begin());
}

/// Σ intensity · m/z / Σ intensity, both sums in double.
double mzCentroid(std::vector<double> const& mz, std::vector<float> const& intensity) {
  double weighted = 0.0;
  double total = 0.0;
  for (std::size_t i = 0; i < mz.size(); ++i) {
    weighted += static_cast<double>(intensity[i]) * mz[i];
    total += intensity[i];
  }
  return weighted / total;
}

/// The ascending split positions of a peak list's intensities.
std::vector<std::size_t> splitPositions(LcmsPeakList const& peaks, StringSplitParams const& split, double delta) {
  std::vector<std::size_t> positions;
  minmax_split(std::span<float const>(peaks.getColumn<tags::Intensity>()), split.clusteringSplitFactor, delta,
               static_cast<std::size_t>(split.minClusterSize), positions);
  return positions;
}

/// Rows [begin, end) of a peak list as a new list.
LcmsPeakList rowsOf(LcmsPeakList const& peaks, std::size_t begin, std::size_t end) {
  auto const slice = [&](auto const& column) {
    using Column = std::remove_cvref_t<decltype(column)>;
    return Column(column.begin() + static_cast<std::ptrdiff_t>(begin), column.begin() + static_cast<std::ptrdiff_t>(end));
  };
  return LcmsPeakList(slice(peaks.getColumn<tags::RT>()), slice(peaks.getColumn<tags::MZ>()),
                      slice(peaks.getColumn<tags::Intensity>()));
}

/// Appends the stretches between consecutive split positions (and the end), skipping empty ones.
void appendStretches(LcmsPeakList const& peaks, std::vector<std::size_t> positions, std::vector<LcmsPeakList>& parts) {
  positions.push_back(peaks.size());
  std::size_t start = 0;
  for (std::size_t g : positions) {
    if (start < g) parts.push_back(rowsOf(peaks, start, std::min(g, peaks.size())));
    start = g;
  }
}

/// Lists split at once on the task pool before their parts become clusters in list order.
constexpr std::size_t kSplitBlock = 4096;

/// The parts of `peaks` (which it gives up) into `parts`: without a split the whole list, moved,
/// not copied.
void splitInto(LcmsPeakList& peaks, StringSplitParams const& split, double delta, std::vector<LcmsPeakList>& parts) {
  std::vector<std::size_t> positions = splitPositions(peaks, split, delta);
  if (positions.empty()) parts.push_back(std::move(peaks));
  else appendStretches(peaks, std::move(positions), parts);
  peaks = LcmsPeakList();
}

/// A non-empty part of a peak list made ready on the pool: its peaks (which its component row
/// takes over), its smoothed samples when the trace is smoothed (which its cluster takes), and the
/// values its row and cluster are made of.
struct PreparedPart {
  LcmsPeakList peaks;
  std::optional<LcmsPeakList> smoothed;
  ClosedInterval<double> partMz;
  ClosedInterval<double> stringMz;
  ClosedInterval<float> rtInterval;
  double centroid = 0.0;
  float apexRt = 0.0f;
  float apexIntensity = 0.0f;
  float maxPeak = 0.0f;
  std::size_t apex = 0;
};

/// The values of a non-empty part, which it takes over: read from the part, or from its smoothed
/// trace when a smoothing sigma is set (the m/z extent of the part and its brightest raw peak
/// from the part either way).
PreparedPart preparePart(LcmsPeakList&& part, ClusterProcessingParams const& params) {
  PreparedPart out;
  bool const smoothing = params.smoothTraceSigma != 0.0f || params.smoothTraceSigmaMz != 0.0f;
  out.partMz = getInterval(part.getColumn<tags::MZ>());
  if (smoothing) {
    out.maxPeak = *std::max_element(part.getColumn<tags::Intensity>().begin(), part.getColumn<tags::Intensity>().end());
    LcmsPeakList smoothed = filterPeaks(part, params);
    auto const& rt = smoothed.getColumn<tags::RT>();
    auto const& mz = smoothed.getColumn<tags::MZ>();
    auto const& intensity = smoothed.getColumn<tags::Intensity>();
    out.apex = firstMaximum(intensity);
    out.stringMz = getInterval(mz);
    out.centroid = mzCentroid(mz, intensity);
    out.apexRt = rt[out.apex];
    out.apexIntensity = intensity[out.apex];
    out.rtInterval = getInterval(rt);
    out.smoothed = std::move(smoothed);
  } else {
    auto const& rt = part.getColumn<tags::RT>();
    auto const& intensity = part.getColumn<tags::Intensity>();
    out.apex = firstMaximum(intensity);
    out.apexIntensity = intensity[out.apex];
    out.maxPeak = out.apexIntensity;
    out.stringMz = out.partMz;
    out.centroid = mzCentroid(part.getColumn<tags::MZ>(), intensity);
    out.apexRt = rt[out.apex];
    out.rtInterval = getInterval(rt);
  }
  out.peaks = std::move(part);
  return out;
}

/// The parts of list `peaks` (which it gives up), made ready into `prepared`. A failure is kept in
/// `failure`, after the parts made ready before it.
void prepareList(LcmsPeakList& peaks, StringSplitParams const& split, double delta,
                 ClusterProcessingParams const& params, std::vector<PreparedPart>& prepared,
                 std::exception_ptr& failure) {
  try {
    std::vector<LcmsPeakList> parts;
    splitInto(peaks, split, delta, parts);
    prepared.reserve(parts.size());
    for (LcmsPeakList& part : parts) {
      if (!part.empty()) prepared.push_back(preparePart(std::move(part), params));
    }
  } catch (...) {
    failure = std::current_exception();
  }
}

/// Component row `row` (filled in) and the LC-MS string cluster of a prepared part, which the two
/// take over.
std::unique_ptr<PeakCluster> makeLcmsCluster(PreparedPart& part, std::uint64_t id, std::size_t row,
                                             boost::shared_ptr<LcmsComponentTable> const& components) {
  using Cluster = StringCluster<Cluster3D>;
  LcmsComponentTable::row_type& target = components->getRow(row);
  target = LcmsComponentTable::row_type(id, part.centroid, part.apexRt, part.apexIntensity, part.partMz,
                                        part.rtInterval, LcmsPeakList());
  target.get<tags::Peaklist>() = std::move(part.peaks);
  return std::make_unique<Cluster>(Cluster::row_handle(components, row), part.apex, part.maxPeak, part.stringMz,
                                   std::nullopt, std::move(part.smoothed));
}

/// Lists whose noise-model terms are found at once on the pool.
constexpr std::size_t kNoiseChunk = 1024;

/// The noise-model estimate over the intensities of every list (`calcNoiseModelParam`): the
/// terms of chunks of lists found on the pool, added in list order.
double noiseModelOf(std::vector<LcmsPeakList> const& lists) {
  std::size_t const chunks = (lists.size() + kNoiseChunk - 1) / kNoiseChunk;
  std::vector<std::vector<std::pair<double, double>>> terms(chunks);
  tbb::parallel_for(std::size_t{0}, chunks, [&](std::size_t c) {
    std::size_t const end = std::min(lists.size(), (c + 1) * kNoiseChunk);
    for (std::size_t i = c * kNoiseChunk; i < end; ++i)
      details::noiseModelTerms(std::span<float const>(lists[i].getColumn<tags::Intensity>()), terms[c]);
  });
  details::NoiseModelSums sums;
  for (auto const& chunk : terms) sums.add(chunk);
  return sums.estimate();
}

/// Splits the peak lists (which they give up) into LC-MS string clusters with their component rows
/// and, with `boxes`, hands the clusters' index boxes over in cluster order (see the header).
void buildLcmsClusters(std::vector<LcmsPeakList>& lists, double delta, OwnedClusters& clusters,
                       boost::shared_ptr<LcmsComponentTable> const& components, ClusterProcessingParams const& params,
                       qarn::mavo::IAlgorithmCallback const* callback, BoxTreeAhead* boxes) {
  // A list's parts depend on that list alone: the lists of a block are split and their parts made
  // ready at once on the pool. In list order, cancellation is polled before each list and a list
  // whose split failed stops the block after its parts made ready; the parts of the lists before
  // the stop are numbered as one list after the other would number them, their rows and clusters
  // made on the pool, and their boxes handed to the index under construction.
  StringSplitParams const& split = params.stringSplit;
  std::uint64_t id = 0;
  std::size_t const rows = lists.size();
  std::vector<std::vector<PreparedPart>> prepared;
  std::vector<std::exception_ptr> failures;
  std::vector<std::size_t> firstPart;
  for (std::size_t block = 0; block < rows; block += kSplitBlock) {
    std::size_t const end = std::min(rows, block + kSplitBlock);
    prepared.assign(end - block, {});
    failures.assign(end - block, nullptr);
    tbb::parallel_for(block, end, [&](std::size_t i) {
      prepareList(lists[i], split, delta, params, prepared[i - block], failures[i - block]);
    });

    std::exception_ptr stopped;
    std::size_t stop = block;
    std::size_t count = 0;
    firstPart.assign(end - block, 0);
    for (; stop < end; ++stop) {
      try {
        throwIfCancelled(callback);
      } catch (...) {
        stopped = std::current_exception();
        break;
      }
      firstPart[stop - block] = count;
      count += prepared[stop - block].size();
      if (failures[stop - block]) {
        stopped = failures[stop - block];
        ++stop;
        break;
      }
    }

    std::size_t const rowBase = components->size();
    std::size_t const clusterBase = clusters.size();
    components->rows().resize(rowBase + count);
    clusters.resize(clusterBase + count);
    std::vector<BoxTreeAhead::box_type> blockBoxes(boxes != nullptr ? count : 0);
    tbb::parallel_for(block, stop, [&](std::size_t i) {
      std::size_t k = firstPart[i - block];
      for (PreparedPart& part : prepared[i - block]) {
        clusters[clusterBase + k] = makeLcmsCluster(part, id + k, rowBase + k, components);
        if (boxes != nullptr) blockBoxes[k] = BoxTreeAhead::index_type::boxOf(*clusters[clusterBase + k]);
        ++k;
      }
    });
    id += count;
    if (boxes != nullptr) boxes->append(std::move(blockBoxes));
    if (stopped) std::rethrow_exception(stopped);
  }
}

/// Widens an interval by a value.
template <class T>
void widen(ClosedInterval<T>& interval, T value) {
  interval.lower = std::min(interval.lower, value);
  interval.upper = std::max(interval.upper, value);
}

/// An interval that every value widens.
template <class T>
ClosedInterval<T> emptyInterval() {
  return {std::numeric_limits<T>::max(), std::numeric_limits<T>::lowest()};
}

}  // namespace

void splitClusters(LcmsPeakList const& peaks, std::vector<LcmsPeakList>& parts, StringSplitParams const& split,
                   double delta) {
  std::vector<std::size_t> positions = splitPositions(peaks, split, delta);
  if (positions.empty()) {
    parts.push_back(peaks);
    return;
  }
  appendStretches(peaks, std::move(positions), parts);
}

LcmsPeakList filterPeaks(LcmsPeakList const& peaks, ClusterProcessingParams const& params) {
  auto const& mz = peaks.getColumn<tags::MZ>();
  auto const& intensity = peaks.getColumn<tags::Intensity>();
  return LcmsPeakList(peaks.getColumn<tags::RT>(),
                      getFilteredVector(std::span<double const>(mz), static_cast<double>(params.smoothTraceSigmaMz)),
                      getFilteredVector(std::span<float const>(intensity), params.smoothTraceSigma));
}

void createStringClusters(LcmsConvertedClusterTable& table, OwnedClusters& clusters,
                          boost::shared_ptr<LcmsComponentTable> const& components, ClusterProcessingParams const& params,
                          qarn::mavo::IAlgorithmCallback const* callback, BoxTreeAhead* boxes) {
  auto& lists = table.getColumn<tags::Peaklist>();
  double const s = noiseModelOf(lists);
  StringSplitParams const& split = params.stringSplit;
  double const delta = splitDeltaFromNoiseModel(s, split.splitDeltaFactor, split.clusteringSplitFactor);
  buildLcmsClusters(lists, delta, clusters, components, params, callback, boxes);
}

StoreTable reduceToString(StoreTable const& peaks, ClusterProcessingParams const& params, ClosedInterval<float>& rtRaw,
                          ClosedInterval<float>& mobRaw, ClosedInterval<double>& mzRaw,
                          ClosedInterval<float>& mobString, ClosedInterval<double>& mzString,
                          float& maxPeakIntensity) {
  if (peaks.empty()) throwLogic("in reduceToString: peaks empty");
  auto const& rt = peaks.getColumn<tags::RT>();
  auto const& mobility = peaks.getColumn<tags::Mobility>();
  auto const& mz = peaks.getColumn<tags::MZ>();
  auto const& intensity = peaks.getColumn<tags::Intensity>();
  std::size_t const n = peaks.size();

  maxPeakIntensity = 0.0f;
  rtRaw = emptyInterval<float>();
  mobRaw = emptyInterval<float>();
  mzRaw = emptyInterval<double>();
  mobString = emptyInterval<float>();
  mzString = emptyInterval<double>();

  std::vector<float> sRt, sMobility, sIntensity;
  std::vector<double> sMz;
  for (std::size_t first = 0; first < n;) {
    std::size_t last = first;
    while (last + 1 < n && rt[last + 1] == rt[first]) ++last;

    mobRaw.lower = std::min(mobRaw.lower, mobility[last]);
    mobRaw.upper = std::max(mobRaw.upper, mobility[first]);
    double weight = 0.0;
    double weightedMobility = 0.0;
    double weightedMz = 0.0;
    double weightedIntensity = 0.0;
    std::size_t brightest = first;
    float groupMax = intensity[first];
    for (std::size_t i = first; i <= last; ++i) {
      double const w = intensity[i];
      weight += w;
      weightedMobility += w * mobility[i];
      weightedMz += w * mz[i];
      weightedIntensity += w * w;
      if (intensity[i] >= intensity[brightest]) brightest = i;
      groupMax = std::max(groupMax, intensity[i]);
      widen(mzRaw, mz[i]);
    }
    auto const sampleMobility = static_cast<float>(weightedMobility / weight);
    double sampleMz = mz[brightest];
    float sampleIntensity = intensity[brightest];
    if (params.timsStringCentroid) {
      sampleMz = weightedMz / weight;
      sampleIntensity = static_cast<float>(weightedIntensity / weight);
    }
    maxPeakIntensity = std::max(maxPeakIntensity, groupMax);
    widen(mobString, sampleMobility);
    widen(mzString, sampleMz);
    sRt.push_back(rt[first]);
    sMobility.push_back(sampleMobility);
    sMz.push_back(sampleMz);
    sIntensity.push_back(sampleIntensity);
    first = last + 1;
  }
  rtRaw = {rt.front(), rt.back()};

  if (params.smoothTraceSigmaMz > 0.0f)
    sMz = getFilteredVector(std::span<double const>(sMz), static_cast<double>(params.smoothTraceSigmaMz));
  if (params.smoothTraceSigma > 0.0f)
    sIntensity = getFilteredVector(std::span<float const>(sIntensity), params.smoothTraceSigma);
  return StoreTable(std::move(sRt), std::move(sMobility), std::move(sMz), std::move(sIntensity));
}

void createStringClusters(TimsConvertedClusterTable& table, OwnedClusters& clusters,
                          std::shared_ptr<FlatClusterContainer> const& flatStore,
                          boost::shared_ptr<TimsComponentTable> const& components, ClusterProcessingParams const& params,
                          qarn::mavo::IAlgorithmCallback const* callback) {
  using Cluster = StringCluster<Cluster4D>;
  std::uint64_t id = 0;
  for (StoreTable& peaks : table.getColumn<tags::Peaklist>()) {
    throwIfCancelled(callback);
    if (peaks.empty()) continue;
    checkOrder(peaks);
    if (flatStore) flatStore->append(peaks);
    ClosedInterval<float> rtRaw, mobRaw, mobString;
    ClosedInterval<double> mzRaw, mzString;
    float maxPeak = 0.0f;
    StoreTable string = reduceToString(peaks, params, rtRaw, mobRaw, mzRaw, mobString, mzString, maxPeak);
    auto const& rt = string.getColumn<tags::RT>();
    auto const& mobility = string.getColumn<tags::Mobility>();
    auto const& intensity = string.getColumn<tags::Intensity>();
    std::size_t const a = firstMaximum(intensity);
    components->push_back(TimsComponentTable::row_type(id, mzCentroid(string.getColumn<tags::MZ>(), intensity), rt[a],
                                                       mobility[a], intensity[a], mzRaw, rtRaw, mobRaw));
    peaks = StoreTable();
    clusters.push_back(std::make_unique<Cluster>(Cluster::row_handle(components, components->size() - 1), a, maxPeak,
                                                 mzString, mobString, std::move(string)));
    ++id;
  }
}

}  // namespace qarn::algorithm::cluster_deisotoping
