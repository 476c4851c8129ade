#pragma once

#include <cluster-deisotoping/simple_isotope.hpp>

#include <datastructures/closed_interval.hpp>

#include <cstdint>
#include <memory>
#include <vector>

// Self-contained records of isotope clusters and hypotheses for the debug plots and the
// comparison of two deisotoping results: copies of what the input clusters say, so that they
// outlive the input data.
namespace qarn::algorithm::cluster_deisotoping {

class InputDataBase;

/// One member cluster of a hypothesis or an isotope cluster.
struct ClusterToPlot {
  /// The member's m/z interval (of its processed representation).
  ClosedInterval<double> m_mzInterval;
  /// The member's retention-time interval (of its processed representation).
  ClosedInterval<double> m_rtInterval;
  double m_mzCentroid = 0.0;
  /// The member's intensity within the isotope cluster.
  double m_intensity = 0.0;
  /// The member's cluster index in the input data.
  std::uint64_t m_clusterId = 0;
  /// Set by the plots on members they highlight; false when made from an isotope cluster.
  bool m_marked = false;

  bool operator==(ClusterToPlot const&) const = default;
};

/// The members of one hypothesis.
struct ConnectedClustersToPlot {
  std::int32_t m_charge = 0;
  /// The hypothesis' retention time.
  double m_rt = 0.0;
  /// In member order.
  std::vector<ClusterToPlot> m_clusters;
  /// The position of the flagged member (the last one when several are flagged, 0 when none is).
  std::uint64_t m_flaggedIndex = 0;

  bool operator==(ConnectedClustersToPlot const&) const = default;
};

/// A whole isotope cluster.
struct IsotopeClusterToPlot {
  ClosedInterval<double> m_rtInterval;
  /// The feature's retention time.
  double m_rt = 0.0;
  /// The monoisotopic m/z.
  double m_mz = 0.0;
  /// The pattern-fit error.
  double m_error = 0.0;
  std::uint64_t m_id = 0;
  /// The members, at the pattern-fit retention time.
  ConnectedClustersToPlot m_connected;

  bool operator==(IsotopeClusterToPlot const&) const = default;
};

/// The plot record of the clusters `members` (cluster indices into `input`) at retention time
/// `rt` and charge `charge`. A logic error "in makeConnectedClustersToPlot: no such cluster" for
/// an index outside the input or an empty slot.
ConnectedClustersToPlot makeConnectedClustersToPlot(std::shared_ptr<InputDataBase const> const& input,
                                                    std::vector<SimpleIsotope> const& members, double rt,
                                                    std::int32_t charge);

}  // namespace qarn::algorithm::cluster_deisotoping
