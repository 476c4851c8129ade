/*
 * Draws random fragments of a precursor and keeps those whose whole isotope envelope fits the m/z
 * limits, with fragments and weights held at matching indices.
 */
#include <synthcommon/fragment_drafts.hpp>

#include <synthcommon/isotopes.hpp>

#include <algorithm>

namespace synthcommon {

double FragmentDrafts::weightSum() const {
  double sum = 0.0;
  for (double w : weights) {
    sum += w;
  }
  return sum;
}

FragmentDrafts draftFragments(Rng& rng, const FeatureTruth& precursor, std::uint32_t precursorId,
                              const FragmentLimits& limits) {
  FragmentDrafts drafts;
  const double mass = precursor.neutralMass;
  const double low = std::max(limits.lowestMass, 0.12 * mass);
  const double high = mass - 40.0;
  // The count limits attempts, not results: rejected draws are not repeated. A precursor too light
  // for low < high yields no fragments.
  for (std::uint32_t j = 0; j < limits.count && low < high; ++j) {
    const double fragmentMass = rng.uniform(low, high);
    const int z = (precursor.charge >= 2 && fragmentMass > 700.0 && rng.uniform() < 0.3) ? 2 : 1;
    const double weight = rng.logUniform(0.05, 1.0);
    const double mz = mzFromMass(fragmentMass, z, limits.polaritySign);
    FragmentTruth f;
    f.precursor = precursorId;
    f.charge = z;
    f.neutralMass = fragmentMass;
    f.monoisotopicMz = mz;
    f.isotopes = isotopeEnvelope(mz, z, fragmentMass);
    // The weight is already drawn here, so changing mzLow or mzHigh does not shift the random
    // sequence.
    if (mz < limits.mzLow || f.isotopes.mz.back() > limits.mzHigh) {
      continue;
    }
    drafts.fragments.push_back(std::move(f));
    drafts.weights.push_back(weight);
  }
  return drafts;
}

}  // namespace synthcommon
