#pragma once

#include <pelorin/features_chunk.hpp>
#include <pelorin/i_lcms_result_service.hpp>

#include <cluster-deisotoping/deisotoping_tables.hpp>
#include <cluster-deisotoping/result/deisotoped_cluster_map.hpp>
#include <mavo/datatypes/i_meta_data.hpp>
#include <mavo/nodes/i_algorithm_callback.hpp>
#include <mavo/parameters/i_parameterset.hpp>
#include <qarn/logging/logger.hpp>

#include <boost/mpl/vector.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace qarn::zvx {

/// Body of the sink "FeaturesPelorinOutput" of result-service mode: hands the features that
/// deisotoping found in one analysis to the result service under the run's task id. First the MS/MS
/// assignments, inverted to one entry per feature (feature id, its spectra ascending; features
/// in ascending id, only those with a spectrum), then every feature with its member clusters in
/// chunks of `chunkSize` records, numbered from 1; after the last full chunk one more chunk goes out
/// with the rest, empty when the chunk size divides the feature count. Feature ids and spectrum
/// numbers are cut to their low 32 bits.
///
/// An empty result sends nothing and asks for no service. Any failure (no service available, a
/// failing service call, a member that denotes no component row) ends the item with the event
/// "OutputFeaturesError" carrying the failure's message; chunks already handed over stay handed
/// over, the rest is not sent.
///
/// `ClusterTable` is the finder's clustering table (LcmsInputClusterTable for the 3D finder,
/// TimsInputClusterTable for the 4D finder); only the 4D members carry a mobility. The node may
/// run several bodies at once, each with its own chunk and service handle.
template <class ClusterTable>
class PelorinFeaturesOutput {
public:
  using map_type = qarn::algorithm::cluster_deisotoping::DeisotopedClusterMap<ClusterTable>;
  using cluster_type = typename map_type::cluster_type;
  using input_typelist = boost::mpl::vector<map_type>;
  using FeatureInfo = qarn::pelorin::processing::medivar::common::features::FeatureInfo;
  using FeaturesChunk = qarn::pelorin::processing::medivar::zvx::FeaturesChunk;
  using LcmsAssignment = qarn::pelorin::processing::medivar::zvx::LcmsAssignment;

  PelorinFeaturesOutput();

  /// "taskId" (text, required) and "chunkSize" (int, 100, 1 to the largest int).
  static void getParameterDefinition(qarn::mavo::IParameterSet& definition);
  /// "OutputFeaturesError".
  static void getEventList(std::set<std::string>& events);
  /// An empty task id throws "Can not accept empty taskId!"; it must be UTF-8.
  void setParameters(qarn::mavo::IParameterSet const& parameters);

  void consume(map_type const& result, qarn::mavo::IMetaData const& meta);

  /// Numbers the chunk, hands it to the service and empties it.
  void sendChunkAndClearFeatures(FeaturesChunk& chunk, std::int32_t number, std::wstring const& taskId);

  /// The assignments of a result per feature: spectrum number -> feature ids inverted, both cut to
  /// 32 bits, features ascending, each feature's spectra in ascending spectrum order.
  static std::vector<LcmsAssignment> invertAssignments(std::map<std::uint64_t, std::vector<std::uint64_t>> const& assignments);
  /// The record of feature `index` of `result` with its members. A member handle that denotes no
  /// row of the component table throws std::logic_error naming the feature and the member.
  static FeatureInfo makeFeatureInfo(cluster_type const& feature, std::size_t index);

  std::wstring const& getTaskId() const { return taskId_; }
  std::uint64_t getChunkSize() const { return chunkSize_; }

  /// The callback of the current item (not owned; set by the sink node around each call).
  qarn::mavo::IAlgorithmCallback* callback = nullptr;

private:
  void sendFeatures(map_type const& result);

  qarn::logging::Logger logger_;
  std::wstring taskId_;
  std::uint64_t chunkSize_ = 100;
  std::shared_ptr<qarn::pelorin::processing::medivar::zvx::ILcmsResultService> service_;
};

extern template class PelorinFeaturesOutput<qarn::algorithm::cluster_deisotoping::LcmsInputClusterTable>;
extern template class PelorinFeaturesOutput<qarn::algorithm::cluster_deisotoping::TimsInputClusterTable>;

}  // namespace qarn::zvx
