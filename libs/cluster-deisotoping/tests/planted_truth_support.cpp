/*
 * Makes synthetic features with known properties and scores how well a list of isotope clusters
 * recovers them. A test plants features, has them simulated, runs a search and passes both sides
 * to the scoring, which compares every feature with every cluster. The scoring does not simulate
 * anything: it reads the isotope shares and m/z values already stored in each feature. Its results
 * are in the order of the features.
 */
#include "planted_truth_support.hpp"

#include <cmath>
#include <random>
#include <sstream>

namespace qarn::algorithm::cluster_deisotoping::test {

testdata::PlantedFeature planted(double mass, int z, double frame, double scan, double intensity, std::uint64_t seed) {
  // The generator is local and seeded per call, so the same mass and seed give the same formula
  // whatever ran before.
  std::mt19937_64 random(seed);
  testdata::PlantedFeature f;
  f.formula = testdata::peptideLikeFormula(mass, random);
  f.charge = z;
  f.apexFrame = frame;
  f.apexScan = scan;
  f.rtSigma = 2.5;
  f.scanSigma = 3.0;
  f.apexIntensity = intensity;
  return f;
}

double monoOf(testdata::PlantedFeature const& f) {
  // The envelope simulation writes into its argument, so it works on a copy and the caller's
  // feature stays as it was.
  testdata::PlantedFeature copy = f;
  testdata::simulateEnvelope(copy);
  return copy.monoMz();
}

std::vector<FeatureScore> scoreFeatures(std::vector<testdata::PlantedFeature> const& features,
                                        std::vector<std::shared_ptr<IsotopeClusterBase>> const& clusters,
                                        testdata::AcquisitionGrid const& grid, DeisotopingParameters const& params,
                                        bool ionMobility) {
  std::vector<FeatureScore> scores;
  for (testdata::PlantedFeature const& f : features) {
    FeatureScore score;
    double const mono = f.monoMz();
    std::size_t top = 0;
    for (std::size_t k = 0; k < f.isotopeShare.size(); ++k) {
      // The strict comparison keeps the lowest index when two isotopes have equal shares.
      if (f.isotopeShare[k] > f.isotopeShare[top]) top = k;
    }
    double const topMz = f.isotopeMz.empty() ? 0.0 : f.isotopeMz[top];
    float const apexRt = grid.frameRt(0) + grid.secondsPerFrame * static_cast<float>(f.apexFrame);
    // `rtSigma` is in frames: 2.5 frames give a reach of 7.5 frames, converted here to seconds.
    float const rtReach = 3.0f * grid.secondsPerFrame * static_cast<float>(f.rtSigma);
    // Mobility falls as the scan number rises: scan 0 lies at `mobilityHigh` and scan `scans - 1`
    // at `mobilityLow`, so N scans span N - 1 steps.
    double const scanStep = (static_cast<double>(grid.mobilityHigh) - grid.mobilityLow) / (grid.scans - 1.0);
    auto const apexMobility = static_cast<float>(grid.mobilityHigh - scanStep * f.apexScan);
    std::ostringstream detail;
    // The default of six significant digits would print 1000.001 as 1000 and hide the very mass
    // differences a failure message has to show.
    detail.precision(10);
    detail << f.formula << " z=" << f.charge << " mono=" << mono << " rt=" << apexRt << " mob=" << apexMobility << ":";
    for (auto const& c : clusters) {
      bool const atMono = std::abs(c->m_monoMz - mono) <= params.massTolerance;
      bool const elutes = std::abs(c->m_compoundRt - apexRt) <= rtReach;
      bool const holdsTop = c->m_mzInterval.lower - 0.01 <= topMz && topMz <= c->m_mzInterval.upper + 0.01;
      // With ion mobility the cluster needs both an interval holding the apex and its own mobility
      // within three sigma, which is 9 scan steps for `scanSigma` 3. Without it the check passes.
      bool const inMobility =
          !ionMobility || (c->m_mobInterval && c->m_mobInterval->contains(apexMobility) && c->m_mobility &&
                           std::abs(*c->m_mobility - apexMobility) <= 3.0 * scanStep * f.scanSigma);
      // A cluster that only covers the strongest isotope is kept as well, since a wrong charge
      // usually comes with a wrong monoisotopic m/z.
      if (!elutes || !inMobility || !(atMono || holdsTop)) continue;
      detail << " [z=" << c->m_charge << " mono=" << c->m_monoMz << " rt=" << c->m_compoundRt << " "
             << c->m_rtInterval << "]";
      // Covering the strongest isotope is not enough here: a hit needs the monoisotopic m/z, the
      // charge and the apex inside the retention-time interval.
      if (atMono && c->m_charge == f.charge && c->m_rtInterval.contains(apexRt)) score.found = true;
      if (c->m_charge != f.charge) score.wrongCharge = true;
    }
    // A correct cluster outweighs others of a different charge at the same place, whatever their
    // order in the list.
    if (score.found) score.wrongCharge = false;
    score.detail = detail.str();
    scores.push_back(score);
  }
  return scores;
}

DeisotopingParameters plantedParameters() {
  DeisotopingParameters p;
  p.chargeRange = boost::icl::discrete_interval<int>(1, 4);
  return p;
}

}  // namespace qarn::algorithm::cluster_deisotoping::test
