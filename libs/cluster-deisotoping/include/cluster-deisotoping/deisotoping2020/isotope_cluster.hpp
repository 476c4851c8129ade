#pragma once

#include <cluster-deisotoping/deisotoping2020/pattern_fit.hpp>
#include <cluster-deisotoping/geometry.hpp>
#include <cluster-deisotoping/isotope_cluster_base.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

namespace qarn::algorithm::cluster_deisotoping::deisotoping2020 {

/// The feature the 2020 search makes of an accepted pattern fit: the fit's per-position vectors,
/// the input-cluster ids of its positions, the monoisotopic m/z, and the compound's retention
/// time, mobility and intensity at the apex of a reference isotope (the seed, or for a seed in
/// the saturation range a member that agrees with the pattern and is not saturated there).
///
/// Only clusters of this class are compared with one another: another kind is a std::bad_cast.
class IsotopeCluster final : public IsotopeClusterBase {
public:
  /// Logic errors: "acceptance not evaluated", "seed cluster missing", "size mismatch in
  /// IsotopeCluster", "in _setMonoisotopicMz: no member isotope", "error in _getId",
  /// "Box3D::operator|=: both mobilities must be set or not set", "in IsotopeCluster::ctor:
  /// unknown featureIntervalMethod".
  IsotopeCluster(std::shared_ptr<InputDataBase const> const& input, PatternFit& fit,
                 DeisotopingParameters const& parameters, Point4D const& seedPoint, std::int32_t charge,
                 std::uint64_t id, std::optional<std::uint64_t> traceId);

  void print(std::shared_ptr<InputDataBase const> const& input, std::ostream& os, int indent) override;
  /// The seed's input cluster (no member of an accepted fit exceeds the seed).
  PeakCluster const* getMaxIsotope(std::shared_ptr<InputDataBase const> const& input) const override;
  /// The members in position order with their intensities and explained intensities.
  std::vector<SimpleIsotope> getIsotopes() override;
  /// The input-cluster ids of the members in position order.
  std::vector<std::uint64_t> getIsotopeIds() const;
  /// Preference, the first criterion that differs deciding: not enforced, no additional
  /// elements, the higher score (beyond 1e-7), the smaller absolute charge; equal clusters give
  /// false. `parameters` is not read. With `report`, the comparison is written there.
  bool betterThan(IsotopeClusterBase const& other, DeisotopingParameters const& parameters, std::ostream* report,
                  int indent) override;
  /// The explained intensity both share (per common input cluster the smaller of the two) as a
  /// fraction of this cluster's (`first`) and the other's (`second`) explained total.
  void computeOverlap(IsotopeClusterBase const& other, double& first, double& second) override;

  /// Measured intensity up to the pattern counts fully; a shortfall costs 2.2 times itself.
  double _getScore() const;
  /// The position whose apex fixes the compound (see the class description).
  std::size_t _getReferenceIndex(InputDataBase const& input, DeisotopingParameters const& parameters) const;
  /// The lowest member's m/z (`getRawMzCentroid`) shifted down by the pattern's m/z distance
  /// from position 0.
  void _setMonoisotopicMz(InputDataBase const& input, std::vector<double> const& masses);
  std::uint64_t _getId(std::size_t position) const;

  bool additionalElements = false;
  std::uint64_t seedIndex = 0;
  std::vector<float> pattern;
  std::vector<float> intensities;
  std::vector<float> explainedIntensities;
  std::vector<bool> membership;
  std::vector<std::optional<std::uint64_t>> clusterIds;
};

}  // namespace qarn::algorithm::cluster_deisotoping::deisotoping2020
