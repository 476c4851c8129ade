#include "compound_builders.hpp"
#include "core_fixtures.hpp"
#include "synthetic_spectrum.hpp"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

namespace qarn::algorithm {
namespace {

using test::CoreRun;
using test::envelope;
using test::expectClaimsOfAFullRerun;
using test::PeakSpec;

// Peaks held by more than one kept component.
std::size_t sharedPeaksOf(MsDeconvolutionCompoundList const& list) {
  std::map<std::uint64_t, int> holders;
  for (auto const& compound : list.getCompounds())
    for (auto const& component : compound.getComponents())
      for (auto const& peak : component.getPeaks()) ++holders[peak.get<tags::Index>()];
  std::size_t shared = 0;
  for (auto const& [index, count] : holders) shared += count > 1 ? 1 : 0;
  return shared;
}

TEST(ClaimsOfKeptCompounds, EqualAFullRerunWithAnOverlapAndStorageGrowth) {
  // A (charge 3 at 800) is kept first; B (charge 4) is kept later and shares A's third isotope,
  // which it then claims. Four more compounds make the compound storage grow past its capacity.
  double const a = 800.0;
  double const b = a + 2 * compoundIsotopeSpacing / 3 - compoundIsotopeSpacing / 4;
  std::vector<PeakSpec> specs = envelope(a, 3, {8000.0f, 5000.0f, 2500.0f, 1000.0f});
  std::vector<PeakSpec> bPeaks = envelope(b, 4, {6000.0f, 0.0f, 1500.0f, 700.0f});
  bPeaks.erase(bPeaks.begin() + 1);  // its second isotope is A's third
  specs = specs + bPeaks + envelope(1100.0, 1, {7000.0f, 3500.0f, 1400.0f, 500.0f}) +
          envelope(650.0, 2, {6500.0f, 3000.0f, 1200.0f, 400.0f}) +
          envelope(1250.0, 1, {5500.0f, 2800.0f, 1100.0f, 410.0f}) +
          envelope(560.0, 2, {4000.0f, 1800.0f, 720.0f, 250.0f});
  CoreRun r(specs);
  r.run();

  std::vector<int> charges;
  for (auto const& compound : r.list.getCompounds()) charges.push_back(compound.getComponents()[0].charge.value_or(0));
  EXPECT_EQ(charges, (std::vector<int>{3, 1, 2, 4, 1, 2}));
  expectClaimsOfAFullRerun(r.list);
  // The shared peak (row 2, A's third isotope) belongs to B, kept after A.
  MsDeconvolutionComponent const* owner = r.list.getAssignedComponent(test::indexOffset + 2);
  ASSERT_NE(owner, nullptr);
  EXPECT_EQ(owner->getCompound(), &r.list.getCompounds()[3]);
  EXPECT_EQ(sharedPeaksOf(r.list), 1u);
}

TEST(ClaimsOfKeptCompounds, EqualAFullRerunOnADenseSpectrum) {
  // Two hundred compounds at random masses and charges, their lead charge states crowded into 400 to 700 m/z so that their
  // envelopes overlap.
  test::SpectrumRecipe recipe;
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> mz(400.0, 700.0);
  std::uniform_int_distribution<int> charge(1, 4);
  std::uniform_real_distribution<float> height(500.0f, 50000.0f);
  for (int i = 0; i < 200; ++i) {
    int const z = charge(rng);
    test::TruthCompound compound{mz(rng) * z, {{z, height(rng)}}};
    if (z < 4) compound.states.push_back({z + 1, height(rng) / 3});
    recipe.compounds.push_back(compound);
  }
  recipe.adductMass = hydrogenAtomMass;
  test::SyntheticSpectrum const spectrum = test::generateSpectrum(recipe);
  MsDeconvolutionCompoundList list;
  MsDeconvolution<MsDeconvolutionInputPeaklist>().process(spectrum.peaks, test::runParameters(recipe), list);
  ASSERT_GT(list.getCompounds().size(), 100u);
  // The fixture must exercise the last-claim-wins rule.
  ASSERT_GT(sharedPeaksOf(list), 0u);
  expectClaimsOfAFullRerun(list);
}

TEST(ClaimsOfKeptCompounds, CloneHasItsOwnComponentsWithTheSameClaimsAndPeaks) {
  double const a = 800.0;
  double const b = a + 2 * compoundIsotopeSpacing / 3 - compoundIsotopeSpacing / 4;
  std::vector<PeakSpec> specs = envelope(a, 3, {8000.0f, 5000.0f, 2500.0f, 1000.0f});
  std::vector<PeakSpec> bPeaks = envelope(b, 4, {6000.0f, 0.0f, 1500.0f, 700.0f});
  bPeaks.erase(bPeaks.begin() + 1);
  CoreRun r(specs + bPeaks + envelope(1100.0, 1, {7000.0f, 3500.0f, 1400.0f, 500.0f}));
  r.run();
  ASSERT_EQ(sharedPeaksOf(r.list), 1u);

  MsDeconvolutionCompoundList const copy = r.list.clone();
  // The original is untouched and the clone is equal to it, claim by claim, but every claim and
  // back reference points into the clone.
  ASSERT_EQ(copy.getCompounds().size(), r.list.getCompounds().size());
  ASSERT_EQ(copy.peaks.size(), r.list.peaks.size());
  EXPECT_EQ(copy.adductMass, r.list.adductMass);
  EXPECT_EQ(copy.adductName, r.list.adductName);
  for (std::size_t i = 0; i < copy.peaks.size(); ++i)
    EXPECT_EQ(copy.peaks.getRow(i).get<tags::Index>(), r.list.peaks.getRow(i).get<tags::Index>());
  ASSERT_EQ(copy.getAssignments().size(), r.list.getAssignments().size());
  for (auto const& [index, component] : r.list.getAssignments()) {
    MsDeconvolutionComponent const* mine = copy.getAssignedComponent(index);
    ASSERT_NE(mine, nullptr);
    EXPECT_NE(mine, component);
    std::size_t const at = static_cast<std::size_t>(component->getCompound() - r.list.getCompounds().data());
    EXPECT_EQ(mine->getCompound(), &copy.getCompounds()[at]);
  }
  EXPECT_EQ(copy.getUnassignedPeaks().size(), r.list.getUnassignedPeaks().size());
  expectClaimsOfAFullRerun(copy);
}

}  // namespace
}  // namespace qarn::algorithm
