#pragma once

#include <zorvex/features_output_file.hpp>
#include <zorvex/output_filenames.hpp>
#include <zorvex/replaced_features_file.hpp>
#include <zorvex/written_cluster_set.hpp>

#include <cluster-deisotoping/deisotoping_tables.hpp>
#include <cluster-deisotoping/result/deisotoped_cluster_map.hpp>
#include <cluster-deisotoping/store/flat_cluster_container.hpp>
#include <datastructures/precursor_info.hpp>
#include <ioutils/ms_input_info.hpp>
#include <mavo/datatypes/i_meta_data.hpp>
#include <mavo/nodes/i_algorithm_callback.hpp>
#include <mavo/nodes/processing_event.hpp>
#include <mavo/parameters/i_parameterset.hpp>
#include <qarn/diag/throw.hpp>
#include <qarn/io/timsfeature/tims_feature_writer.hpp>
#include <qarn/logging/logger.hpp>
#include <sqlite/cppsqlite3_exception.hpp>

#include <boost/mpl/vector.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace qarn::zvx {

/// Body of the sink node that writes the MS1 result of one acquisition into its ".features" file:
/// the features with their clusters and feature-to-cluster mapping (optionally each cluster's raw
/// peaks), the clusters of no feature, the precursors, the precursor-to-feature assignment and the
/// MS parameter set. Feature n is the n-th isotope cluster of the deisotoping result, the
/// numbering of the feature table and of the assignment.
///
/// Every enabled call replaces the file: the new one is written under a temporary name beside it,
/// closed and only then renamed into place (the MS/MS sink opens it there afterwards); an older
/// file (with its "-wal" and "-shm") is first moved aside to a backup name beside it. The run
/// then decides: commit() removes the backups, discard() removes the new files and puts the
/// older ones back. A body destroyed without either keeps the new files and removes the backups,
/// as commit() would: callers that write one file and never complete (the MS path alone) see a
/// plain replacement; the top-level workflow always completes explicitly.
/// A database failure is reported as the event "FeatureWriterError" (information: the message,
/// "[", the output name, "]") and the call returns; any other failure leaves the call. In both
/// cases the output name is left as it was (an older file stays, no new file appears).
///
/// `ClusterTable` is the clustering table of the deisotoping result (LC-MS or ion mobility); the
/// LC-MS variant writes the fixed mobility 0.05 in [0.0, 0.1] for its clusters. `Writer` is the
/// ".features" writer (constructor (path, analysis identifier), the inserts and close()).
template <class ClusterTable, class Writer = qarn::io::timsfeature::TimsFeatureWriter>
class FeatureWriter {
public:
  using map_type = qarn::algorithm::cluster_deisotoping::DeisotopedClusterMap<ClusterTable>;
  using component_table = typename map_type::component_table;
  using input_typelist = boost::mpl::vector<qarn::io::mavo::MsInputInfo, map_type, std::vector<qarn::algorithm::PrecursorInfo>>;

  /// Clusters and features are handed to the writer in chunks; a chunk closes when the counter,
  /// tested before it is incremented, reaches this value, so a full chunk holds one more.
  static constexpr std::size_t kChunkLimit = 10000;

  FeatureWriter() : logger_(qarn::logging::Logger::getLogger("qarn.zvx.FeatureWriter")) {}
  FeatureWriter(FeatureWriter&&) = default;
  FeatureWriter& operator=(FeatureWriter&&) = default;
  /// Keeps the files written and removes their backups (as commit()) unless completed.
  ~FeatureWriter() = default;

  /// The run completed: removes the backups of the older files; the new files stay. Never
  /// throws (a backup that cannot be removed is logged).
  void commit() noexcept;
  /// The run failed or was aborted: removes every file this body wrote since the last completion
  /// (with its companions) and puts the older file back. Never throws; failures are logged.
  void discard() noexcept;

  /// "enable", "writeRawPeaks" (both bool, false) and "allParameters" (map text to text, empty).
  static void getParameterDefinition(qarn::mavo::IParameterSet& definition);
  /// "FeatureWriterError".
  static void getEventList(std::set<std::string>& events);
  void setParameters(qarn::mavo::IParameterSet const& parameters);

  /// Writes the file of one acquisition (nothing when disabled). Without a callback a database
  /// failure is thrown as the ProcessingEvent instead of reported.
  void consume(qarn::io::mavo::MsInputInfo const& info, map_type const& result,
               std::vector<qarn::algorithm::PrecursorInfo> const& precursors, qarn::mavo::IMetaData const& meta) const;

  /// The callback of the current item (not owned; set by the sink node around each call).
  qarn::mavo::IAlgorithmCallback* callback = nullptr;

private:
  using ClusterTableOut = qarn::io::timsfeature::ClusterTable;
  using FeatureTableOut = qarn::io::timsfeature::FeatureTable;
  using MappingTable = qarn::io::timsfeature::FeatureClusterMappingTable;
  using RawPeakTable = qarn::io::timsfeature::RawPeakTable;
  using ComponentRow = typename component_table::row_type;
  using Container = qarn::algorithm::cluster_deisotoping::FlatClusterContainer;

  static constexpr bool kComponentMobility = qarn::algorithm::hasTag<typename component_table::attributes,
                                                                     qarn::algorithm::tags::Mobility>;

  void writeAll(Writer& writer, std::string const& name, map_type const& result,
                std::vector<qarn::algorithm::PrecursorInfo> const& precursors) const;
  void appendClusterRow(ClusterTableOut& clusters, ComponentRow const& component, Container const* container) const;
  RawPeakTable fillRawPeaks(Container const* container, std::uint64_t clusterId) const;
  void sendFeatureChunkToWriter(ClusterTableOut& clusters, FeatureTableOut& features, std::string const& name,
                                Writer& writer) const;
  void sendUnassignedClustersToWriter(ClusterTableOut& clusters, std::string const& name, Writer& writer) const;
  void reportFailure(std::string const& message, std::string const& name) const;

  mutable qarn::logging::Logger logger_;
  bool enable_ = false;
  bool writeRawPeaks_ = false;
  std::map<std::string, std::string> allParameters_;
  /// The files written since the last completion, with the older files they replaced.
  mutable std::vector<std::unique_ptr<ReplacedFeaturesFile>> replaced_;
};

extern template class FeatureWriter<qarn::algorithm::cluster_deisotoping::TimsInputClusterTable>;

}  // namespace qarn::zvx

#include <zorvex/feature_writer_impl.hpp>
