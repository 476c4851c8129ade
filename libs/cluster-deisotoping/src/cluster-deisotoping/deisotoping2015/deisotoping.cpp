#include <cluster-deisotoping/deisotoping2015/deisotoping.hpp>
#include <cluster-deisotoping/deisotoping2015/deisotoping_search.hpp>

#include <cluster-deisotoping/deisotoping2015/cluster_conflicts.hpp>
#include <cluster-deisotoping/deisotoping2015/component_grid.hpp>
#include <cluster-deisotoping/deisotoping2015/interleaved_peeling.hpp>
#include <cluster-deisotoping/deisotoping2015/isotope_cluster.hpp>
#include <cluster-deisotoping/deisotoping2015/match_patterns.hpp>
#include <cluster-deisotoping/deisotoping2015/offers_ahead.hpp>
#include <cluster-deisotoping/input/input_data_base.hpp>
#include <cluster-deisotoping/isotp_cluster_tree.hpp>
#include <cluster-deisotoping/misc/helper.hpp>
#include <cluster-deisotoping/misc/scratch_lease.hpp>
#include <cluster-deisotoping/mz_predictor.hpp>
#include <cluster-deisotoping/parameters/deisotoping_parameters.hpp>
#include <cluster-deisotoping/pattern_factory.hpp>
#include <cluster-deisotoping/pattern_source.hpp>
#include <cluster-deisotoping/plotting/plot_entries.hpp>

#include <mavo/nodes/i_algorithm_callback.hpp>
#include <qarn/diag/throw.hpp>
#include <qarn/logging/logger.hpp>
#include <qarn/logging/logger_stream.hpp>

#include <oneapi/tbb/enumerable_thread_specific.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/parallel_pipeline.h>
#include <oneapi/tbb/task_arena.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <exception>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace qarn::algorithm::cluster_deisotoping::deisotoping2015 {
namespace {

using qarn::logging::Level;
using qarn::logging::LoggerStream;

constexpr std::size_t kProgressStep = 10000;
/// Seeds whose candidates are made at once on the pool before they are offered to the tree.
constexpr std::size_t kSeedBlock = 2048;
/// Blocks of seeds in the pipeline at once (being made, waiting for their offer, offered).
constexpr std::size_t kBlocksInFlight = 4;

using detail::Search;

}  // namespace

void deisotoping(std::shared_ptr<InputDataBase const> const& input, IsotpClusterTreeBase& tree,
                 DeisotopingParameters const& parameters, qarn::mavo::IAlgorithmCallback const* callback,
                 qarn::logging::Logger& logger) {
  if (!input) throwLogic("in deisotoping: input data not set");
  Search search{input, tree, std::make_shared<DeisotopingParameters const>(parameters), nullptr};
  DeisotopingParameters const& p = *search.params;
  search.source = PatternFactory::get(p);
  search.reference = input->getQuantileIntensity(0.5f);
  if (!p.useIsotopePatternCoverage && logger.isEnabled(Level::INFO)) {
    float const threshold = p.detectionThreshold > 0.0f ? p.detectionThreshold : search.reference * p.scaleToDetectThresh;
    LoggerStream(logger, Level::INFO) << "detection threshold: " << threshold;
  }
  if (p.scaleToCorThresh > 0.0f && logger.isEnabled(Level::INFO)) {
    LoggerStream(logger, Level::INFO) << "correlation threshold: " << search.reference * p.scaleToCorThresh;
  }

  // Seeds are taken in intensity order; what a seed adds to the tree depends on the seeds before
  // it, but its candidates depend only on the input. With more than one thread, the candidates of
  // a block of seeds are made at once on the pool (each thread with its own pattern source, every
  // cluster numbered from 0 within its seed), and then, in seed order, renumbered as the one-by-
  // one search numbers them and offered to the tree. Traced seeds are searched one by one, as
  // their trace text follows the numbers. The clusters' lazily computed traces are computed
  // first, so that the input is only read meanwhile.
  std::size_t const size = input->size();
  // The progress line and report of seed k, and the check of the seed order.
  auto announceSeed = [&](std::size_t k) {
    if (k % kProgressStep == 0) {
      if (logger.isEnabled(Level::INFO)) {
        LoggerStream(logger, Level::INFO) << "Progress: " << static_cast<double>(k) / static_cast<double>(size) * 100.0
                                          << "% (" << k + 1 << "/" << size << ")";
      }
      if (callback != nullptr) {
        callback->reportProgress(0.65 + 0.35 * static_cast<double>(k) / static_cast<double>(size));
      }
    }
    if (k >= input->intensityOrder.size()) throwLogic("in deisotoping: seed order shorter than the input");
  };
  if (tbb::this_task_arena::max_concurrency() <= 1) {
    // One thread: the seeds one by one, without the work of making candidates ahead.
    for (std::size_t k = 0; k < size; ++k) {
      if (callback != nullptr && callback->cancellationRequested()) return;
      announceSeed(k);
      std::ostringstream trace;
      search.seed(input->intensityOrder[k], trace, logger);
    }
    if (logger.isEnabled(Level::INFO)) {
      LoggerStream(logger, Level::INFO) << "Progress: 100% (" << input->size() << "/" << input->size() << ")";
    }
    return;
  }
  tbb::parallel_for(std::size_t{0}, input->clusters.size(), [&](std::size_t i) {
    if (input->clusters[i] != nullptr) input->clusters[i]->prepareConcurrentQueries();
  });
  // Each candidate's tree box is made with it, so that the offer in seed order only looks up,
  // compares and changes the tree. The clusters that the offer takes out of the tree are kept
  // with the seed and freed with its block, on the pool, once the block is offered.
  struct Prepared {
    IsotopeClusterList candidates;
    std::vector<Box3D> boxes;
    RetiredClusters retired;
    std::uint64_t created = 0;
    std::exception_ptr failure;
  };
  auto traced = [&](std::uint64_t n) {
    return n < input->clusters.size() && input->clusters[n] != nullptr && isTracedSeed(*input->clusters[n], p);
  };
  tbb::enumerable_thread_specific<std::shared_ptr<PatternSource>> sources([&] { return search.source->clone(); });
  // Every match holds the parameters by shared pointer: one count shared by all threads would be
  // written by every thread for every match made and dropped. Each thread's copy has its own.
  tbb::enumerable_thread_specific<std::shared_ptr<DeisotopingParameters const>> threadParams(
      [&] { return std::make_shared<DeisotopingParameters const>(p); });
  auto prepare = [&](std::size_t block, std::vector<Prepared>& into) {
    std::size_t const end = std::min(size, block + kSeedBlock);
    into.assign(end - block, Prepared());
    tbb::parallel_for(block, end, [&](std::size_t k) {
      if (k >= input->intensityOrder.size() || traced(input->intensityOrder[k])) return;
      Prepared& mine = into[k - block];
      try {
        Search local{input, tree, threadParams.local(), sources.local(), search.reference, 0};
        std::ostringstream unused;  // an untraced seed writes nothing
        local.candidatesOf(input->intensityOrder[k], mine.candidates, unused);
        mine.boxes.reserve(mine.candidates.size());
        for (std::shared_ptr<IsotopeCluster> const& c : mine.candidates) mine.boxes.push_back(treeBoxOf(*input, *c));
        mine.created = local.created;
      } catch (...) {
        mine.failure = std::current_exception();
      }
    });
  };

  // Blocks of seeds go through a pipeline: made on the pool, several at once, then offered to the
  // tree one after the other in seed order, then freed on the pool. Making the next blocks goes on
  // while a block's last seeds are made and while blocks are offered.
  struct Block {
    std::size_t begin = 0;
    std::vector<Prepared> seeds;
  };
  std::size_t nextBlock = 0;
  std::atomic<bool> cancelled{false};
  auto offer = [&](Block& b) {
    for (std::size_t k = b.begin; k < b.begin + b.seeds.size(); ++k) {
      if (callback != nullptr && callback->cancellationRequested()) {
        cancelled = true;
        return;
      }
      announceSeed(k);
      std::uint64_t const n = input->intensityOrder[k];
      std::ostringstream trace;
      if (traced(n)) {
        search.seed(n, trace, logger);
        continue;
      }
      Prepared& mine = b.seeds[k - b.begin];
      if (mine.failure) std::rethrow_exception(mine.failure);
      for (std::shared_ptr<IsotopeCluster> const& c : mine.candidates) c->m_id += search.created;
      search.created += mine.created;
      for (std::size_t c = 0; c < mine.candidates.size(); ++c) {
        // A small molecule's reading whose main peak a written compound explains is no compound.
        if (p.substanceClass == SubstanceClass::SmallMolecules && partOfTreeCompound(*input, tree, *mine.candidates[c], p)) {
          continue;
        }
        updateIsotopeClusters(input, tree, mine.candidates[c], mine.boxes[c], p, trace, &mine.retired);
      }
      printIfNotEmpty(trace, logger);
    }
  };
  using BlockPtr = std::shared_ptr<Block>;
  // Without a trace, the offers of a block are decided ahead of the tree's changes, which are made
  // beside them (OffersAhead): the tree ends up the same. A block stays until its changes are
  // made, two blocks later; `held` goes after `ahead`, which waits for the changes in flight.
  std::deque<BlockPtr> held;
  std::optional<OffersAhead> ahead;
  // Small molecules are offered one by one: whether a reading is offered at all depends on the
  // compounds in the tree at that moment (partOfTreeCompound).
  if (!p.debugTraceRequested && p.substanceClass != SubstanceClass::SmallMolecules && tree.answersMany() &&
      tree.getAll().empty()) {
    ahead.emplace(input, tree, p);
  }
  auto offerAhead = [&](Block& b) {
    std::vector<OffersAhead::Seed> seeds(b.seeds.size());
    for (std::size_t s = 0; s < b.seeds.size(); ++s) {
      Prepared& mine = b.seeds[s];
      if (!mine.failure) seeds[s] = OffersAhead::Seed{&mine.candidates, &mine.boxes, &mine.retired};
    }
    ahead->begin(std::move(seeds));
    for (std::size_t k = b.begin; k < b.begin + b.seeds.size(); ++k) {
      if (callback != nullptr && callback->cancellationRequested()) {
        cancelled = true;
        return;
      }
      announceSeed(k);
      Prepared& mine = b.seeds[k - b.begin];
      if (mine.failure) std::rethrow_exception(mine.failure);
      for (std::shared_ptr<IsotopeCluster> const& c : mine.candidates) c->m_id += search.created;
      search.created += mine.created;
      ahead->decide(k - b.begin);
    }
  };
  tbb::parallel_pipeline(
      kBlocksInFlight,
      tbb::make_filter<void, BlockPtr>(tbb::filter_mode::serial_in_order,
                                       [&](tbb::flow_control& control) -> BlockPtr {
                                         if (nextBlock >= size || cancelled) {
                                           control.stop();
                                           return nullptr;
                                         }
                                         auto b = std::make_shared<Block>();
                                         b->begin = nextBlock;
                                         nextBlock += kSeedBlock;
                                         return b;
                                       }) &
          tbb::make_filter<BlockPtr, BlockPtr>(tbb::filter_mode::parallel,
                                               [&](BlockPtr b) {
                                                 prepare(b->begin, b->seeds);
                                                 return b;
                                               }) &
          tbb::make_filter<BlockPtr, BlockPtr>(tbb::filter_mode::serial_in_order,
                                               [&](BlockPtr b) -> BlockPtr {
                                                 if (cancelled) return b;
                                                 if (!ahead) {
                                                   offer(*b);
                                                   return b;
                                                 }
                                                 held.push_back(b);
                                                 offerAhead(*b);
                                                 if (held.size() <= 2) return nullptr;
                                                 BlockPtr done = std::move(held.front());
                                                 held.pop_front();
                                                 return done;
                                               }) &
          tbb::make_filter<BlockPtr, void>(tbb::filter_mode::parallel, [](BlockPtr b) { b.reset(); }));
  // The tree as the offers decided so far leave it, also when cancelled.
  if (ahead) ahead->finish();
  if (cancelled) return;
  if (logger.isEnabled(Level::INFO)) {
    LoggerStream(logger, Level::INFO) << "Progress: 100% (" << input->size() << "/" << input->size() << ")";
  }
}

}  // namespace qarn::algorithm::cluster_deisotoping::deisotoping2015
