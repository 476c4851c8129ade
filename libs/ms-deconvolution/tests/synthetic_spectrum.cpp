/*
 * Builds peak lists whose correct deconvolution is known beforehand, together with the parameters
 * for a run over them. Compound envelopes are laid down first, then the listed single peaks, then
 * random noise; the single peaks are tested against the envelopes and the noise against everything
 * placed before it. Sorting by m/z comes before the split into parallel per-row vectors, so one
 * row index addresses a peak, its compound and its charge. Pass the same recipe to the generator
 * and to the parameter function, because both use its adduct mass and resolution.
 */
#include "synthetic_spectrum.hpp"

#include <ms-deconvolution/deconvolution_constants.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>
#include <set>
#include <stdexcept>
#include <string>

namespace qarn::algorithm::test {

namespace {

// Distance in m/z that keeps a peak out of every isotope and related-peak search of another.
constexpr double clearance = 2.0;

// A peak with its truth attached, so that sorting by m/z cannot separate the two.
struct Planted {
  double mz;
  float intensity;
  int compound;
  int charge;
};

}  // namespace

std::vector<std::size_t> SyntheticSpectrum::rowsOf(int compound, int charge) const {
  std::vector<std::size_t> rows;
  for (std::size_t i = 0; i < compoundOfRow.size(); ++i)
    if (compoundOfRow[i] == compound && chargeOfRow[i] == charge) rows.push_back(i);
  return rows;
}

std::vector<std::size_t> SyntheticSpectrum::unclaimedRows() const {
  std::vector<std::size_t> rows;
  for (std::size_t i = 0; i < compoundOfRow.size(); ++i)
    if (compoundOfRow[i] < 0) rows.push_back(i);
  return rows;
}

// Envelopes are not tested against one another: two compounds may interleave, and only peaks of
// exactly equal m/z make the recipe fail.
SyntheticSpectrum generateSpectrum(SpectrumRecipe const& recipe) {
  std::vector<Planted> planted;
  std::vector<double> keepClear;  // envelope peaks and every compound's position at every charge
  for (std::size_t c = 0; c < recipe.compounds.size(); ++c) {
    TruthCompound const& compound = recipe.compounds[c];
    double const lambda = compound.mass / 1800.0;
    for (auto const& state : compound.states) {
      double factor = 1.0;
      for (int k = 0; k < compound.isotopes; ++k) {
        // Running product that yields lambda^k / k!. A mass of 900 has lambda 0.5 and the factors
        // 1, 0.5, 0.125 and about 0.021.
        if (k > 0) factor *= lambda / k;
        double const mz = (compound.mass + k * compoundIsotopeSpacing) / state.charge + recipe.adductMass;
        planted.push_back({mz, static_cast<float>(state.mainIntensity * factor), static_cast<int>(c), state.charge});
        keepClear.push_back(mz);
      }
    }
    // Covers charges the recipe does not plant as well: a mass of 900 with chargeMax 4 and no
    // adduct blocks 900, 450, 300 and 225.
    for (int z = 1; z <= recipe.chargeMax; ++z) keepClear.push_back(compound.mass / z + recipe.adductMass);
  }
  auto const isClear = [&keepClear](double mz) {
    return std::none_of(keepClear.begin(), keepClear.end(), [mz](double other) { return std::abs(mz - other) < clearance; });
  };
  for (auto const& [mz, intensity] : recipe.isolated) {
    if (!isClear(mz)) throw std::logic_error("synthetic spectrum: isolated peak at " + std::to_string(mz) + " is not clear");
    planted.push_back({mz, intensity, -1, 0});
  }
  // Added only after the loop above, so isolated peaks may lie close to one another while noise
  // still has to avoid them.
  for (auto const& [mz, intensity] : recipe.isolated) keepClear.push_back(mz);

  std::mt19937 rng(recipe.seed);
  std::uniform_real_distribution<double> position(recipe.mzLow, recipe.mzHigh);
  std::uniform_real_distribution<float> height(recipe.noiseLow, recipe.noiseHigh);
  for (std::size_t placed = 0, attempts = 0; placed < recipe.noisePeaks; ++attempts) {
    // Rejected positions count as attempts, so a crowded m/z range ends in an exception instead of
    // an endless loop. Ten noise peaks allow about 11000 draws.
    if (attempts > 1000 * (recipe.noisePeaks + 1)) throw std::logic_error("synthetic spectrum: no room for the noise");
    double const mz = position(rng);
    if (!isClear(mz)) continue;
    planted.push_back({mz, height(rng), -1, 0});
    keepClear.push_back(mz);
    ++placed;
  }

  std::sort(planted.begin(), planted.end(), [](Planted const& a, Planted const& b) { return a.mz < b.mz; });
  // After the sort equal m/z values are neighbours, so comparing adjacent rows finds every
  // duplicate.
  for (std::size_t i = 1; i < planted.size(); ++i)
    if (planted[i].mz == planted[i - 1].mz) throw std::logic_error("synthetic spectrum: two peaks of equal m/z");
  // Equal intensities would leave the anchor order to the unstable sort: nudge them apart.
  std::set<float> used;
  // Runs in m/z order: of two peaks at intensity 100 the lower m/z keeps it and the other moves to
  // the next larger float, and further if that is taken too.
  for (auto& p : planted) {
    while (!used.insert(p.intensity).second) p.intensity = std::nextafter(p.intensity, std::numeric_limits<float>::max());
  }

  SyntheticSpectrum spectrum;
  for (auto const& p : planted) {
    spectrum.peaks.push_back({p.mz, p.intensity, p.mz / recipe.resolution});
    spectrum.compoundOfRow.push_back(p.compound);
    spectrum.chargeOfRow.push_back(p.charge);
  }
  return spectrum;
}

MsDeconvolutionParameters runParameters(SpectrumRecipe const& recipe) {
  MsDeconvolutionParameters p;
  p.adductMass = recipe.adductMass;
  p.adductName = recipe.adductMass < 0.0 ? "-H" : "+H";
  p.massRange = MsDeconvolutionParameters::MassInterval(0.0, std::numeric_limits<double>::max(),
                                                        boost::icl::interval_bounds::right_open());
  p.chargeRange = MsDeconvolutionParameters::ChargeInterval(1, recipe.chargeMax, boost::icl::interval_bounds::right_open());
  p.relativeAbundanceThreshold = 0.01;
  p.absoluteIntensityFilter = 10.0;
  p.envelopeCutoff = 0.75;
  p.peakWidthEstimator = {PeakWidthBehavior::constantResolution, recipe.resolution};
  p.proteomics = true;
  p.instrumentType = InstrumentType::oTOF;
  p.scoreOffset = 0.002;
  p.highResolution = true;
  p.minNumPeaks = 3;
  return p;
}

}  // namespace qarn::algorithm::test
