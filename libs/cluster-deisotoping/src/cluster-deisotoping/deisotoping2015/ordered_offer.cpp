#include <cluster-deisotoping/deisotoping2015/ordered_offer.hpp>

#include <cluster-deisotoping/isotp_cluster_tree.hpp>
#include <cluster-deisotoping/misc/helper.hpp>

#include <oneapi/tbb/task_arena.h>

#include <algorithm>
#include <limits>
#include <utility>

namespace qarn::algorithm::cluster_deisotoping::deisotoping2015 {
namespace {

/// m/z width and count of the index's buckets: a bucket holds about the span of one isotope step
/// of a singly charged ion, a box a few buckets.
constexpr double kBucketWidth = 1.0;
constexpr std::size_t kBuckets = std::size_t{1} << 14;

IsotpClusterTreeValue valueOf(std::shared_ptr<IsotopeCluster> const& cluster, Box3D const& box) {
  IsotpClusterTreeValue value;
  value.m_bbox2d = box.box2d();
  if (box.mobility) value.m_bbox3d = box.box3d();
  value.m_cluster = cluster;
  return value;
}

}  // namespace

OrderedOffer::OrderedOffer(std::shared_ptr<InputDataBase const> input, IsotpClusterTreeBase& tree, bool mobility,
                           DeisotopingParameters const& params)
    : m_input(std::move(input)), m_tree(tree), m_mobility(mobility), m_params(params), m_index(kBucketWidth, kBuckets) {
  m_treeThread = std::thread([this] { treeLoop(); });
}

OrderedOffer::~OrderedOffer() {
  m_comparing.wait();
  {
    std::unique_lock lock(m_treeMutex);
    // Left by a failure: the decisions made so far in the block still reach the tree.
    if (!m_logs[m_handed % kLogs].steps.empty()) {
      ++m_handed;
      m_treeWake.notify_all();
    }
    m_treeWake.wait(lock, [this] { return m_applied == m_handed; });
    m_treeStop = true;
  }
  m_treeWake.notify_all();
  m_treeThread.join();
}

void OrderedOffer::treeLoop() {
  std::unique_lock lock(m_treeMutex);
  for (;;) {
    m_treeWake.wait(lock, [this] { return m_applied < m_handed || m_treeStop; });
    if (m_applied == m_handed) return;
    Log& log = m_logs[m_applied % kLogs];
    bool const failed = m_treeFailure != nullptr;
    lock.unlock();
    std::exception_ptr failure;
    try {
      if (!failed) applyToTree(log);
    } catch (...) {
      failure = std::current_exception();
    }
    // The clusters that left the tree are freed here, off the thread that decides.
    log.steps.clear();
    log.removals.clear();
    lock.lock();
    if (failure) m_treeFailure = failure;
    ++m_applied;
    m_treeWake.notify_all();
  }
}

OfferBox OrderedOffer::searchBoxOf(Box3D const& box) const {
  // As the tree compares: single-precision bounds widened to double; the mobility axis whole in
  // the LC-MS tree, and for a box without mobility.
  OfferBox search;
  search.lower = {static_cast<double>(box.rt.lower), box.mz.lower, std::numeric_limits<double>::lowest()};
  search.upper = {static_cast<double>(box.rt.upper), box.mz.upper, std::numeric_limits<double>::max()};
  if (m_mobility && box.mobility) {
    search.lower[2] = static_cast<double>(box.mobility->lower);
    search.upper[2] = static_cast<double>(box.mobility->upper);
  }
  return search;
}

std::uint32_t OrderedOffer::newSlot() {
  if (!m_freeSlots.empty()) {
    std::uint32_t const slot = m_freeSlots.back();
    m_freeSlots.pop_back();
    return slot;
  }
  if (m_slots.size() >= std::numeric_limits<std::uint32_t>::max()) throwLogic("in OrderedOffer: too many clusters");
  m_slots.emplace_back();
  return static_cast<std::uint32_t>(m_slots.size() - 1);
}

void OrderedOffer::add(std::shared_ptr<IsotopeCluster> cluster, Box3D const& box, std::uint64_t idShift) {
  if (!cluster) throwLogic("in OrderedOffer::add: cluster not set");
  std::uint32_t const slot = newSlot();
  Slot& s = m_slots[slot];
  s.cluster = std::move(cluster);
  s.box = box;
  s.searchBox = searchBoxOf(box);
  s.state = State::Pending;
  s.block = m_blockNumber;
  s.order = static_cast<std::uint32_t>(m_block.size());
  s.idShift = idShift;
  m_block.push_back(slot);
  m_index.add(slot, s.searchBox);
}

void OrderedOffer::compareOne(std::size_t order, std::vector<std::uint32_t>& found) {
  // Only what stays put while the block is decided is read here: the index, the clusters and
  // where each slot was added (not whether it is in).
  std::uint32_t const own = m_block[order];
  Slot const& mine = m_slots[own];
  mine.cluster->m_id += mine.idShift;
  std::vector<Rival>& rivals = m_rivals[order];
  rivals.clear();
  m_index.query(mine.searchBox, found);
  for (std::uint32_t const slot : found) {
    Slot const& other = m_slots[slot];
    if (slot == own || (other.block == m_blockNumber && other.order >= order)) continue;
    Rival rival{slot, false, false};
    compareClusters(*m_input, *other.cluster, *mine.cluster, rival.presentSurvives, rival.newSurvives, m_params);
    rivals.push_back(rival);
  }
}

bool OrderedOffer::compareSome(bool front) {
  constexpr std::uint64_t kClaim = 8;
  // The unclaimed candidates are [low, high): the deciding thread claims from the front, in its
  // own order, the pool from the back, so that the deciding thread waits for the pool only where
  // the two meet.
  std::uint64_t range = m_unclaimed.load(std::memory_order_relaxed);
  std::uint64_t first = 0;
  std::uint64_t end = 0;
  for (;;) {
    std::uint64_t const low = range & 0xffffffffu;
    std::uint64_t const high = range >> 32;
    if (low >= high) return false;
    if (front) {
      first = low;
      end = std::min(high, low + kClaim);
    } else {
      end = high;
      first = high - std::min(high - low, kClaim);
    }
    std::uint64_t const rest = front ? (high << 32) | end : (first << 32) | low;
    if (m_unclaimed.compare_exchange_weak(range, rest, std::memory_order_relaxed)) break;
  }
  std::vector<std::uint32_t>& found = m_found.local();
  for (auto order = static_cast<std::size_t>(first); order < end; ++order) {
    try {
      compareOne(order, found);
    } catch (...) {
      m_failures[order] = std::current_exception();
    }
    m_compared[order].store(true, std::memory_order_release);
  }
  return true;
}

void OrderedOffer::compare() {
  std::size_t const count = m_block.size();
  if (m_rivals.size() < count) m_rivals.resize(count);
  m_failures.assign(count, nullptr);
  if (m_comparedCapacity < count) {
    m_compared = std::make_unique<std::atomic<bool>[]>(count);
    m_comparedCapacity = count;
  }
  for (std::size_t i = 0; i < count; ++i) m_compared[i].store(false, std::memory_order_relaxed);
  m_unclaimed.store(static_cast<std::uint64_t>(count) << 32, std::memory_order_relaxed);
  // Workers claim a few candidates at a time from the back; the deciding thread takes its share
  // from the front as it decides.
  int const helpers = std::max(1, tbb::this_task_arena::max_concurrency() - 1);
  for (int h = 0; h < helpers; ++h) {
    m_comparing.run([this] {
      while (compareSome(false)) {
      }
    });
  }
}

void OrderedOffer::decideNext() {
  if (m_next >= m_block.size()) throwLogic("in OrderedOffer::decideNext: no candidate left in the block");
  std::size_t const order = m_next++;
  while (!m_compared[order].load(std::memory_order_acquire)) {
    if (!compareSome(true)) std::this_thread::yield();
  }
  std::uint32_t const own = m_block[order];
  std::vector<Rival>& rivals = m_rivals[order];
  if (m_failures[order]) {
    // Once more against the rivals that are still in, so that a failure is raised only where the
    // one-by-one offer meets it.
    rivals.clear();
    std::vector<std::uint32_t>& found = m_found.local();
    m_index.query(m_slots[own].searchBox, found);
    for (std::uint32_t const slot : found) {
      if (slot == own || m_slots[slot].state != State::In) continue;
      Rival rival{slot, false, false};
      compareClusters(*m_input, *m_slots[slot].cluster, *m_slots[own].cluster, rival.presentSurvives,
                      rival.newSurvives, m_params);
      rivals.push_back(rival);
    }
  }
  // The slots' clusters stay until `finish`: the pool may still be reading them.
  auto const in = [&](Rival const& r) { return m_slots[r.slot].state == State::In; };
  Slot& mine = m_slots[own];
  if (std::any_of(rivals.begin(), rivals.end(),
                  [&](Rival const& r) { return in(r) && r.presentSurvives && !r.newSurvives; })) {
    mine.state = State::Out;
    m_left.push_back(own);
    return;
  }
  if (m_mobility && !mine.box.mobility) (void)mine.box.box3d();  // the tree's refusal of such a box
  Log& log = m_logs[m_handed % kLogs];
  for (Rival const& r : rivals) {
    if (!in(r) || r.presentSurvives) continue;
    Slot& loser = m_slots[r.slot];
    loser.state = State::Out;
    m_left.push_back(r.slot);
    log.removals.push_back(TreeEntry{loser.cluster, loser.box});
  }
  mine.state = State::In;
  log.steps.push_back(Step{TreeEntry{mine.cluster, mine.box}, log.removals.size()});
}

void OrderedOffer::finish() {
  m_comparing.wait();
  for (; m_next < m_block.size(); ++m_next) {
    m_slots[m_block[m_next]].state = State::Out;
    m_left.push_back(m_block[m_next]);
  }
  m_leaving.clear();
  for (std::uint32_t const slot : m_left) {
    Slot& s = m_slots[slot];
    m_leaving.emplace_back(slot, s.searchBox);
    s.cluster.reset();
    s.state = State::Free;
    m_freeSlots.push_back(slot);
  }
  m_index.remove(m_leaving);
  m_left.clear();
  m_block.clear();
  m_next = 0;
  ++m_blockNumber;
  // The tree takes the blocks one after another; the next block's log must be free.
  {
    std::unique_lock lock(m_treeMutex);
    ++m_handed;
    m_treeWake.notify_all();
    m_treeWake.wait(lock, [this] { return m_handed - m_applied < kLogs; });
  }
}

void OrderedOffer::wait() {
  std::unique_lock lock(m_treeMutex);
  m_treeWake.wait(lock, [this] { return m_applied == m_handed; });
  if (m_treeFailure) std::rethrow_exception(m_treeFailure);
}

void OrderedOffer::applyToTree(Log& log) {
  std::size_t removal = 0;
  for (Step const& step : log.steps) {
    std::size_t const count = step.removalsEnd - removal;
    if (count == 1) {
      m_tree.remove(valueOf(log.removals[removal].cluster, log.removals[removal].box));
    } else if (count > 1) {
      // In the order in which the tree's query meets them, as the one-by-one offer takes them out.
      auto const first = log.removals.begin() + static_cast<std::ptrdiff_t>(removal);
      auto const last = log.removals.begin() + static_cast<std::ptrdiff_t>(step.removalsEnd);
      std::size_t taken = 0;
      for (IsotpClusterTreeValue const& hit : m_tree.getIntersecting(step.entering.box)) {
        auto const displaced = [&](TreeEntry const& e) { return e.cluster.get() == hit.m_cluster.get(); };
        if (std::none_of(first, last, displaced)) continue;
        m_tree.remove(hit);
        ++taken;
      }
      if (taken != count) throwLogic("in OrderedOffer: a displaced cluster is not in the tree");
    }
    removal = step.removalsEnd;
    m_tree.insert(step.entering.cluster, step.entering.box);
  }
}

}  // namespace qarn::algorithm::cluster_deisotoping::deisotoping2015
