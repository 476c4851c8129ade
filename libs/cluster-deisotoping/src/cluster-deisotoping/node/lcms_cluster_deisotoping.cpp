#include <cluster-deisotoping/node/lcms_cluster_deisotoping.hpp>

#include <cluster-deisotoping/assignment/precursor_assignment.hpp>
#include <cluster-deisotoping/cancel_requested.hpp>
#include <cluster-deisotoping/deisotoping2015/deisotoping.hpp>
#include <cluster-deisotoping/deisotoping2020/deisotoping.hpp>
#include <cluster-deisotoping/input/input_data.hpp>
#include <cluster-deisotoping/isotp_cluster_tree.hpp>
#include <cluster-deisotoping/misc/helper.hpp>
#include <cluster-deisotoping/pattern_factory.hpp>
#include <cluster-deisotoping/small_molecules_pattern_source.hpp>
#include <cluster-deisotoping/plotting/plot_data.hpp>
#include <cluster-deisotoping/plotting/plot_entries.hpp>
#include <cluster-deisotoping/result/continued_feature_merge.hpp>

#include <mavo/nodes/i_algorithm_callback.hpp>
#include <mavo/nodes/processing_event.hpp>
#include <mavo/parameters/i_parameterset.hpp>
#include <parameters/parameter_set.hpp>
#include <qarn/diag/throw.hpp>
#include <qarn/logging/logger_stream.hpp>

#include <qarn/sys/free_memory.hpp>

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/task_group.h>

#include <chrono>
#include <stdexcept>

namespace qarn::algorithm::cluster_deisotoping {
namespace {


using qarn::logging::Level;
using qarn::logging::LoggerStream;

/// Output records written by one task.
constexpr std::size_t kRecordGrain = 64;

template <class InputTable>
struct Kind;
template <>
struct Kind<LcmsInputClusterTable> {
  using tag = Cluster3D;
};
template <>
struct Kind<TimsInputClusterTable> {
  using tag = Cluster4D;
};

void info(qarn::logging::Logger& logger, std::string const& text) {
  if (logger.isEnabled(Level::INFO)) LoggerStream(logger, Level::INFO) << text;
}

/// The search selected by the parameters into `tree`.
void runSearch(std::shared_ptr<InputDataBase const> const& input, IsotpClusterTreeBase& tree,
               DeisotopingParameters const& params, qarn::mavo::IAlgorithmCallback const* callback,
               qarn::logging::Logger& logger) {
  if (params.newDeisotoping) {
    deisotoping2020::deisotoping(input, tree, params, callback, logger);
    return;
  }
  deisotoping2015::deisotoping(input, tree, params, callback, logger);
}

/// Small molecules take their patterns from the isotope-pattern file. It is read when the
/// parameters are set (the pattern factory keeps the source for the run), so that a file that is
/// missing, empty or malformed stops the workflow before any node runs, naming the file; a
/// missing one also names the key that names it.
void readPatternFile(DeisotopingParameters const& params, qarn::mavo::IParameterSet const& parameters) {
  std::shared_ptr<PatternSource> source;
  try {
    source = PatternFactory::get(params);
  } catch (qarn::mavo::ProcessingEvent const& e) {
    // A file that is there but cannot serve is named with its reason already.
    if (e.getName() != "IsotopePatternFileNotFound" || e.getInfo() != params.isotopePatternsFile) throw;
    auto const* set = dynamic_cast<qarn::mavo::ParameterSet const*>(&parameters);
    std::string const path = set != nullptr ? set->getPath() : std::string();
    std::string const key = (path.empty() ? std::string() : path + ".") + "isotopePatternsFile";
    throwProcessing(e.getName(), e.getInfo() + "; the substance class \"small molecules\" needs an isotope-pattern file, named by " + key);
  }
  // Every charge searched needs patterns near it: charge +1 takes all patterns, every other
  // charge only those that are not halogen-like.
  auto const* file = dynamic_cast<SmallMoleculesPatternSource const*>(source.get());
  if (file == nullptr || params.chargeRange.lower() > params.chargeRange.upper()) return;
  for (std::int32_t const z : deisotoping2015::buildChargeList(params.chargeRange, params.polarity)) {
    bool const all = z == 1;
    if (!(all ? file->allSearchIntervals() : file->nonHalogenSearchIntervals()).empty()) continue;
    throwProcessing("noPatternTrees", params.isotopePatternsFile + ": no isotope pattern for charge " + std::to_string(z) +
                                          (all ? " (none lies in the m/z windows)"
                                               : " (charges other than +1 take only the patterns that are not halogen-like, "
                                                 "and none of them lies in the m/z windows)"));
  }
}

/// Builds the pattern source of the parameters on the task pool while the input is prepared, so
/// that the search finds it made (the factory keeps what it built for the run). Waited for when
/// it goes. A failure is dropped: it leaves the factory as it was, and the search's own request
/// meets it again.
class PatternsAhead {
public:
  explicit PatternsAhead(PatternParameters const& params) {
    m_tasks.run([&params] {
      try {
        PatternFactory::get(params);
      } catch (...) {
      }
    });
  }
  PatternsAhead(PatternsAhead const&) = delete;
  PatternsAhead& operator=(PatternsAhead const&) = delete;
  ~PatternsAhead() { m_tasks.wait(); }

private:
  tbb::task_group m_tasks;
};

}  // namespace

template <class InputTable>
LcmsClusterDeisotoping<InputTable>::LcmsClusterDeisotoping()
    : m_logger(qarn::logging::Logger::getLogger("qarn.algorithm.LcmsClusterDeisotoping")) {}

template <class InputTable>
void LcmsClusterDeisotoping<InputTable>::getParameterDefinition(qarn::mavo::IParameterSet& definition) {
  DeisotopingParameters::getDef(definition, kIonMobility);
  ClusterProcessingParams::getDef(definition, kIonMobility);
}

template <class InputTable>
void LcmsClusterDeisotoping<InputTable>::setParameters(qarn::mavo::IParameterSet const& parameters) {
  m_params.set(parameters, kIonMobility, m_logger);
  m_processing.set(parameters, kIonMobility);
  if (m_params.substanceClass == SubstanceClass::SmallMolecules) readPatternFile(m_params, parameters);
}

template <class InputTable>
void LcmsClusterDeisotoping<InputTable>::getEventList(std::set<std::string>& events) {
  for (char const* name :
       {"smallMobilityDelta", "wrongMobilityOrder", "smallRtDelta", "wrongRtOrder", "outOfMemory", "filterSzError",
        "duplicateElement", "missingElement", "elmentLowerBiggerThanElementUpper", "invalidAdditionalElement",
        "readcsvBufferTooSmall", "readcsvWrongRowSize", "gapInInputData", "IsotopePatternFileNotFound",
        "noPatternTrees", "emptyPatternTree"}) {
    events.insert(name);
  }
}

template <class InputTable>
void LcmsClusterDeisotoping<InputTable>::process(InputTable const& input, std::vector<PrecursorInfo> const& precursors,
                                                 map_type& output) const {
  info(m_logger, "LcmsClusterDeisotoping::process (not InPlace) start");
  _process(&input, nullptr, precursors, output);
}

template <class InputTable>
void LcmsClusterDeisotoping<InputTable>::process(InputTable& input, std::vector<PrecursorInfo> const& precursors,
                                                 map_type& output) const {
  processInPlace(input, precursors, output);
}

template <class InputTable>
void LcmsClusterDeisotoping<InputTable>::processInPlace(InputTable& input, std::vector<PrecursorInfo> const& precursors,
                                                        map_type& output) const {
  info(m_logger, "LcmsClusterDeisotoping::processInPlace start");
  _process(nullptr, &input, precursors, output);
}

template <class InputTable>
bool LcmsClusterDeisotoping<InputTable>::cancelRequested() const {
  if (m_callback == nullptr || !m_callback->cancellationRequested()) return false;
  info(m_logger, "Deisotoping workflow execution canceled.");
  return true;
}

template <class InputTable>
void LcmsClusterDeisotoping<InputTable>::cleanOutput(map_type& output) {
  output.m_clusters.clear();
  output.m_assignments.clear();
  if (output.m_componentTable) output.m_componentTable->clear();
}

template <class InputTable>
void LcmsClusterDeisotoping<InputTable>::_process(InputTable const* inputConst, InputTable* inputNonConst,
                                                  std::vector<PrecursorInfo> const& precursors,
                                                  map_type& output) const {
  using C = typename Kind<InputTable>::tag;
  auto const start = std::chrono::system_clock::now();
  std::size_t const count = (inputConst ? inputConst->size() : 0) + (inputNonConst ? inputNonConst->size() : 0);
  if (count == 0) {
    if (m_logger.isEnabled(Level::WARN)) {
      LoggerStream(m_logger, Level::WARN) << "Input cluster list for lcms cluster deisotoping is empty.";
    }
    return;
  }
  if (m_callback == nullptr && m_logger.isEnabled(Level::WARN)) {
    LoggerStream(m_logger, Level::WARN) << "AlgorithmCallback not set.";
  }
  info(m_logger, std::to_string(count) + " input clusters (before splitting).");
  info(m_logger, m_processing.toString());
  info(m_logger, m_params.toString());

  PatternsAhead const patterns(m_params);
  // The structures of an earlier run go first.
  m_release->wait();
  // The frame table that the clustering read is gone: its pages go back to the system.
  qarn::sys::returnFreeMemoryToSystem();
  std::shared_ptr<InputData<C>> input;
  try {
    if constexpr (kIonMobility) {
      input = std::make_shared<InputData<C>>(inputConst, inputNonConst, m_processing, m_params.timsOutputRawData,
                                             m_callback, m_logger);
    } else {
      input = std::make_shared<InputData<C>>(inputConst, inputNonConst, m_processing, m_callback);
    }
  } catch (CancelRequested const&) {
    cleanOutput(output);
    return;
  }
  info(m_logger, std::to_string(input->size()) + " clusters after splitting (if active).");
  if (m_logger.isEnabled(Level::INFO)) {
    LoggerStream(m_logger, Level::INFO) << " min/max apex intensity: " << input->minApexIntensity << "/"
                                        << input->maxApexIntensity;
  }
  output.m_rawPeaks = input->flatClusters;
  output.m_componentTable = input->components;
  // The writers are done with an LC-MS result long before the run ends: its table's release then
  // goes beside the outputs that follow them (an ion-mobility result frees no such table).
  if constexpr (!kIonMobility) output.m_release = m_release;
  input->buildBoxTree(m_callback);
  if (cancelRequested()) return cleanOutput(output);
  if (m_params.enforcePrecursor) input->setEnforcementFlags(precursors, m_params);
  if (cancelRequested()) return cleanOutput(output);

  std::shared_ptr<InputDataBase const> data = input;
  auto tree = std::make_shared<IsotpClusterTree<C>>();
  runSearch(data, *tree, m_params, m_callback, m_logger);
  if (m_params.deltaPlotting) {
    DeisotopingParameters second = m_params;
    second.activateExperimental();
    IsotpClusterTree<C> secondTree;
    runSearch(data, secondTree, second, m_callback, m_logger);
    plotDelta(data, convertToPlotClusters(data, *tree), convertToPlotClusters(data, secondTree), m_params, second,
              m_logger);
  }
  // The searches are done: what only sped up their lookups goes before the selection.
  input->dropSearchCopies();
  if (cancelRequested()) return cleanOutput(output);

  ClusterList selection;
  ClusterPositionMap positions;
  selectAssignedClusters(data, precursors, tree, selection, output.m_assignments, positions, m_params, m_logger);
  if (cancelRequested()) return cleanOutput(output);
  std::size_t const assigned = selection.size();
  selectClusters(tree, selection, m_params, positions);
  // Traces cut in the weak end of a tail (LC-MS traces, or an ion's elution cut into pieces a
  // few frames apart by the raster clustering of ion-mobility data) make features of their own:
  // merged into the compound's feature. (The small-molecule and 2020 searches are left as they
  // are.)
  // In ion-mobility data a piece assigned to the precursors of a stronger assigned feature (one
  // ion a precursor was assigned twice: both halves of a monoisotopic peak cut in m/z) is merged
  // too; LC-MS results keep every assigned feature.
  if (!m_params.newDeisotoping && m_params.substanceClass != SubstanceClass::SmallMolecules) {
    std::size_t const merged = mergeContinuedFeatures(*data, selection, assigned, m_params, &output.m_assignments);
    if (merged > 0) info(m_logger, std::to_string(merged) + " features merged into the features whose traces they continue.");
  }
  // Each record from its cluster alone (whose members and quality the search made): written in
  // place on the pool.
  std::size_t const first = output.m_clusters.size();
  output.m_clusters.resize(first + selection.size());
  tbb::parallel_for(tbb::blocked_range<std::size_t>(0, selection.size(), kRecordGrain),
                    [&](tbb::blocked_range<std::size_t> const& range) {
                      for (std::size_t i = range.begin(); i < range.end(); ++i) {
                        output.m_clusters[first + i] = makeLcmsIsotopeCluster<InputTable>(
                            *selection[i], data, output.m_componentTable, m_params);
                      }
                    });
  if (m_params.debugTraceRequested) debugTraceFinal(data, *tree, m_logger, m_params);
  if (m_params.plotClusters) plotAllIsotopeClusters(data, convertToPlotClusters(data, selection), m_logger);
  if (m_params.plotRegionRtLower > 0.0) {
    BgBox2D const region(BgPoint2D(m_params.plotRegionRtLower, m_params.plotRegionMzLower),
                         BgPoint2D(m_params.plotRegionRtUpper, m_params.plotRegionMzUpper));
    plotPeakClusters(data, region, "clusters");
  }
  info(m_logger, "cluster deisotoping done. Found " + std::to_string(output.m_clusters.size()) + " isotope clusters.");
  if (m_callback != nullptr) m_callback->reportProgress(1.0);
  if (cancelRequested()) return cleanOutput(output);
  if (m_logger.isEnabled(Level::DEBUG)) {
    LoggerStream(m_logger, Level::DEBUG) << "deisotoping result hash: " << output.hash(m_params.hashMask);
  }
  auto const elapsed = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now() - start);
  if (m_logger.isEnabled(Level::INFO)) {
    LoggerStream(m_logger, Level::INFO) << "time for deisotoping: " << static_cast<double>(elapsed.count()) / 1000.0
                                        << " ms";
  }
  // The output holds what it needs (its clusters, raw peaks and component table); the rest goes
  // on the pool, in the order in which it would leave this scope.
  std::vector<std::shared_ptr<void const>> rest;
  rest.reserve(5);
  rest.push_back(std::make_shared<ClusterPositionMap const>(std::move(positions)));
  rest.push_back(std::make_shared<ClusterList const>(std::move(selection)));
  rest.push_back(std::move(tree));
  rest.push_back(std::move(data));
  rest.push_back(std::move(input));
  m_release->release(std::move(rest));
}

template class LcmsClusterDeisotoping<LcmsInputClusterTable>;
template class LcmsClusterDeisotoping<TimsInputClusterTable>;

}  // namespace qarn::algorithm::cluster_deisotoping
