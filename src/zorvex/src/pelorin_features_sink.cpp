#include <zorvex/algos/pelorin_features_sink.hpp>

#include <zorvex/algos/result_service_sink_support.hpp>

#include <pelorin/feature_vocabulary.hpp>
#include <pelorin/result_service_factory.hpp>

#include <datastructures/tags.hpp>
#include <parameters/bounds.hpp>
#include <qarn/diag/throw.hpp>
#include <qarn/logging/logger_stream.hpp>

#include <algorithm>
#include <exception>
#include <limits>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace qarn::zvx {

namespace cd = qarn::algorithm::cluster_deisotoping;
namespace tags = qarn::algorithm::tags;
namespace features = qarn::pelorin::processing::medivar::common::features;
using qarn::logging::Level;
using qarn::logging::LoggerStream;

namespace {

/// The low 32 bits of an id, as the result service's signed 32-bit number.
std::int32_t low32(std::uint64_t value) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(value)); }

features::ValueRange rangeOf(qarn::algorithm::ClosedInterval<double> const& interval) { return {interval.lower, interval.upper}; }
features::ValueRange rangeOf(qarn::algorithm::ClosedInterval<float> const& interval) {
  return {static_cast<double>(interval.lower), static_cast<double>(interval.upper)};
}

}  // namespace

template <class ClusterTable>
PelorinFeaturesOutput<ClusterTable>::PelorinFeaturesOutput()
    : logger_(qarn::logging::Logger::getLogger("qarn.zvx.PelorinFeaturesOutput")) {}

template <class ClusterTable>
void PelorinFeaturesOutput<ClusterTable>::getParameterDefinition(qarn::mavo::IParameterSet& definition) {
  result_service::declareTaskIdParameter(definition);
  definition.addParameter("chunkSize", "Sets the number of features in each output chunk.", 100, false,
                          qarn::mavo::bounds::integer(1, qarn::mavo::bounds::kLargestInt));
}

template <class ClusterTable>
void PelorinFeaturesOutput<ClusterTable>::getEventList(std::set<std::string>& events) {
  events.insert("OutputFeaturesError");
}

template <class ClusterTable>
void PelorinFeaturesOutput<ClusterTable>::setParameters(qarn::mavo::IParameterSet const& parameters) {
  taskId_ = result_service::readTaskId(parameters, true);
  chunkSize_ = static_cast<std::uint64_t>(parameters.getParameterValue<int>("chunkSize"));
}

template <class ClusterTable>
void PelorinFeaturesOutput<ClusterTable>::consume(map_type const& result, qarn::mavo::IMetaData const&) {
  LoggerStream(logger_, Level::DEBUG) << result.m_clusters.size() << " isotope clusters.";
  if (result.m_clusters.empty()) return;
  try {
    sendFeatures(result);
  } catch (std::exception const& e) {
    result_service::reportFailure(callback, logger_, "OutputFeaturesError", "Error while sending features to zvx service: ",
                                  e.what());
  }
}

template <class ClusterTable>
void PelorinFeaturesOutput<ClusterTable>::sendFeatures(map_type const& result) {
  service_.reset();
  service_ = qarn::pelorin::processing::medivar::zvx::obtainZorvexLcmsResultService();
  std::string const taskText = result_service::taskIdText(taskId_);
  LoggerStream(logger_, Level::DEBUG) << "Preparing feature datastructures for taskId '" << taskText << "'";

  LoggerStream(logger_, Level::DEBUG) << "Converting assignments...";
  bool const trace = logger_.isEnabled(Level::TRACE);
  if (trace) {
    LoggerStream(logger_, Level::TRACE) << "Size of assignment map (msms spectrum # -> [featureId]): "
                                        << result.m_assignments.size();
    for (auto const& [spectrum, featureIds] : result.m_assignments) {
      LoggerStream line(logger_, Level::DEBUG);
      line << spectrum << " -> {";
      for (std::uint64_t id : featureIds) line << id << ", ";
      line << "}";
    }
  }
  std::vector<LcmsAssignment> const assignments = invertAssignments(result.m_assignments);
  LoggerStream(logger_, Level::DEBUG) << "Sending assignment data...";
  service_->addLcmsAssignments(taskId_, assignments);

  LoggerStream(logger_, Level::DEBUG) << "Collecting features...";
  std::int32_t k = 0;
  FeaturesChunk chunk;
  chunk.features.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(chunkSize_, result.m_clusters.size())));
  for (std::size_t i = 0; i < result.m_clusters.size(); ++i) {
    cluster_type const& feature = result.m_clusters[i];
    if (trace) {
      LoggerStream line(logger_, Level::TRACE);
      line << "Feature #" << i << ": RT=" << feature.m_compoundRt << ", msms spectrum #";
      auto const found = std::lower_bound(assignments.begin(), assignments.end(), low32(i),
                                          [](LcmsAssignment const& a, std::int32_t id) { return a.featureId < id; });
      if (found != assignments.end() && found->featureId == low32(i) && !found->msmsSpectra.empty()) {
        line << found->msmsSpectra.front();
      } else {
        line << "-";
      }
    }
    chunk.features.push_back(makeFeatureInfo(feature, i));
    if (chunk.features.size() == chunkSize_) sendChunkAndClearFeatures(chunk, ++k, taskId_);
  }
  // The last chunk always goes out, also when it is empty.
  sendChunkAndClearFeatures(chunk, k + 1, taskId_);
  LoggerStream(logger_, Level::DEBUG) << "Features output done for taskId " << taskText << ". Sent " << k + 1 << " chunks.";
}

template <class ClusterTable>
void PelorinFeaturesOutput<ClusterTable>::sendChunkAndClearFeatures(FeaturesChunk& chunk, std::int32_t number,
                                                                    std::wstring const& taskId) {
  LoggerStream(logger_, Level::DEBUG) << "Adding feature chunk (service call) no. " << number;
  chunk.chunkNumber = number;
  service_->addFeaturesChunk(taskId, chunk);
  chunk.features.clear();
}

template <class ClusterTable>
std::vector<typename PelorinFeaturesOutput<ClusterTable>::LcmsAssignment> PelorinFeaturesOutput<ClusterTable>::invertAssignments(
    std::map<std::uint64_t, std::vector<std::uint64_t>> const& assignments) {
  // Walking the spectra in ascending order keeps each feature's list ascending.
  std::map<std::int32_t, std::vector<std::int32_t>> perFeature;
  for (auto const& [spectrum, featureIds] : assignments) {
    for (std::uint64_t id : featureIds) perFeature[low32(id)].push_back(low32(spectrum));
  }
  std::vector<LcmsAssignment> inverted;
  inverted.reserve(perFeature.size());
  for (auto& [id, spectra] : perFeature) inverted.push_back(LcmsAssignment{id, std::move(spectra)});
  return inverted;
}

template <class ClusterTable>
typename PelorinFeaturesOutput<ClusterTable>::FeatureInfo PelorinFeaturesOutput<ClusterTable>::makeFeatureInfo(
    cluster_type const& feature, std::size_t index) {
  using component_table = typename map_type::component_table;
  FeatureInfo info;
  info.id = low32(index);
  info.mz = feature.m_monoMz;
  info.rt = feature.m_compoundRt;
  info.intensity = static_cast<double>(feature.m_peakIntensity);
  info.mobility = feature.m_mobility;
  info.type = features::FeatureType::chargeStateType();
  if (feature.m_area) info.area = static_cast<double>(*feature.m_area);
  info.charge = feature.m_charge;
  info.intensityType = features::IntensityType::maxIntensityType();
  features::FeatureRanges& ranges = info.ranges.emplace();
  ranges.mzRange = rangeOf(feature.m_mzInterval);
  ranges.rtRange = rangeOf(feature.m_rtInterval);
  if (feature.m_mobInterval) ranges.mobilityRange = rangeOf(*feature.m_mobInterval);

  info.members.reserve(feature.m_components.size());
  for (std::size_t m = 0; m < feature.m_components.size(); ++m) {
    auto const& handle = feature.m_components.getRow(m);
    if (!handle.getTable() || handle.getIndex() >= handle.getTable()->size()) {
      QARN_THROW(std::logic_error("Feature #" + std::to_string(index) + ": member " + std::to_string(m) +
                                  " denotes no row of the component table"));
    }
    auto const& row = handle.getRow();
    FeatureInfo& member = info.members.emplace_back();
    member.id = low32(row.template get<tags::ID>());
    member.mz = row.template get<tags::MZ>();
    member.rt = row.template get<tags::RT>();
    member.intensity = static_cast<double>(row.template get<tags::Intensity>());
    if constexpr (std::is_same_v<component_table, cd::TimsComponentTable>) member.mobility = row.template get<tags::Mobility>();
    member.type = features::FeatureType::averageRTPeakType();
    member.intensityType = features::IntensityType::maxIntensityType();
    if (feature.m_monoisotopicComponent && *feature.m_monoisotopicComponent == handle) {
      member.annotation = features::FeatureAnnotation{L"M"};
    }
    member.ranges.emplace();
  }
  return info;
}

template class PelorinFeaturesOutput<cd::LcmsInputClusterTable>;
template class PelorinFeaturesOutput<cd::TimsInputClusterTable>;

}  // namespace qarn::zvx
