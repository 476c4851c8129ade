#include <cluster-deisotoping/deisotoping2015/offers_ahead.hpp>

#include <cluster-deisotoping/isotp_cluster_tree.hpp>
#include <cluster-deisotoping/misc/helper.hpp>

#include <oneapi/tbb/parallel_invoke.h>
#include <oneapi/tbb/task_arena.h>

#include <algorithm>
#include <utility>

namespace qarn::algorithm::cluster_deisotoping::deisotoping2015 {

OffersAhead::OffersAhead(std::shared_ptr<InputDataBase const> input, IsotpClusterTreeBase& tree,
                         DeisotopingParameters const& params)
    : m_input(std::move(input)),
      m_tree(tree),
      m_params(params),
      m_lookups(tbb::this_task_arena::max_concurrency(), 1, tbb::task_arena::priority::high) {
  if (!m_tree.answersMany()) throwLogic("in OffersAhead: the tree does not answer lookups for many boxes");
}

OffersAhead::~OffersAhead() {
  if (m_changesRun) m_lookups.execute([&] { m_changer.wait(); });
}

void OffersAhead::join() {
  if (m_changesRun) {
    m_changesRun = false;
    m_lookups.execute([&] { m_changer.wait(); });
  }
  if (m_failure) std::rethrow_exception(std::exchange(m_failure, nullptr));
}

void OffersAhead::begin(std::vector<Seed> seeds) {
  join();
  Block next;
  next.seeds = std::move(seeds);
  next.starts.reserve(next.seeds.size() + 1);
  for (Seed const& seed : next.seeds) {
    next.starts.push_back(next.clusters.size());
    if (seed.candidates == nullptr) continue;
    if (seed.boxes == nullptr || seed.boxes->size() != seed.candidates->size() || seed.retired == nullptr)
      throwLogic("in OffersAhead::begin: a seed's boxes do not match its candidates");
    for (std::size_t c = 0; c < seed.candidates->size(); ++c) {
      next.clusters.push_back((*seed.candidates)[c].get());
      next.boxes.push_back((*seed.boxes)[c]);
    }
  }
  next.starts.push_back(next.clusters.size());
  // The tree holds the changes up to the block before the one decided last. The lookups run in an
  // arena of their own: waiting for them, this thread takes up no other work of the pool (the
  // making of later blocks), which would hold up the offers.
  std::vector<Box3D> localBoxes;
  localBoxes.reserve(m_current.boxes.size() + next.boxes.size());
  localBoxes.insert(localBoxes.end(), m_current.boxes.begin(), m_current.boxes.end());
  localBoxes.insert(localBoxes.end(), next.boxes.begin(), next.boxes.end());
  // The two lookups read only the tree and the boxes: side by side, so that the index of the
  // candidates is packed while the tree is looked up.
  m_lookups.execute([&] {
    tbb::parallel_invoke([&] { next.treeHits = m_tree.clustersIntersectingEach(next.boxes); },
                         [&] { next.earlier = m_tree.earlierIntersecting(localBoxes, m_current.boxes.size()); });
  });
  m_local.clear();
  m_local.insert(m_local.end(), m_current.clusters.begin(), m_current.clusters.end());
  m_local.insert(m_local.end(), next.clusters.begin(), next.clusters.end());
  m_changing = std::exchange(m_current, std::move(next));
  startChanges();
}

void OffersAhead::startChanges() {
  if (m_changing.changes.empty()) return;
  m_changesRun = true;
  m_lookups.execute([&] {
    m_changer.run([this] {
      try {
        makeChanges(m_changing);
      } catch (...) {
        m_failure = std::current_exception();
      }
    });
  });
}

OffersAhead::Place& OffersAhead::placeOf(std::uint64_t id) {
  if (id >= m_places.size()) m_places.resize(std::max<std::size_t>(id + 1, 2 * m_places.size()), Place::Unknown);
  return m_places[id];
}

void OffersAhead::decide(std::size_t s) {
  if (s + 1 >= m_current.starts.size()) throwLogic("in OffersAhead::decide: no such seed");
  for (std::size_t f = m_current.starts[s]; f < m_current.starts[s + 1]; ++f) {
    IsotopeCluster& cluster = *m_current.clusters[f];
    m_losers.clear();
    bool taken = true;
    // Compared as updateIsotopeClusters compares it with each entry meeting its box.
    auto const meets = [&](IsotopeClusterBase& hit) {
      IsotopeCluster& present = dynamic_cast<IsotopeCluster&>(hit);
      bool presentSurvives = false, newSurvives = false;
      compareClusters(*m_input, present, cluster, presentSurvives, newSurvives, m_params);
      if (!presentSurvives) {
        m_losers.push_back(present.m_id);
      } else if (!newSurvives) {
        taken = false;
      }
    };
    // Entries of the tree at the block's begin, unless an offer since took them out.
    for (IsotopeClusterBase* hit : m_current.treeHits[f]) {
      if (placeOf(hit->m_id) == Place::Out) continue;
      meets(*hit);
      if (!taken) break;
    }
    // Candidates since then that an offer took in and none took out.
    if (taken) {
      for (std::uint32_t const position : m_current.earlier[f]) {
        IsotopeCluster* const hit = m_local[position];
        if (placeOf(hit->m_id) != Place::InTree) continue;
        meets(*hit);
        if (!taken) break;
      }
    }
    if (!taken) continue;
    Change change{static_cast<std::uint32_t>(s), static_cast<std::uint32_t>(f - m_current.starts[s]), m_losers, {}};
    change.loserBoxes.reserve(m_losers.size());
    for (std::uint64_t const id : m_losers) {
      placeOf(id) = Place::Out;
      change.loserBoxes.push_back(m_boxes[id]);
    }
    placeOf(cluster.m_id) = Place::InTree;
    if (cluster.m_id >= m_boxes.size()) m_boxes.resize(m_places.size());
    m_boxes[cluster.m_id] = m_current.boxes[f];
    m_current.changes.push_back(std::move(change));
  }
}

void OffersAhead::makeChanges(Block& block) {
  for (Change const& change : block.changes) {
    Seed const& seed = block.seeds[change.seed];
    std::shared_ptr<IsotopeCluster> const& cluster = (*seed.candidates)[change.candidate];
    Box3D const& box = (*seed.boxes)[change.candidate];
    if (change.losers.size() == 1) {
      seed.retired->push_back(m_tree.removeInserted(change.losers.front(), change.loserBoxes.front()));
    } else if (!change.losers.empty()) {
      // The losers leave in the order in which the tree lists them now, as in the one-by-one offer.
      std::size_t removed = 0;
      for (IsotpClusterTreeValue const& hit : m_tree.getIntersecting(box)) {
        if (std::find(change.losers.begin(), change.losers.end(), hit.m_cluster->m_id) == change.losers.end()) continue;
        m_tree.remove(hit);
        seed.retired->push_back(hit.m_cluster);
        ++removed;
      }
      if (removed != change.losers.size()) throwLogic("in OffersAhead: a loser is not in the tree");
    }
    m_tree.insert(cluster, box);
  }
  block.changes.clear();
}

void OffersAhead::finish() {
  join();
  m_changing = std::exchange(m_current, Block());
  m_local.clear();
  makeChanges(m_changing);
  m_changing = Block();
}

}  // namespace qarn::algorithm::cluster_deisotoping::deisotoping2015
