#pragma once

#include <cluster-deisotoping/deisotoping_tables.hpp>
#include <cluster-deisotoping/node/deferred_release.hpp>
#include <cluster-deisotoping/parameters/cluster_processing_params.hpp>
#include <cluster-deisotoping/parameters/deisotoping_parameters.hpp>
#include <cluster-deisotoping/result/deisotoped_cluster_map.hpp>

#include <datastructures/precursor_info.hpp>
#include <qarn/logging/logger.hpp>

#include <boost/mpl/vector.hpp>

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace qarn::mavo {
class IAlgorithmCallback;
class IParameterSet;
}  // namespace qarn::mavo

namespace qarn::algorithm::cluster_deisotoping {

/// The algorithm body of the deisotoping node: the cluster table and the MS/MS precursors of one
/// acquisition in, the deisotoped cluster map out. It builds the deisotoping input, runs the
/// default isotope-pattern search, assigns clusters to the precursors, selects the final set and
/// converts it. `InputTable` is the LC-MS or the ion-mobility clustering table.
///
/// The working structures of a completed run (input data, trees, selection) are destroyed on the
/// task pool after the output is made, while the graph goes on with it; the next run and the
/// body's destruction wait for that (copies of a body share it).
///
/// Cancellation (polled between the steps) leaves an empty output and no exception; an empty
/// table leaves the output untouched with a warning. Data errors of the parts leave as the events
/// of `getEventList`.
template <class InputTable>
class LcmsClusterDeisotoping {
public:
  using input_typelist = boost::mpl::vector<InputTable, std::vector<PrecursorInfo>>;
  using map_type = DeisotopedClusterMap<InputTable>;
  using output_typelist = boost::mpl::vector<map_type>;
  /// The modifiable form changes only the cluster table; the precursors are only read, so the
  /// node may hand the table over even while another node holds the same precursor list.
  using in_place_inputs = std::index_sequence<0>;

  static constexpr bool kIonMobility = std::is_same_v<InputTable, TimsInputClusterTable>;

  LcmsClusterDeisotoping();

  /// The keys of the deisotoping parameters, then those of the cluster processing.
  static void getParameterDefinition(qarn::mavo::IParameterSet& definition);
  /// Reads both records; their failures pass through. For small molecules it also reads the
  /// isotope-pattern file, whose events (see readPatterns) leave it then.
  void setParameters(qarn::mavo::IParameterSet const& parameters);
  /// The sixteen event names the deisotoping raises.
  static void getEventList(std::set<std::string>& events);
  void setAlgorithmCallbackInfo(qarn::mavo::IAlgorithmCallback* callback) { m_callback = callback; }

  /// The table is only read.
  void process(InputTable const& input, std::vector<PrecursorInfo> const& precursors, map_type& output) const;
  /// The table is handed over: the input builder may empty it.
  void process(InputTable& input, std::vector<PrecursorInfo> const& precursors, map_type& output) const;
  void processInPlace(InputTable& input, std::vector<PrecursorInfo> const& precursors, map_type& output) const;

  /// The whole run; exactly one of the two tables is expected.
  void _process(InputTable const* inputConst, InputTable* inputNonConst, std::vector<PrecursorInfo> const& precursors,
                map_type& output) const;
  /// Whether the callback reports cancellation (logged); false without callback.
  bool cancelRequested() const;
  /// Drops the output's clusters and assignments and the rows of its component table.
  static void cleanOutput(map_type& output);

  DeisotopingParameters const& deisotopingParameters() const { return m_params; }
  ClusterProcessingParams const& clusterProcessingParameters() const { return m_processing; }

private:
  DeisotopingParameters m_params;
  ClusterProcessingParams m_processing;
  qarn::mavo::IAlgorithmCallback* m_callback = nullptr;
  mutable qarn::logging::Logger m_logger;
  std::shared_ptr<DeferredRelease> m_release = std::make_shared<DeferredRelease>();
};

extern template class LcmsClusterDeisotoping<LcmsInputClusterTable>;
extern template class LcmsClusterDeisotoping<TimsInputClusterTable>;

}  // namespace qarn::algorithm::cluster_deisotoping
