#pragma once

#include <cluster-deisotoping/deisotoping2015/match.hpp>
#include <cluster-deisotoping/geometry.hpp>
#include <cluster-deisotoping/isotope_cluster_base.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

namespace qarn::algorithm::cluster_deisotoping::deisotoping2015 {

/// The feature hypothesis that the 2015 search makes of the best accepted match of a seed and a
/// charge: the common isotope-cluster fields (charge, monoisotopic m/z, retention times, intervals,
/// intensity, error, identifiers) and a full copy of the match, which ranks the cluster against
/// its competitors and decides their overlap.
///
/// Only clusters of this class are compared with one another: comparing with another kind of
/// isotope cluster is a std::bad_cast.
class IsotopeCluster final : public IsotopeClusterBase {
public:
  /// `seedPoint`: the seed's apex (or its largest point below the saturation threshold);
  /// `saturationPossible`: the seed's apex reaches the saturation threshold, so that the apex of
  /// a non-saturated member replaces the seed point as compound position. Logic errors: "in
  /// Match::getId: no component at this index" (no component at the most intense pattern
  /// position), "in IsotopeCluster::ctor: unknown featureIntervalMethod", "Box3D::operator|=:
  /// both mobilities must be set or not set".
  IsotopeCluster(std::shared_ptr<InputDataBase const> const& data, DeisotopingParameters const& params,
                 Point4D const& seedPoint, bool saturationPossible, Match match, std::int32_t charge, std::uint64_t id,
                 std::uint64_t seedId, std::optional<std::uint64_t> traceId);

  void print(std::shared_ptr<InputDataBase const> const& input, std::ostream& os, int indent) override;
  /// The input cluster of the most intense pattern position.
  PeakCluster const* getMaxIsotope(std::shared_ptr<InputDataBase const> const& input) const override;
  /// The member components in position order; the seed's own position is marked.
  std::vector<SimpleIsotope> getIsotopes() override;
  /// The ranking of the two matches' qualities with this cluster's parameters (`params` is not
  /// read); with `trace`, the comparison is written there.
  bool betterThan(IsotopeClusterBase const& other, DeisotopingParameters const& params, std::ostream* trace,
                  int indent) override;
  /// The member intensity both share (per shared input cluster the smaller of the two
  /// intensities) as a fraction of this cluster's (`first`) and of the other's (`second`) member
  /// intensity; for a charge z and a charge 2z cluster whose envelopes interleave, the smaller
  /// measure of interleavedOverlap where it applies.
  void computeOverlap(IsotopeClusterBase const& other, double& first, double& second) override;

  /// The match the cluster was made of, with whatever it computed since.
  Match match;
  /// The seed's cluster index.
  std::uint64_t seedId;
};

/// The union of the bounding boxes of the components' input clusters (each asked with
/// `centroidOnly` and `raw`); the box [0, 0] x [0, 0] without mobility for no component.
Box3D getComponentsBox(InputDataBase const& data, std::vector<ComponentData> const& components, bool centroidOnly,
                       bool raw);

}  // namespace qarn::algorithm::cluster_deisotoping::deisotoping2015
