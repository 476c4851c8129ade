#pragma once

#include <deisotoping-testdata/cluster_table.hpp>

#include <cluster-deisotoping/deisotoping_tables.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

// Generated clustering outputs with planted peptide-like features for the tests and benchmarks of
// the deisotoping search: one cluster per isotope of each feature's envelope, the envelope
// simulated from the feature's sum formula by the chemistry library (not from averagine), at a
// known charge, retention time and mobility, with intensity and m/z noise and unrelated noise
// clusters. The same features give an ion-mobility table and an LC-MS table (the retention-time
// profile alone). Reproducible from a seed.
namespace qarn::testdata {

using algorithm::cluster_deisotoping::LcmsInputClusterTable;

/// One planted feature.
struct PlantedFeature {
  /// Peptide-like sum formula, e.g. "C50H80N14O15S1".
  std::string formula;
  std::int32_t charge = 1;
  /// Apex in grid units (fractional frame and scan) with the profile's widths.
  double apexFrame = 0.0;
  double rtSigma = 2.0;
  double apexScan = 0.0;
  double scanSigma = 3.0;
  /// Apex intensity of the most abundant isotope.
  double apexIntensity = 1e4;
  /// Intensities above this value are reported as this value (a detector at saturation).
  std::optional<double> saturationCap;
  /// Isotopes whose share of the most abundant one is below this are not generated.
  double minShare = 0.03;

  // Filled by the generator.
  /// The simulated isotope m/z values at `charge` (the first is the monoisotopic m/z) and their
  /// shares of the most abundant one.
  std::vector<double> isotopeMz;
  std::vector<double> isotopeShare;
  /// Rows of the feature's clusters in the ion-mobility and in the LC-MS table (isotopes whose
  /// cluster had too few peaks are missing).
  std::vector<std::size_t> timsRows;
  std::vector<std::size_t> lcmsRows;

  double monoMz() const { return isotopeMz.empty() ? 0.0 : isotopeMz.front(); }
};

/// What to generate.
struct PlantedSpec {
  AcquisitionGrid grid;
  PeakNoise noise{10.0, 0.05, 3.0};
  std::vector<PlantedFeature> features;
  /// Unrelated single clusters of random m/z, place and size.
  std::size_t noiseClusters = 0;
  double noiseMzLow = 300.0;
  double noiseMzHigh = 1500.0;
  double noiseIntensityLow = 50.0;
  double noiseIntensityHigh = 2000.0;
  std::size_t minPeaks = 3;
  std::uint64_t seed = 1;
};

struct PlantedTables {
  TimsInputClusterTable tims;
  LcmsInputClusterTable lcms;
  /// The features with their simulated envelopes and rows.
  std::vector<PlantedFeature> features;
  /// Per table row: the feature it belongs to, -1 for noise.
  std::vector<std::int64_t> timsFeature;
  std::vector<std::int64_t> lcmsFeature;
};

/// A peptide-like formula of about `neutralMass` Da: averagine element counts per residue mass,
/// each scattered by a few per cent, with 0 to 2 sulphur atoms.
std::string peptideLikeFormula(double neutralMass, std::mt19937_64& random);

/// Fills the feature's `isotopeMz` and `isotopeShare` from its formula and charge.
void simulateEnvelope(PlantedFeature& feature);

/// Simulates each feature's envelope at its charge and generates both tables.
PlantedTables makePlantedTables(PlantedSpec const& spec);

/// `count` features of random formula (neutral mass 800 to 4000 Da), charge 1 to 4, place and
/// size on the grid; intensities log-uniform in [`intensityLow`, `intensityHigh`].
std::vector<PlantedFeature> randomFeatures(std::size_t count, AcquisitionGrid const& grid, double intensityLow,
                                           double intensityHigh, std::uint64_t seed);

}  // namespace qarn::testdata
