#pragma once

#include <zorvex/features_output_file.hpp>
#include <zorvex/output_filenames.hpp>
#include <zorvex/staged_features_files.hpp>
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
#include <type_traits>
#include <vector>

namespace qarn::zvx {

/// Body of the sink node that writes the MS1 result of one acquisition into its ".features" file:
/// the features with their clusters and feature-to-cluster mapping (optionally each cluster's raw
/// peaks), the clusters of no feature, the precursors, the precursor-to-feature assignment and the
/// MS parameter set. Feature n is the n-th isotope cluster of the deisotoping result, the
/// numbering of the feature table and of the assignment.
///
/// Every enabled call writes a new file under a temporary name beside the output name and closes
/// it; the output name is left as it is until the run decides (the MS/MS rows of the run go into
/// the new file under its temporary name, see stagedFileFor). commit() moves the new files into
/// place, discard() removes them; the top-level workflow instead moves them together with its
/// other outputs (pendingFiles, commitOutputFiles) and then calls commit(). A body destroyed
/// without either commits, so callers that write one file and never complete (the MS path alone)
/// see a plain replacement.
/// A database failure is reported as the event "FeatureWriterError" (information: the message,
/// "[", the output name, "]") and the call returns; any other failure leaves the call. In both
/// cases no new file is kept.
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
  /// Commits the files not completed yet; a failure is logged.
  ~FeatureWriter();

  /// The run completed: moves the files written since the last completion into place (those
  /// that a commit of the whole run moved already stay as they are). Throws std::runtime_error
  /// naming the file when one cannot be moved; the files not moved are removed.
  void commit();
  /// The run failed or was aborted: removes every file this body wrote since the last
  /// completion; the output names stay as they were. Never throws.
  void discard() noexcept;
  /// The files written since the last completion and not yet moved into place, for a commit
  /// of several outputs together.
  std::vector<TemporaryOutputFile*> pendingFiles() { return staged_.pending(); }
  /// The temporary name of the file written for `outputName` in this run (empty without one):
  /// where the run's later writers add their rows.
  std::string stagedFileFor(std::string const& outputName) const { return staged_.temporaryNameOf(outputName); }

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

  /// The writer of a new file under its temporary name (a scratch file: removed unless kept).
  static Writer openWriter(std::string const& temporaryName, std::string const& analysisIdentifier);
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
  /// The files written since the last completion, under their temporary names.
  mutable StagedFeaturesFiles staged_;
};

extern template class FeatureWriter<qarn::algorithm::cluster_deisotoping::TimsInputClusterTable>;
extern template class FeatureWriter<qarn::algorithm::cluster_deisotoping::LcmsInputClusterTable>;

}  // namespace qarn::zvx

#include <zorvex/feature_writer_impl.hpp>
