/*
 * Runs the whole deconvolution on a generated spectrum whose content is known and checks that
 * exactly the planted compounds come back. The recipe yields both the input peaks and the truth:
 * masses, charges and the input rows of each charge state. The comparison goes by position and by
 * row number, once for each sign of the adduct mass.
 */
#include "synthetic_spectrum.hpp"

#include <ms-deconvolution/deconvolution_constants.hpp>
#include <ms-deconvolution/ms_deconvolution.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace qarn::algorithm {
namespace {

using test::generateSpectrum;
using test::runParameters;
using test::SpectrumRecipe;
using test::SyntheticSpectrum;
using test::TruthCompound;

// Four compounds: two charge states, one, three (found upward, then downward) and a lone charge
// 4; two isolated peaks above the anchor threshold and weak noise below it.
SpectrumRecipe plantedRecipe(double adductMass) {
  SpectrumRecipe r;
  // Results are compared by index, so compounds and their charge states must be listed in the
  // order in which the deconvolution returns them. Here the first states fall from 40000 to 20000
  // in intensity.
  r.compounds = {
      {1184.6, {{2, 40000.0f}, {3, 15000.0f}}},
      {812.4, {{1, 30000.0f}}},
      {1320.7, {{3, 25000.0f}, {4, 10000.0f}, {2, 12000.0f}}},
      {1050.5, {{4, 20000.0f}}},
  };
  r.isolated = {{520.0, 18000.0f}, {950.3, 8000.0f}};
  r.noisePeaks = 40;
  r.adductMass = adductMass;
  return r;
}

// The rows are those of the input list, and sorting them makes the comparison independent of the
// order of peaks within a component.
std::vector<std::size_t> inputRowsOf(MsDeconvolutionComponent const& component) {
  std::vector<std::size_t> rows;
  for (auto const& p : component.getPeaks()) rows.push_back(p.get<tags::Index>());
  std::sort(rows.begin(), rows.end());
  return rows;
}

TEST(DeconvolutionOfASyntheticSpectrum, FindsThePlantedCompoundsInBothPolarities) {
  for (double adduct : {hydrogenAtomMass, -hydrogenAtomMass}) {
    SCOPED_TRACE(adduct);
    SpectrumRecipe const recipe = plantedRecipe(adduct);
    SyntheticSpectrum const spectrum = generateSpectrum(recipe);
    MsDeconvolutionCompoundList list;
    MsDeconvolution<MsDeconvolutionInputPeaklist> const body;
    body.process(spectrum.peaks, runParameters(recipe), list);

    // The recipe gives charges as magnitudes; a negative adduct mass makes the reported ones
    // negative.
    int const sign = adduct > 0.0 ? 1 : -1;
    ASSERT_EQ(list.getCompounds().size(), recipe.compounds.size());
    for (std::size_t c = 0; c < recipe.compounds.size(); ++c) {
      SCOPED_TRACE(c);
      TruthCompound const& truth = recipe.compounds[c];
      MsDeconvolutionCompound const& found = list.getCompounds()[c];
      EXPECT_NEAR(found.neutralMass, truth.mass, 1e-6);
      EXPECT_TRUE(std::isfinite(found.rmse));
      ASSERT_EQ(found.getComponents().size(), truth.states.size());
      for (std::size_t s = 0; s < truth.states.size(); ++s) {
        MsDeconvolutionComponent const& component = found.getComponents()[s];
        EXPECT_EQ(component.charge, sign * truth.states[s].charge);
        EXPECT_EQ(inputRowsOf(component), spectrum.rowsOf(static_cast<int>(c), truth.states[s].charge));
        EXPECT_TRUE(component.statistics.has_value());
        // The back pointer must lead to the very compound held in the list, not to an equal copy.
        EXPECT_EQ(component.getCompound(), &found);
      }
    }
    // The peaks left over must be exactly the isolated and noise peaks, so a compound that
    // swallows one of them fails here even if its mass is right.
    std::vector<std::size_t> unclaimed;
    for (auto const& p : list.getUnassignedPeaks()) unclaimed.push_back(p.get<tags::Index>());
    std::sort(unclaimed.begin(), unclaimed.end());
    EXPECT_EQ(unclaimed, spectrum.unclaimedRows());
    EXPECT_EQ(list.adductMass, adduct);
  }
}

}  // namespace
}  // namespace qarn::algorithm
