/*
 * Takes the input clusters one by one as seeds, in the order of `intensityOrder`, and looks for
 * isotope patterns around each. For every charge in the range, candidates are gathered per isotope
 * position, patterns are fitted to them, and the accepted fits become isotope clusters. The
 * clusters of all charges of a seed are then offered to the tree together. For small molecules the
 * tree also acts back on the search: what earlier seeds left there can rule out a later seed or
 * its readings, so the seed order affects the result.
 */
#include <cluster-deisotoping/deisotoping2020/deisotoping.hpp>

#include <cluster-deisotoping/deisotoping2015/deisotoping.hpp>
#include <cluster-deisotoping/deisotoping2020/isotope_candidates.hpp>
#include <cluster-deisotoping/deisotoping2020/isotope_cluster.hpp>
#include <cluster-deisotoping/deisotoping2020/pattern_fit.hpp>
#include <cluster-deisotoping/deisotoping2020/tree_insertion.hpp>
#include <cluster-deisotoping/input/input_data_base.hpp>
#include <cluster-deisotoping/isotp_cluster_tree.hpp>
#include <cluster-deisotoping/misc/helper.hpp>
#include <cluster-deisotoping/mz_predictor.hpp>
#include <cluster-deisotoping/parameters/deisotoping_parameters.hpp>
#include <cluster-deisotoping/pattern_factory.hpp>
#include <cluster-deisotoping/pattern_source.hpp>
#include <cluster-deisotoping/plotting/plot_entries.hpp>
#include <cluster-deisotoping/records/cluster_plot_records.hpp>

#include <mavo/nodes/i_algorithm_callback.hpp>
#include <qarn/logging/logger.hpp>
#include <qarn/logging/logger_stream.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>

namespace qarn::algorithm::cluster_deisotoping::deisotoping2020 {
namespace {

using qarn::logging::Level;
using qarn::logging::LoggerStream;

constexpr std::size_t kProgressStep = 10000;

/// A small molecule's fit whose first position holds a member of at least this share of the
/// seed's intensity is evidence of the monoisotopic peak there: well above the noise, as the
/// weakest first peak of a common envelope (four bromine atoms: a sixth of the largest) is.
constexpr float kFirstMemberShare = 0.1f;

bool usable(PatternFit const& fit, bool enforced) {
  return fit.acceptance == PatternFit::Accepted || (enforced && fit.acceptance == PatternFit::AcceptedIfEnforced);
}

/// Small molecules: a fit that leaves out the first two or more positions of another usable fit
/// of the same seed and charge, whose first member is well above the noise, reads the upper part
/// of that envelope as a compound of its own (the strong M+2 peak of a chlorine or bromine
/// compound taken for monoisotopic): it is rejected, whatever its score.
void rejectFitsAboveFullFits(std::vector<PatternFit>& fits, bool enforced, DeisotopingParameters const& params,
                             std::ostringstream* trace) {
  // The outcome does not depend on the order of the fits. A fit rejected here no longer counts as
  // `full`, but the one that rejected it starts lower still and meets the same conditions against
  // every fit above.
  for (PatternFit& upper : fits) {
    if (!usable(upper, enforced)) continue;
    for (PatternFit& full : fits) {
      // A full fit that begins at position 0 rules out fits that begin at 2 or later; one that
      // begins at 1 stays.
      if (&full == &upper || !usable(full, enforced) || full.windowBegin + 2 > upper.windowBegin) continue;
      std::vector<float> const& m = full.getIntensities();
      if (!full.getMembership(params).front()) continue;
      // `seedIndex` is an index into the fit's own intensities. With a seed intensity of 1000 the
      // first member needs at least 100.
      if (!(m.front() >= kFirstMemberShare * m[static_cast<std::size_t>(full.seedIndex)])) continue;
      upper.acceptance = PatternFit::Rejected;
      if (trace) {
        *trace << "   " << upper.windowBegin << " to " << upper.windowEnd << ": leaves out the first members of "
               << full.windowBegin << " to " << full.windowEnd << ": rejected.\n";
      }
      break;
    }
  }
}

// Counts positions that hold a candidate, not candidates: positions with 2, 0 and 1 candidates
// give 2, and the gap between them does no harm.
std::int32_t filledPositions(CandidateTable const& table) {
  std::int32_t count = 0;
  for (auto const& position : table) count += position.empty() ? 0 : 1;
  return count;
}

// State of one run. `tree` and `params` are references, so both must outlive the search. `created`
// runs on over all seeds and charges, which keeps cluster ids distinct within the run; a cluster
// that is dropped later leaves a gap in them.
struct Search {
  std::shared_ptr<InputDataBase const> input;
  IsotpClusterTreeBase& tree;
  DeisotopingParameters const& params;
  std::shared_ptr<PatternSource> source;
  std::uint64_t created = 0;

  void seed(std::uint64_t n, std::ostringstream& trace);
  void charge(std::uint64_t n, PeakCluster const& seedCluster, Point4D const& seedPoint, bool traced, std::int32_t z,
              IsotopeClusterList& clusters, std::ostringstream& trace);
};

void Search::seed(std::uint64_t n, std::ostringstream& trace) {
  if (n >= input->clusters.size() || input->clusters[n] == nullptr) {
    throwLogic("in deisotoping: seed " + std::to_string(n) + " is not an input cluster");
  }
  PeakCluster const& seedCluster = *input->clusters[n];
  bool const traced = deisotoping2015::isTracedSeed(seedCluster, params);
  // Printed ahead of the seed condition, so that a traced seed that fails it still shows up in the
  // trace.
  if (traced) seedCluster.printSeedInfo(params, trace);
  if (!seedCluster.seedCondition(params)) return;
  // A small molecule's isotope that a written compound explains seeds no compound of its own.
  if (params.substanceClass == SubstanceClass::SmallMolecules && seedPartOfTreeCompound(*input, tree, n, params)) {
    if (traced) trace << "   part of a written compound: no seed.\n";
    return;
  }

  bool saturated = false;
  Point4D const seedPoint =
      deisotoping2015::seedPointOf(seedCluster, params.saturationFraction, input->maxApexIntensity, traced, trace,
                                   saturated);

  // The readings of all charges are collected before any is offered to the tree, so the
  // small-molecule test below compares them with compounds from before this seed, not with each
  // other.
  IsotopeClusterList clusters;
  for (std::int32_t const z : deisotoping2015::buildChargeList(params.chargeRange, params.polarity)) {
    charge(n, seedCluster, seedPoint, traced, z, clusters, trace);
  }
  if (params.substanceClass == SubstanceClass::SmallMolecules) {
    // A reading of the seed whose most intense member, or every member, a written compound
    // explains (another charge's reading of that compound's peaks, or one whose seed is not its
    // largest peak) is no compound of its own.
    std::erase_if(clusters, [&](std::shared_ptr<IsotopeCluster> const& c) {
      std::vector<SimpleIsotope> const members = c->getIsotopes();
      // Without members there is no strongest one to dereference, so such a cluster is kept and
      // left to the insertion.
      if (members.empty()) return false;
      auto const strongest = std::max_element(members.begin(), members.end(), [](auto const& a, auto const& b) {
        return a.intensity < b.intensity;
      });
      auto const partOfTree = [&](SimpleIsotope const& m) { return seedPartOfTreeCompound(*input, tree, m.id, params); };
      bool const explained = partOfTree(*strongest) || std::all_of(members.begin(), members.end(), partOfTree);
      if (explained && traced) trace << "   isotope cluster " << c->m_id << ": all members part of written compounds.\n";
      return explained;
    });
  }
  tryTreeInsertMultiple(input, tree, clusters, params, trace);
}

void Search::charge(std::uint64_t n, PeakCluster const& seedCluster, Point4D const& seedPoint, bool traced,
                    std::int32_t z, IsotopeClusterList& clusters, std::ostringstream& trace) {
  double const tolerance = params.massToleranceAt(seedPoint.mz);
  std::shared_ptr<MzPredictor> const predictor = source->getPredictor(seedPoint.mz, z, tolerance);
  // The seed enters with the intensity and m/z of `seedPoint`, which for a saturated seed may
  // belong to a point below the threshold and not to its apex.
  SimpleIsotope const seedIsotope(n, true, seedPoint.intensity, std::nullopt, seedPoint.mz);
  Point2D const point{seedPoint.rt, seedPoint.mobility};
  CandidateTable const table = findIsotopes(*input, seedIsotope, *predictor, point, params);

  // A trace charge of 0 traces every charge. Otherwise magnitudes are compared, so the setting is
  // given as a positive number for negative polarity too.
  bool const tracedCharge = traced && (params.debugTraceCharge == 0 || params.debugTraceCharge == std::abs(z));
  std::optional<std::uint64_t> traceId;
  if (tracedCharge) {
    // Distinct for each pair of seed and charge magnitude, as `n` is below the input size: with
    // 1000 clusters, seed 5 gets 5 at charge 1 and 1005 at charge 2. This counts on a charge
    // magnitude of at least 1.
    traceId = static_cast<std::uint64_t>(std::abs(z) - 1) * input->size() + n;
    trace << ">>>>>>>>> isotopes for charge " << z << ":\n";
    printIsotopes(trace, *input, table, 3);
    plotConnectedClusters(input, makeConnectedClustersToPlot(input, flattenIsotopeVec(table), seedPoint.rt, z),
                          std::to_string(*traceId) + "_1_connected__", false);
  }
  // An enforced seed has a minimum of its own. The check comes before the fitting, so a charge
  // with too few filled positions costs no pattern fits.
  std::int32_t const required = seedCluster.enforce ? params.minNumClusters_enforce : params.minNumClusters;
  if (filledPositions(table) < required) return;
  if (tracedCharge) printCandidates(trace, table);

  std::vector<PatternFit> fits = createPatternFits(*source, table, params, seedPoint, z);
  if (tracedCharge) trace << ">>>>>>>>> feature hypotheses for seed ...\n";
  bool const smallMolecules = params.substanceClass == SubstanceClass::SmallMolecules;
  if (smallMolecules) {
    // All fits need their verdict before they can be compared with each other. The loop below must
    // not evaluate them again for small molecules, since that could undo a rejection made here.
    for (PatternFit& fit : fits) fit.evaluateAcceptance(seedCluster.enforce, params, tracedCharge ? &trace : nullptr);
    rejectFitsAboveFullFits(fits, seedCluster.enforce, params, tracedCharge ? &trace : nullptr);
  }
  for (PatternFit& fit : fits) {
    if (!smallMolecules) fit.evaluateAcceptance(seedCluster.enforce, params, tracedCharge ? &trace : nullptr);
    switch (fit.acceptance) {
      case PatternFit::NotEvaluated:
        throwLogic("acceptance not evaluated");
      case PatternFit::Accepted:
        break;
      case PatternFit::AcceptedIfEnforced:
        if (!seedCluster.enforce) continue;
        break;
      // Rejected fits end here; `continue` inside the switch moves on to the next fit of the outer
      // loop.
      default:
        continue;
    }
    if (tracedCharge) {
      trace << (fit.acceptance == PatternFit::AcceptedIfEnforced ? "   => FORCED ACCEPT (id " : "   => ACCEPT (id ")
            << created << ")\n\n";
    }
    // The id is the value of `created` before the increment, the same one the trace line above
    // names.
    clusters.push_back(std::make_shared<IsotopeCluster>(input, fit, params, seedPoint, z, created,
                                                        tracedCharge ? traceId : std::nullopt));
    ++created;
  }
}

}  // namespace

// Throws if the input is not set. A cancelled run returns without an error or the final progress
// line, and the tree keeps what the seeds so far have put in.
void deisotoping(std::shared_ptr<InputDataBase const> const& input, IsotpClusterTreeBase& tree,
                 DeisotopingParameters const& parameters, qarn::mavo::IAlgorithmCallback const* callback,
                 qarn::logging::Logger& logger) {
  if (!input) throwLogic("in deisotoping: input data not set");
  if (logger.isEnabled(Level::INFO)) {
    LoggerStream(logger, Level::INFO) << "experimental deisotoping algorithm \"deisotoping2020\"!";
  }
  // The search keeps its own copy of the settings for the run.
  DeisotopingParameters const params = parameters;
  // `search` refers to the local copy `params`, which therefore has to be declared before it. One
  // pattern source serves all seeds and charges.
  Search search{input, tree, params, PatternFactory::get(params)};
  for (std::size_t k = 0; k < input->size(); ++k) {
    // Asked once per seed, so a seed that has been started is carried through with all its
    // charges.
    if (callback != nullptr && callback->cancellationRequested()) return;
    std::size_t const size = input->size();
    if (k % kProgressStep == 0) {
      if (logger.isEnabled(Level::INFO)) {
        LoggerStream(logger, Level::INFO) << "Progress: " << static_cast<double>(k) / static_cast<double>(size) * 100.0
                                          << "% (" << k + 1 << "/" << size << ")";
      }
      // This search covers the share from 0.65 to 1 of the overall progress: seed 10000 of 20000
      // reports 0.825.
      if (callback != nullptr) callback->reportProgress(0.65 + 0.35 * static_cast<double>(k) / static_cast<double>(size));
    }
    // Checked as the loop gets there, so an order that is too short throws only after the seeds it
    // does hold have been handled.
    if (k >= input->intensityOrder.size()) throwLogic("in deisotoping: seed order shorter than the input");
    // A new stream for each seed keeps the text of one seed from being printed again with the
    // next.
    std::ostringstream trace;
    search.seed(input->intensityOrder[k], trace);
    printIfNotEmpty(trace, logger);
  }
  if (logger.isEnabled(Level::INFO)) {
    LoggerStream(logger, Level::INFO) << "Progress: 100% (" << input->size() << "/" << input->size() << ")";
  }
}

}  // namespace qarn::algorithm::cluster_deisotoping::deisotoping2020
