/*
 * Draws random small-molecule formulas with chlorine and bromine, simulates their envelopes and
 * writes them as pattern lines behind a block of synthetic decoys. halogenatedCompounds keeps
 * drawing until enough compounds fit the m/z window, and patternFileWith turns its features back
 * into masses.
 */
#include <deisotoping-testdata/halogenated_compounds.hpp>
#include <deisotoping-testdata/isotope_pattern_files.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <sstream>
#include <utility>

namespace qarn::testdata {
namespace {

constexpr double kElectronMass = 0.00054857990946;

/// The halogen counts (bromine, chlorine) the compounds cycle through.
constexpr std::array<std::pair<int, int>, 11> kHalogens{{
    {1, 0}, {2, 0}, {3, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {1, 1}, {1, 2}, {2, 1}, {2, 2}}};

// Both bounds are inclusive.
int pick(std::mt19937_64& random, int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }

}  // namespace

std::string smallMoleculeFormula(std::mt19937_64& random, int br, int cl) {
  int const c = pick(random, 5, 60);
  int const n = pick(random, 0, std::min(6, c / 4));
  int const o = pick(random, 1, std::max(1, std::min(12, c / 3)));
  // Halogens take the place of hydrogens: 20 carbons at a ratio of 1.5 give 30, less two Cl and
  // one Br leaves 27. At least one hydrogen remains.
  int const h = std::max(
      1, static_cast<int>(std::lround(c * std::uniform_real_distribution<double>(0.9, 1.8)(random))) - cl - br);
  std::ostringstream out;
  out << 'C' << c << 'H' << h;
  if (n > 0) out << 'N' << n;
  out << 'O' << o;
  if (pick(random, 0, 1) == 1) out << "S1";
  if (cl > 0) out << "Cl" << cl;
  if (br > 0) out << "Br" << br;
  return out.str();
}

std::vector<PlantedFeature> halogenatedCompounds(std::size_t count, HalogenatedMix const& mix, std::uint64_t seed) {
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<PlantedFeature> compounds;
  std::size_t kind = 0;
  while (compounds.size() < count) {
    PlantedFeature f;
    bool const plain = unit(random) < mix.plainShare;
    auto const [br, cl] = plain ? std::pair<int, int>{0, 0} : kHalogens[kind % kHalogens.size()];
    f.formula = smallMoleculeFormula(random, br, cl);
    f.charge = unit(random) < mix.chargeTwoShare ? 2 : 1;
    // Must be set before simulateEnvelope, which cuts the envelope at this share.
    f.minShare = mix.minShare;
    simulateEnvelope(f);
    // The whole envelope must lie 5 m/z inside the window. Rejected draws do not count, so the
    // window has to admit some compounds for the loop to end.
    if (f.isotopeMz.front() < mix.mzLow + 5.0 || f.isotopeMz.back() > mix.mzHigh - 5.0) continue;
    // Advances on acceptance alone, so a rejected halogen combination is tried again and the
    // accepted ones go through the table evenly.
    if (!plain) ++kind;
    compounds.push_back(std::move(f));
  }
  return compounds;
}

std::string patternFileWith(std::vector<PlantedFeature> const& compounds, std::size_t decoys, std::uint64_t seed) {
  std::string text = syntheticPatternTable(decoys, seed, 60.0, 2000.0, 0.3);
  for (PlantedFeature const& c : compounds) {
    std::vector<double> masses;
    std::vector<double> shares;
    for (std::size_t k = 0; k < std::min<std::size_t>(6, c.isotopeMz.size()); ++k) {
      // Charge times m/z is the ion's mass; one electron mass per charge is then added back. An
      // m/z of 250 at charge 2 gives about 500.0011.
      masses.push_back(c.charge * c.isotopeMz[k] + c.charge * kElectronMass);
      shares.push_back(c.isotopeShare[k] * 1e4);
    }
    text += isotopePatternLine(masses, shares);
  }
  return text;
}

}  // namespace qarn::testdata
