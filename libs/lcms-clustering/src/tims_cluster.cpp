/*
 * Manages the identity, copying, limits and hash of a cluster of peaks. A new or copied cluster
 * draws a fresh id from nextId, while a moved one keeps the id of its source. The copies and moves
 * here pass the scalar members through assignNumbers and treat id and peaks on their own.
 * recomputeStatistics empties the statistics and limits and then feeds each peak to updateInsert,
 * which is the path to take after peaks has been replaced as a whole.
 */
#include <lcms-clustering/detail/tims_cluster.hpp>

#include <lcms-clustering/detail/cluster_id_scope.hpp>

#include <lcms-clustering/detail/throw_functions.hpp>

#include <qarn/logging/logger.hpp>
#include <qarn/logging/logger_stream.hpp>

#include <atomic>
#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace qarn::algorithm::timsclustering {

TimsCluster::TimsCluster() : id(nextId()) {
  if (logger().isEnabled(logging::Level::TRACE))
    logging::LoggerStream(logger(), logging::Level::TRACE) << "TimsCluster #" << id << " constructed.";
}

TimsCluster::TimsCluster(TimsCluster const& other) : TimsCluster(other, nextId()) {
  if (logger().isEnabled(logging::Level::TRACE))
    logging::LoggerStream(logger(), logging::Level::TRACE)
        << "TimsCluster #" << id << " copy-constructed from TimsCluster #" << other.id;
}

// The delegated constructor reads only scalar members of other, so it does not matter that peaks
// is moved from in the same call. Being noexcept, it is what std::vector uses when it grows;
// copying instead would give every element a new id.
TimsCluster::TimsCluster(TimsCluster&& other) noexcept : TimsCluster(other, other.id, std::move(other.peaks)) {
  if (logger().isEnabled(logging::Level::TRACE))
    logging::LoggerStream(logger(), logging::Level::TRACE) << "TimsCluster #" << id << " move-constructed";
}

TimsCluster& TimsCluster::operator=(TimsCluster&& other) noexcept {
  if (this != &other) {
    assignNumbers(other);
    id = other.id;
    peaks = std::move(other.peaks);
  }
  return *this;
}

TimsCluster::~TimsCluster() {
  if (logger().isEnabled(logging::Level::TRACE))
    logging::LoggerStream(logger(), logging::Level::TRACE) << "TimsCluster #" << id << " destroyed.";
}

void TimsCluster::resetLimits(SeparationDimension dimension) {
  // An empty range has its minimum at the largest double and its maximum at the negative of it, so
  // the first ordinary value replaces both.
  constexpr double big = std::numeric_limits<double>::max();
  switch (dimension) {
    case MZ:
      mzMin = mzObservedMin = big;
      mzMax = mzObservedMax = -big;
      return;
    case Mobility:
      mobMin = mobObservedMin = big;
      mobMax = mobObservedMax = -big;
      return;
    case RT:
      rtMin = big;
      rtMax = -big;
      return;
  }
  // Reached only by a value outside the three cases, as each of them returns.
  logging::LoggerStream(logger(), logging::Level::ERROR) << "TimsCluster::resetLimits(): infeasible SeparationDimension";
  throwRuntime("TimsCluster::resetLimits(): infeasible SeparationDimension");
}

// id, parentId, the statistics and the single peaks are left out, so two clusters with equal
// limits, maxI, sumI and peak count hash alike, as a cluster and its copy do.
std::uint64_t TimsCluster::getHash() const {
  std::uint64_t seed = 0;
  hashCombine(seed, maxI);
  hashCombine(seed, sumI);
  auto const pair = [&seed](double first, double second) {
    std::uint64_t h = 0;
    hashCombine(h, first);
    hashCombine(h, second);
    hashCombineValue(seed, h);
  };
  pair(mzObservedMin, mzObservedMax);
  pair(mzMin, mzMax);
  pair(mobObservedMin, mobObservedMax);
  pair(mobMin, mobMax);
  pair(rtMin, rtMax);
  hashCombine(seed, static_cast<std::uint64_t>(peaks.size()));
  return seed;
}

std::string TimsCluster::toString() const {
  std::ostringstream os;
  os.precision(19);
  os << "{ id=" << id << ", hash=" << getHash() << ", size=" << peaks.size() << ", mzAvg=" << mzStat.mean
     << ", mzMin=" << mzMin << ", mzMax=" << mzMax << ", mobAvg=" << mobStat.mean << ", mobMin=" << mobMin
     << ", mobMax=" << mobMax << ", rtAvg=" << rtStat.mean << ", rtMin=" << rtMin << ", rtMax=" << rtMax
     << ", maxI=" << maxI << ", sumI=" << sumI << ", peaks=\n";
  for (auto const& p : peaks)
    os << "\t { indexRt=" << p.indexRt << ", mobility=" << p.mobility << ", mz=" << p.mz << ", I=" << p.intensity
       << "}\n";
  os << "}";
  return os.str();
}

void TimsCluster::recomputeStatistics() {
  mzStat = {};
  mobStat = {};
  rtStat = {};
  resetLimits(Mobility);
  resetLimits(MZ);
  resetLimits(RT);
  for (auto const& p : peaks) updateInsert(p);
}

std::atomic<std::uint64_t>& TimsCluster::getIdCounter() {
  static std::atomic<std::uint64_t> counter{0};
  return counter;
}

logging::Logger& TimsCluster::logger() {
  static logging::Logger instance = logging::Logger::getLogger("qarn.algorithm.clustering.tims.cluster");
  return instance;
}

std::int64_t TimsCluster::nextId() {
  // A current scope takes the place of the process-wide counter. Relaxed order is enough, since
  // fetch_add alone keeps the numbers from one counter distinct and no other data is published
  // through it.
  if (ClusterIdScope::Source* source = ClusterIdScope::current()) return source->fetch_add(1, std::memory_order_relaxed);
  return static_cast<std::int64_t>(getIdCounter().fetch_add(1, std::memory_order_relaxed));
}

TimsCluster::TimsCluster(TimsCluster const& other, std::int64_t newId) : id(newId), peaks(other.peaks) {
  assignNumbers(other);
}

TimsCluster::TimsCluster(TimsCluster const& other, std::int64_t sameId, std::vector<TimsPeak>&& movedPeaks) noexcept
    : id(sameId), peaks(std::move(movedPeaks)) {
  assignNumbers(other);
}

// Leaves out id and peaks, which each caller sets. A new scalar member must be added here, or
// copies and moves lose it.
void TimsCluster::assignNumbers(TimsCluster const& o) noexcept {
  parentId = o.parentId;
  maxI = o.maxI;
  sumI = o.sumI;
  mzObservedMin = o.mzObservedMin;
  mzObservedMax = o.mzObservedMax;
  mobObservedMin = o.mobObservedMin;
  mobObservedMax = o.mobObservedMax;
  mzStat = o.mzStat;
  mobStat = o.mobStat;
  rtStat = o.rtStat;
  mzMin = o.mzMin;
  mzMax = o.mzMax;
  mobMin = o.mobMin;
  mobMax = o.mobMax;
  rtMin = o.rtMin;
  rtMax = o.rtMax;
}

}  // namespace qarn::algorithm::timsclustering
