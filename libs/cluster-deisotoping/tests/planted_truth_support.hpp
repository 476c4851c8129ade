#pragma once

#include <cluster-deisotoping/isotope_cluster_base.hpp>
#include <cluster-deisotoping/parameters/deisotoping_parameters.hpp>

#include <deisotoping-testdata/planted_features.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Scoring of deisotoping results against planted features.
namespace qarn::algorithm::cluster_deisotoping::test {

/// How one planted feature was found.
struct FeatureScore {
  /// A cluster of the right charge and monoisotopic m/z within the tolerance, whose compound
  /// retention time lies within the feature's elution (apex ± 3 sigma) and whose retention-time
  /// (and mobility) interval holds the feature's apex.
  bool found = false;
  /// Not found, but a cluster at the feature's monoisotopic m/z or at its most abundant isotope
  /// reports another charge.
  bool wrongCharge = false;
  /// A description of the nearest clusters, for failure messages.
  std::string detail;
};

/// Scores every feature against the clusters. `ionMobility` checks the mobility too.
std::vector<FeatureScore> scoreFeatures(std::vector<testdata::PlantedFeature> const& features,
                                        std::vector<std::shared_ptr<IsotopeClusterBase>> const& clusters,
                                        testdata::AcquisitionGrid const& grid, DeisotopingParameters const& params,
                                        bool ionMobility);

/// A feature of a peptide-like formula of about `mass` Da (the formula drawn from `seed`), with the
/// elution and mobility widths the planted-feature tests use.
testdata::PlantedFeature planted(double mass, int z, double frame, double scan, double intensity,
                                 std::uint64_t seed = 7);

/// The monoisotopic m/z of a feature (simulated alone).
double monoOf(testdata::PlantedFeature const& f);

/// The search's parameters for the planted features: charges 1 to 4.
DeisotopingParameters plantedParameters();

}  // namespace qarn::algorithm::cluster_deisotoping::test
