/*
 * Plants features of known formula, charge and place in an ion-mobility and an LC-MS table, and
 * records which rows belong to which feature. makePlantedTables copies the features, has
 * simulateEnvelope fill in their isotopes, and adds one cluster per isotope to both tables before
 * the unrelated noise clusters. All noise comes from one engine seeded by the spec, so the order
 * of the steps is part of the result. randomFeatures and peptideLikeFormula supply input; their
 * features get envelopes and rows later, in makePlantedTables.
 */
#include <deisotoping-testdata/planted_features.hpp>

#include <clustering-testdata/isotope_envelope.hpp>

#include <chemicaltools/isotopepatterns/pattern_calculation.hpp>
#include <chemicaltools/isotopepatterns/simulate_isotope_pattern_peaks.hpp>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <stdexcept>

namespace qarn::testdata {
namespace {

constexpr double kReach = 3.5;

double uniform(std::mt19937_64& random, double a, double b) {
  return std::uniform_real_distribution<double>(a, b)(random);
}

double normal(std::mt19937_64& random) { return std::normal_distribution<double>(0.0, 1.0)(random); }

/// The simulated envelope of the formula at the charge: m/z ascending, shares of the largest.
}  // namespace

void simulateEnvelope(PlantedFeature& feature) {
  std::vector<double> masses;
  std::vector<double> intensities;
  algorithm::SimulateIsotopePatternPeaks const simulator(feature.formula);
  simulator(masses, intensities, feature.charge, 1e-4, 15000.0, algorithm::PatternCalculation::ROCKWOOD_EMASS);
  // Also guards the dereference of max_element below, which needs at least one peak.
  if (masses.empty()) throw std::invalid_argument("makePlantedTables: no pattern for " + feature.formula);
  double const largest = *std::max_element(intensities.begin(), intensities.end());
  // Cleared first, so simulating a feature again replaces its envelope instead of extending it.
  feature.isotopeMz.clear();
  feature.isotopeShare.clear();
  for (std::size_t k = 0; k < masses.size(); ++k) {
    // Intensities 40, 100, 60, 2 give shares 0.4, 1, 0.6, 0.02; a minimum share of 0.03 keeps the
    // first three.
    double const share = intensities[k] / largest;
    // The envelope starts at the monoisotopic peak whatever its share; later isotopes end at the
    // first one below the minimum share.
    if (k > 0 && share < feature.minShare) break;
    feature.isotopeMz.push_back(masses[k]);
    feature.isotopeShare.push_back(share);
  }
}

namespace {

LcmsInputClusterTable::row_type lcmsRow(algorithm::cluster_deisotoping::LcmsInputPeakList peaks, double mz, float rt,
                                        float intensity) {
  return LcmsInputClusterTable::row_type(mz, rt, intensity, std::move(peaks), algorithm::characteristic_points_type{});
}

/// The retention-time profile of a shape (its humps' frames, the scan axis ignored).
algorithm::cluster_deisotoping::LcmsInputPeakList lcmsPeaks(ClusterShape const& shape, AcquisitionGrid const& grid,
                                                            PeakNoise const& noise, std::optional<double> cap,
                                                            std::mt19937_64& random) {
  algorithm::cluster_deisotoping::LcmsInputPeakList peaks;
  double lo = INFINITY, hi = -INFINITY;
  for (Hump const& h : shape.humps) {
    lo = std::min(lo, h.apexFrame - kReach * h.rtSigma);
    hi = std::max(hi, h.apexFrame + kReach * h.rtSigma);
  }
  // Humps that lie beside the grid give first > last, so the loop does not run and the list stays
  // empty.
  long const first = static_cast<long>(std::max(0.0, std::ceil(lo)));
  long const last = static_cast<long>(std::min(static_cast<double>(grid.frames) - 1.0, std::floor(hi)));
  for (long f = first; f <= last; ++f) {
    double signal = 0.0;
    for (Hump const& h : shape.humps) {
      // There is no mobility factor: a frame has the intensity of the apex scan, not a sum over
      // scans, and yields at most one peak.
      signal += h.apexIntensity * gaussianProfile(static_cast<double>(f), h.apexFrame, h.rtSigma);
    }
    double intensity = signal * (1.0 + noise.intensityJitter * normal(random));
    // The cap comes after the noise, so a saturated top is flat at exactly the cap.
    if (cap) intensity = std::min(intensity, *cap);
    double const mz = shape.mz * (1.0 + 1e-6 * noise.mzJitterPpm * normal(random));
    if (!(intensity >= noise.detectionFloor)) continue;
    peaks.push_back(algorithm::cluster_deisotoping::LcmsInputPeakList::row_type(
        mz, grid.frameRt(static_cast<std::size_t>(f)), static_cast<float>(intensity)));
  }
  return peaks;
}

// Collects both tables. The per-row feature lists grow together with them, so a row number indexes
// either.
struct Generator {
  PlantedSpec const& spec;
  std::mt19937_64 random;
  PlantedTables out;

  explicit Generator(PlantedSpec const& s) : spec(s), random(s.seed) {}

  /// Adds one cluster of the shape to both tables (each only with enough peaks); the rows added.
  std::pair<std::optional<std::size_t>, std::optional<std::size_t>> add(ClusterShape const& shape,
                                                                        std::optional<double> cap,
                                                                        std::int64_t feature) {
    std::pair<std::optional<std::size_t>, std::optional<std::size_t>> rows;
    // The ion-mobility peaks are drawn before the LC-MS peaks from the same engine; swapping the
    // two would change both tables for a given seed.
    TimsInputPeakList tims = makePeakList(shape, spec.grid, spec.noise, random);
    if (cap) {
      auto& intensities = tims.getColumn<algorithm::tags::Intensity>();
      for (float& v : intensities) v = std::min(v, static_cast<float>(*cap));
    }
    // The shape needs at least one hump. Both callers pass exactly one.
    Hump const apex = shape.humps.front();
    float const rt = spec.grid.frameRt(static_cast<std::size_t>(std::max(0.0, apex.apexFrame)));
    if (tims.size() >= std::max<std::size_t>(spec.minPeaks, 1)) {
      // Taken before the push, when the size is the index of the new row.
      rows.first = out.tims.size();
      out.tims.push_back(TimsInputClusterTable::row_type(
          static_cast<std::int64_t>(out.tims.size()), 1, shape.mz, rt,
          spec.grid.scanMobility(static_cast<std::size_t>(std::max(0.0, apex.apexScan))), apex.apexIntensity,
          std::move(tims)));
      out.timsFeature.push_back(feature);
    }
    auto lcms = lcmsPeaks(shape, spec.grid, spec.noise, cap, random);
    // Tested apart from the other table: an isotope can have enough peaks across many scans there,
    // yet too few frames here, and then has a row in one table alone.
    if (lcms.size() >= std::max<std::size_t>(spec.minPeaks, 1)) {
      rows.second = out.lcms.size();
      out.lcms.push_back(lcmsRow(std::move(lcms), shape.mz, rt, static_cast<float>(apex.apexIntensity)));
      out.lcmsFeature.push_back(feature);
    }
    return rows;
  }

  void run() {
    if (spec.grid.frames < 1 || spec.grid.scans < 2) throw std::invalid_argument("makePlantedTables: grid too small");
    // Works on a copy, as the spec is const and envelopes and rows are written into the features.
    // Rows are appended, so the features should come with empty row lists.
    out.features = spec.features;
    for (std::size_t i = 0; i < out.features.size(); ++i) {
      PlantedFeature& feature = out.features[i];
      if (feature.charge == 0) throw std::invalid_argument("makePlantedTables: charge 0");
      simulateEnvelope(feature);
      for (std::size_t k = 0; k < feature.isotopeMz.size(); ++k) {
        ClusterShape shape;
        shape.mz = feature.isotopeMz[k];
        // The values follow the member order of Hump. The share scales the apex, so the most
        // abundant isotope gets the feature's full intensity.
        shape.humps.push_back(Hump{feature.apexFrame, feature.rtSigma, feature.apexScan, feature.scanSigma,
                                   feature.apexIntensity * feature.isotopeShare[k]});
        auto const rows = add(shape, feature.saturationCap, static_cast<std::int64_t>(i));
        // Isotopes without a row are skipped, so these lists can be shorter than isotopeMz and are
        // not indexed by isotope.
        if (rows.first) feature.timsRows.push_back(*rows.first);
        if (rows.second) feature.lcmsRows.push_back(*rows.second);
      }
    }
    // Noise comes after all features, so for a given seed its number does not alter the rows of
    // the features.
    for (std::size_t n = 0; n < spec.noiseClusters; ++n) {
      ClusterShape shape;
      shape.mz = uniform(random, spec.noiseMzLow, spec.noiseMzHigh);
      Hump h;
      h.apexFrame = uniform(random, 0.0, static_cast<double>(spec.grid.frames) - 1.0);
      h.apexScan = uniform(random, 0.0, static_cast<double>(spec.grid.scans) - 1.0);
      h.rtSigma = uniform(random, 1.0, 3.0);
      h.scanSigma = uniform(random, 1.5, 4.0);
      // Log-uniform, so both bounds must be positive. Between 50 and 2000 half of the draws lie
      // below about 316.
      h.apexIntensity = std::exp(uniform(random, std::log(spec.noiseIntensityLow), std::log(spec.noiseIntensityHigh)));
      shape.humps.push_back(h);
      // Marked -1 as belonging to no feature. Noise with too few peaks gets no row, so a table can
      // hold fewer than noiseClusters of them.
      add(shape, std::nullopt, -1);
    }
  }
};

}  // namespace

std::string peptideLikeFormula(double neutralMass, std::mt19937_64& random) {
  // Number of averagine residues in the mass. For 1111.254 Da this is 10, which without scatter
  // gives C49H78N14O15.
  double const residues = neutralMass / 111.1254;
  auto const count = [&](double perResidue) {
    // Scatters each element on its own by 3 %, so the formula's mass is near the requested one,
    // not equal to it.
    double const scatter = 1.0 + 0.03 * normal(random);
    return std::max<long>(1, std::lround(perResidue * residues * scatter));
  };
  long const c = count(4.9384);
  long const h = count(7.7583);
  long const n = count(1.3577);
  long const o = count(1.4773);
  // Truncation gives 0, 1 or 2 with equal chance, whatever the mass.
  long const s = static_cast<long>(uniform(random, 0.0, 3.0));
  std::ostringstream formula;
  formula << 'C' << c << 'H' << h << 'N' << n << 'O' << o;
  if (s > 0) formula << 'S' << s;
  return formula.str();
}

PlantedTables makePlantedTables(PlantedSpec const& spec) {
  Generator generator(spec);
  generator.run();
  return std::move(generator.out);
}

std::vector<PlantedFeature> randomFeatures(std::size_t count, AcquisitionGrid const& grid, double intensityLow,
                                           double intensityHigh, std::uint64_t seed) {
  std::mt19937_64 random(seed);
  std::vector<PlantedFeature> features;
  features.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    PlantedFeature f;
    f.formula = peptideLikeFormula(uniform(random, 800.0, 4000.0), random);
    f.charge = 1 + static_cast<std::int32_t>(uniform(random, 0.0, 4.0));
    // Rounding in the draw can return 4.0 itself, which would make the charge 5.
    f.charge = std::min(f.charge, 4);
    // Keeps the apex at least five cells from either edge, which takes a grid of at least 11
    // frames and 11 scans for the bounds to be in order.
    f.apexFrame = uniform(random, 5.0, static_cast<double>(grid.frames) - 6.0);
    f.apexScan = uniform(random, 5.0, static_cast<double>(grid.scans) - 6.0);
    f.rtSigma = uniform(random, 1.5, 4.0);
    f.scanSigma = uniform(random, 2.0, 5.0);
    f.apexIntensity = std::exp(uniform(random, std::log(intensityLow), std::log(intensityHigh)));
    features.push_back(std::move(f));
  }
  return features;
}

}  // namespace qarn::testdata
