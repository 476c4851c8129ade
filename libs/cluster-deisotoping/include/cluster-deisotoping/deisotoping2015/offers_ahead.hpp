#pragma once

#include <cluster-deisotoping/deisotoping2015/cluster_conflicts.hpp>
#include <cluster-deisotoping/geometry.hpp>

#include <oneapi/tbb/task_arena.h>
#include <oneapi/tbb/task_group.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

namespace qarn::algorithm::cluster_deisotoping {
class IsotpClusterTreeBase;
struct DeisotopingParameters;
}  // namespace qarn::algorithm::cluster_deisotoping

namespace qarn::algorithm::cluster_deisotoping::deisotoping2015 {

/// The offers of the seeds' candidates to the tree (updateIsotopeClusters with the tree box given,
/// no trace), block of seeds after block, decided ahead of the tree's changes, which are made
/// beside the decisions, in the same order, so that the tree ends up exactly as the one-by-one
/// offers leave it.
///
/// Whether an offer is taken, and which entries it removes, follows from the entries that meet its
/// box alone, not from the order in which the tree lists them. So the tree is looked up once for
/// every candidate of a block, on the task pool, while it holds the changes up to the block two
/// before; the entries since then are the accepted candidates of the block before and of this
/// block, found among their boxes with the tree's geometry; a note of which clusters are in the
/// tree at the moment of each offer does the rest. Meanwhile a task makes the changes of the
/// block before: it removes an offer's losers (in the order in which the tree lists
/// them then, looked up again for an offer that removes more than one), and inserts the offer.
///
/// For a tree that starts empty and answers lookups for many boxes (answersMany). The seeds of a
/// block (their candidates, boxes and retired lists) must stay until the changes of their block
/// are made, that is until begin has been called twice more, or finish or the destructor ran.
class OffersAhead {
public:
  /// One seed's candidates in offer order, their tree boxes (treeBoxOf), and the list to which the
  /// clusters that the tree gives up for them go. Without candidates (null) the seed offers none.
  struct Seed {
    IsotopeClusterList const* candidates = nullptr;
    std::vector<Box3D> const* boxes = nullptr;
    RetiredClusters* retired = nullptr;
  };

  OffersAhead(std::shared_ptr<InputDataBase const> input, IsotpClusterTreeBase& tree,
              DeisotopingParameters const& params);
  OffersAhead(OffersAhead const&) = delete;
  OffersAhead& operator=(OffersAhead const&) = delete;
  /// Waits for the changes being made; a failure of theirs is dropped.
  ~OffersAhead();

  /// Starts the next block, its seeds in offer order: waits for the changes of the block two before
  /// (rethrowing their failure), looks the tree up for the block's candidates and starts the
  /// changes of the block before.
  void begin(std::vector<Seed> seeds);
  /// Decides the offers of the block's seed `s`; the seeds in order, each once, once the
  /// identifiers of their candidates are final.
  void decide(std::size_t s);
  /// Makes the changes that are left (rethrowing a failure); the tree is then complete.
  void finish();

private:
  /// An offer taken: its seed and candidate in the block, and the identifiers and tree boxes of its
  /// losers.
  struct Change {
    std::uint32_t seed = 0;
    std::uint32_t candidate = 0;
    std::vector<std::uint64_t> losers;
    std::vector<Box3D> loserBoxes;
  };
  struct Block {
    std::vector<Seed> seeds;
    /// The position of each seed's first candidate among the block's; one more at the end.
    std::vector<std::size_t> starts;
    std::vector<IsotopeCluster*> clusters;
    std::vector<Box3D> boxes;
    /// Per candidate: the clusters of the tree entries meeting its box at the block's begin.
    std::vector<std::vector<IsotopeClusterBase*>> treeHits;
    /// Per candidate: the positions among the candidates of the block before and this one (in that
    /// order) of those before it whose boxes meet its box.
    std::vector<std::vector<std::uint32_t>> earlier;
    std::vector<Change> changes;
  };
  /// Where a cluster stands, by identifier.
  enum class Place : std::uint8_t { Unknown, InTree, Out };

  void join();
  void startChanges();
  void makeChanges(Block& block);
  Place& placeOf(std::uint64_t id);

  std::shared_ptr<InputDataBase const> m_input;
  IsotpClusterTreeBase& m_tree;
  DeisotopingParameters const& m_params;
  /// The block being decided, and the one decided before it, whose changes are being made.
  Block m_current;
  Block m_changing;
  /// The candidates of m_changing, then those of m_current.
  std::vector<IsotopeCluster*> m_local;
  std::vector<Place> m_places;
  /// The tree boxes of the clusters taken in, by identifier.
  std::vector<Box3D> m_boxes;
  std::vector<std::uint64_t> m_losers;
  /// The lookups of a block and the changes run here: the pool's threads come to this arena
  /// before the work of the one that makes later blocks, since the offers wait for them.
  tbb::task_arena m_lookups;
  tbb::task_group m_changer;
  bool m_changesRun = false;
  std::exception_ptr m_failure;
};

}  // namespace qarn::algorithm::cluster_deisotoping::deisotoping2015
