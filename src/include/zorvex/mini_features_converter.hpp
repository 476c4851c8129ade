#pragma once

#include <zorvex/feature_finder.hpp>
#include <zorvex/feature_tables.hpp>

#include <cluster-deisotoping/deisotoping_tables.hpp>
#include <cluster-deisotoping/result/deisotoped_cluster_map.hpp>
#include <mavo/parameters/i_parameterset.hpp>
#include <qarn/logging/logger.hpp>

#include <boost/mpl/vector.hpp>

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <type_traits>

namespace qarn::zvx {

/// Node body that turns the deisotoping result of one acquisition into the compact feature table
/// (one row per isotope cluster, ID = position) and the precursor-to-feature map. `FF` selects the
/// table (FeatureFinder3d or FeatureFinder4d), `ClusterTable` the clustering table of the
/// deisotoping result. Stateless apart from its logger; any number of bodies may run at once.
///
/// An isotope cluster with more isotope intensities than member handles ends the call with the
/// handle table's std::out_of_range; rows appended before stay.
template <class FF, class ClusterTable>
class MiniFeaturesConverter {
public:
  using cluster_map_type = qarn::algorithm::cluster_deisotoping::DeisotopedClusterMap<ClusterTable>;
  using feature_table_type = MiniFeatures<FF>;
  using input_typelist = boost::mpl::vector<cluster_map_type>;
  using output_typelist = boost::mpl::vector<feature_table_type, TriggerPrecursorAssignmentMap>;

  static constexpr bool kIonMobility = std::is_same_v<FF, FeatureFinder4d>;

  MiniFeaturesConverter() : logger_(qarn::logging::Logger::getLogger("qarn.zvx.MiniFeaturesConverter")) {}

  /// No parameters and no events.
  static void getParameterDefinition(qarn::mavo::IParameterSet&) {}
  static void getEventList(std::set<std::string>&) {}
  void setParameters(qarn::mavo::IParameterSet const&) {}

  /// Appends one row per isotope cluster to `features` and copies the precursor assignment into
  /// `assignments`.
  void process(cluster_map_type const& map, feature_table_type& features,
               TriggerPrecursorAssignmentMap& assignments) const;

private:
  mutable qarn::logging::Logger logger_;
};

template <class FF, class ClusterTable>
void MiniFeaturesConverter<FF, ClusterTable>::process(cluster_map_type const& map, feature_table_type& features,
                                                      TriggerPrecursorAssignmentMap& assignments) const {
  namespace tags = qarn::algorithm::tags;
  qarn::logging::LoggerStream(logger_, qarn::logging::Level::DEBUG)
      << "Converting deisotoped cluster map to zvx feature table.";

  features.reserve(features.size() + map.m_clusters.size());
  std::uint64_t k = 0;
  for (auto const& cluster : map.m_clusters) {
    typename feature_table_type::row_type row;
    row.template get<tags::ID>() = k;
    row.template get<tags::MZ>() = cluster.m_monoMz;
    row.template get<tags::RT>() = cluster.m_compoundRt;
    row.template get<tags::Intensity>() = cluster.m_peakIntensity;
    row.template get<tags::Area>() = cluster.m_area;
    row.template get<tags::Charge>() = cluster.m_charge;
    if constexpr (kIonMobility) {
      if (cluster.m_mobility) {
        float const mobility = *cluster.m_mobility;
        row.template get<tags::Mobility>() = mobility;
        // A mobility without an interval gets the point interval at that mobility.
        row.template get<MobilityInfoTag>() = cluster.m_mobInterval
                                                  ? MobilityInfo{cluster.m_mobInterval->lower, cluster.m_mobInterval->upper}
                                                  : MobilityInfo{mobility, mobility};
      } else {
        row.template get<tags::Mobility>() = 0.0f;
        row.template get<MobilityInfoTag>() = MobilityInfo{0.0f, 0.0f};
      }
    }
    row.template get<RtInfoTag>() = RtInfo{cluster.m_rtInterval.lower, cluster.m_rtInterval.upper, cluster.m_rtFwhm};

    FeatureMoreInfo& info = row.template get<FeatureInfoTag>();
    info.enforced = cluster.m_enforced ? 1 : 0;
    std::size_t const isotopeCount = cluster.m_isotopeIntensities.size();
    info.isotopes.reserve(isotopeCount);
    for (std::size_t j = 0; j < isotopeCount; ++j) {
      auto const& member = cluster.m_components.getRow(j);
      bool const mono = cluster.m_monoisotopicComponent && *cluster.m_monoisotopicComponent == member;
      info.isotopes.push_back(
          IsotopeTable::row_type(member.template get<tags::MZ>(), cluster.m_isotopeIntensities[j], mono));
    }
    info.monoisotopicPeaks = cluster.m_monoisotopicPeaks;
    if (!cluster.m_fineStructurePeaks.empty()) info.fineStructurePeaks = cluster.m_fineStructurePeaks;

    features.push_back(std::move(row));
    ++k;
  }
  assignments = map.m_assignments;
}

extern template class MiniFeaturesConverter<FeatureFinder4d, qarn::algorithm::cluster_deisotoping::TimsInputClusterTable>;
extern template class MiniFeaturesConverter<FeatureFinder3d, qarn::algorithm::cluster_deisotoping::LcmsInputClusterTable>;

}  // namespace qarn::zvx
