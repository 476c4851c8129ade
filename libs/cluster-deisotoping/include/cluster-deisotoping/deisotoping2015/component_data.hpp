#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace qarn::algorithm::cluster_deisotoping::deisotoping2015 {

/// One candidate input cluster at one isotope position of a seed's component grid.
struct ComponentData {
  /// Isotope position relative to the seed: 0 the seed, -1, -2, ... below it (lower m/z), +1,
  /// +2, ... above it.
  std::int32_t pos = 0;
  /// m/z of the cluster at the seed's retention time (and mobility); for the seed, of the seed point.
  double mz = 0.0;
  /// Intensity of the cluster at that point (for a seed wide in mobility, read over the seed's
  /// area: findComponents); for the seed, of the seed point. A grid matched
  /// without what another ion explains holds only what is left of it here.
  float intensity = 0.0f;
  /// Intensity the cluster holds at that point, whatever was taken out of `intensity` for another
  /// ion: what the ions whose readings share the cluster claim together.
  float heldIntensity = 0.0f;
  /// Index of the cluster among the input clusters.
  std::uint64_t id = 0;
  /// Whether the cluster's elution correlates with the seed cluster; empty until the search
  /// evaluates it. Read through `correlates()`.
  std::optional<bool> correlatesFlag;
  /// Whether a cluster that does not correlate says nothing about co-elution either: an LC-MS
  /// piece lying within the seed's retention-time range where the seed's own profile shows no
  /// trend, or whose own samples show none, or a merged line (`mergedLine`) (Search::chargePass).
  /// Such a position counts neither for nor against the seed's correlated fraction.
  bool correlationUndecided = false;
  /// Whether the cluster is an isotope line of the seed's ion merged with a stronger line of
  /// another ion beside it (ion-mobility data: findComponents), `intensity` holding the seed ion's
  /// share of it. Its elution is mostly the other ion's and says nothing of co-elution.
  bool mergedLine = false;
  /// Whether the cluster was placed by its m/z centroid (ion-mobility data: findComponents) while
  /// its pixel at the seed position, a strong one, lies outside the interval and farther from the
  /// isotope's m/z than that centroid: at the seed position the cluster holds mostly a line beside
  /// the seed ion's, and `intensity` more than the seed ion's isotope (Match).
  bool offLinePixel = false;

  ComponentData() = default;
  ComponentData(std::int32_t pos, double mz, float intensity, std::uint64_t id)
      : pos(pos), mz(mz), intensity(intensity), heldIntensity(intensity), id(id) {}

  /// The correlation flag; a logic error "ComponentData::correlates: attribute not set" while it
  /// is empty.
  bool correlates() const;

  bool operator==(ComponentData const&) const = default;
};

/// The candidates of a seed and charge: one vector per isotope position (grid index i holds
/// position i - (h - 1), h the predictor's isotope count), each most intense first.
using ComponentGrid = std::vector<std::vector<ComponentData>>;

}  // namespace qarn::algorithm::cluster_deisotoping::deisotoping2015
