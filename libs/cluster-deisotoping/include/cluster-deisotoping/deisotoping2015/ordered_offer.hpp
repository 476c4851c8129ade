#pragma once

#include <cluster-deisotoping/deisotoping2015/cluster_conflicts.hpp>
#include <cluster-deisotoping/deisotoping2015/offer_index.hpp>
#include <cluster-deisotoping/geometry.hpp>

#include <oneapi/tbb/enumerable_thread_specific.h>
#include <oneapi/tbb/task_group.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace qarn::algorithm::cluster_deisotoping {
class InputDataBase;
class IsotpClusterTreeBase;
struct DeisotopingParameters;
}  // namespace qarn::algorithm::cluster_deisotoping

namespace qarn::algorithm::cluster_deisotoping::deisotoping2015 {

/// The offer of a run's candidates to an isotope-cluster tree in seed order, a block of candidates
/// at a time, with the outcome of offering each one to the tree one by one (updateIsotopeClusters
/// without trace), while the comparisons run on the task pool.
///
/// Whether a candidate enters and which clusters it displaces depends only on the clusters whose
/// boxes meet its box when its turn comes (not on the order in which they are met). Those are the
/// accepted clusters of earlier blocks that meet it and the earlier candidates of its own block
/// that meet it, less what was taken out since. So every candidate of a block is compared with all
/// of those on the pool, against a flat index of the accepted clusters and the block's candidates,
/// while the candidates are decided in order from the comparisons as they come (the deciding
/// thread making the comparisons itself where the pool is behind), each one only looking at which
/// of its rivals are still in. The tree itself receives the same removals and insertions in the
/// same order as the one-by-one offer (so that its layout, and the order of its queries, stay the
/// same), on a thread of its own (outside the pool), a few blocks behind the decisions.
///
/// The tree must be empty at the start and only changed through this object until `wait`
/// returns; it must be a tree of the kind given (`mobility`: the ion-mobility tree, whose entries
/// need a mobility interval).
class OrderedOffer {
public:
  OrderedOffer(std::shared_ptr<InputDataBase const> input, IsotpClusterTreeBase& tree, bool mobility,
               DeisotopingParameters const& params);
  /// Waits for the comparisons, hands the tree what the current block decided so far (left by a
  /// failure) and waits for every change handed over; a failure there is dropped.
  ~OrderedOffer();
  OrderedOffer(OrderedOffer const&) = delete;
  OrderedOffer& operator=(OrderedOffer const&) = delete;

  /// Appends a candidate of the current block, with its tree box (treeBoxOf), in offer order.
  /// Its member lists must be filled (treeBoxOf does), so that the comparisons only read it.
  /// `idShift` is added to its id before it is compared (the candidates of a seed are numbered
  /// from 0 where they are made).
  void add(std::shared_ptr<IsotopeCluster> cluster, Box3D const& box, std::uint64_t idShift = 0);
  /// Starts renumbering the candidates added since the last `finish` and comparing each one with
  /// the clusters it may meet, on the pool; no candidate may be added until `finish`.
  void compare();
  /// Decides the next candidate of the block (in the order they were added) against its rivals
  /// that are still in, once it is compared: it enters, displacing the losers, or is dropped. A
  /// comparison that failed on the pool is made again here and raises its failure. An
  /// ion-mobility candidate without mobility that enters is the tree's logic error "in
  /// Box3D::box3d(): mobility not set".
  void decideNext();
  /// Ends the block: the decided candidates' changes go to the tree (after the earlier blocks'),
  /// and the index forgets what left. Undecided candidates of the block are dropped.
  void finish();
  /// Waits for every change handed to the tree; rethrows the first failure there.
  void wait();

private:
  enum class State : std::uint8_t { Free, Pending, In, Out };
  struct Slot {
    std::shared_ptr<IsotopeCluster> cluster;
    Box3D box;
    OfferBox searchBox;
    State state = State::Free;
    /// The block it was added in, and its position there.
    std::uint64_t block = 0;
    std::uint32_t order = 0;
    /// Added to the candidate's id when it is compared.
    std::uint64_t idShift = 0;
  };
  /// A rival met by a candidate: the outcome of their comparison.
  struct Rival {
    std::uint32_t slot;
    bool presentSurvives;
    bool newSurvives;
  };
  /// One cluster taken out of the tree, or entering it.
  struct TreeEntry {
    std::shared_ptr<IsotopeCluster> cluster;
    Box3D box;
  };
  /// An entering cluster and the range of the log's removals that come before it.
  struct Step {
    TreeEntry entering;
    std::size_t removalsEnd;
  };
  struct Log {
    std::vector<Step> steps;
    std::vector<TreeEntry> removals;
  };
  /// Blocks whose tree changes may wait for the tree thread at once (the one being decided
  /// included).
  static constexpr std::size_t kLogs = 4;

  OfferBox searchBoxOf(Box3D const& box) const;
  std::uint32_t newSlot();
  /// Renumbers the candidate at `order` in its block and finds its rivals: the slots in the index
  /// that meet it other than itself and the later candidates of its block, each compared with it.
  void compareOne(std::size_t order, std::vector<std::uint32_t>& found);
  /// Compares a few unclaimed candidates of the block, the first ones (`front`) or the last ones;
  /// false when none is left.
  bool compareSome(bool front);
  void applyToTree(Log& log);
  /// The tree thread: applies each handed log in turn and clears it.
  void treeLoop();

  std::shared_ptr<InputDataBase const> m_input;
  IsotpClusterTreeBase& m_tree;
  bool m_mobility;
  DeisotopingParameters const& m_params;
  OfferIndex m_index;
  std::vector<Slot> m_slots;
  std::vector<std::uint32_t> m_freeSlots;
  /// The current block: its number, its slots in order, their rivals and failures, which are
  /// compared, those not yet claimed for comparing and the next one to decide.
  std::uint64_t m_blockNumber = 1;
  std::vector<std::uint32_t> m_block;
  std::vector<std::vector<Rival>> m_rivals;
  std::vector<std::exception_ptr> m_failures;
  std::unique_ptr<std::atomic<bool>[]> m_compared;
  std::size_t m_comparedCapacity = 0;
  /// The unclaimed candidates [low, high) as high << 32 | low.
  std::atomic<std::uint64_t> m_unclaimed{0};
  std::size_t m_next = 0;
  tbb::task_group m_comparing;
  /// Slots that left during the block, and with their boxes as the index takes them out.
  std::vector<std::uint32_t> m_left;
  std::vector<std::pair<std::uint32_t, OfferBox>> m_leaving;
  tbb::enumerable_thread_specific<std::vector<std::uint32_t>> m_found;
  /// The tree changes of the last blocks: log (m_handed % kLogs) is written by the decisions;
  /// the logs m_applied ... m_handed - 1 (modulo kLogs) wait for the tree thread.
  Log m_logs[kLogs];
  std::size_t m_handed = 0;
  std::size_t m_applied = 0;
  std::mutex m_treeMutex;
  std::condition_variable m_treeWake;
  bool m_treeStop = false;
  std::exception_ptr m_treeFailure;
  std::thread m_treeThread;
};

}  // namespace qarn::algorithm::cluster_deisotoping::deisotoping2015
