#pragma once

#include <ms-deconvolution/ms_deconvolution.hpp>

#include <cstddef>
#include <vector>

namespace qarn::algorithm::test {

/// One charge state of a planted compound: its charge magnitude and the intensity of its
/// monoisotopic (most intense) peak.
struct TruthChargeState {
  int charge;
  float mainIntensity;
};

/// A planted compound: its neutral monoisotopic mass and its charge states, the most intense
/// first. Each state is an averagine-like envelope of `isotopes` peaks whose intensities fall as
/// lambda^k / k! with lambda = mass / 1800 (below 1800 Da the monoisotopic peak is the highest).
struct TruthCompound {
  double mass;
  std::vector<TruthChargeState> states;
  int isotopes = 4;
};

/// What to plant in a spectrum.
struct SpectrumRecipe {
  std::vector<TruthCompound> compounds;
  /// Single peaks (m/z, intensity) without isotopes; they must lie clear of every envelope.
  std::vector<std::pair<double, float>> isolated;
  /// Weak peaks at random m/z in [mzLow, mzHigh], clear of every other peak.
  std::size_t noisePeaks = 0;
  float noiseLow = 50.0f;
  float noiseHigh = 300.0f;
  double mzLow = 150.0;
  double mzHigh = 1400.0;
  /// Signed adduct: m/z = mass / z + adductMass.
  double adductMass = 0.0;
  /// Peak widths are m/z / resolution.
  double resolution = 50000.0;
  /// Highest charge the deconvolution will try; the positions of every compound at every charge
  /// up to it are kept free of other peaks.
  int chargeMax = 4;
  unsigned seed = 7;
};

/// A generated spectrum with its truth. Rows are in ascending m/z; m/z values and intensities
/// are all distinct (the deconvolution's sorts are unstable).
struct SyntheticSpectrum {
  MsDeconvolutionInputPeaklist peaks;
  /// Per row: the planted compound (position in the recipe) and its charge, or -1 and 0 for
  /// isolated and noise peaks.
  std::vector<int> compoundOfRow;
  std::vector<int> chargeOfRow;

  /// Rows of one charge state of one compound, ascending.
  std::vector<std::size_t> rowsOf(int compound, int charge) const;
  /// Rows of isolated and noise peaks, ascending.
  std::vector<std::size_t> unclaimedRows() const;
};

/// Plants the recipe. A recipe whose isolated peaks come too close to an envelope (or to the
/// position of a compound at another charge) throws std::logic_error, so a fixture never
/// silently tests something else than it says.
SyntheticSpectrum generateSpectrum(SpectrumRecipe const& recipe);

/// Parameters of a run over a generated spectrum: charges 1 to recipe.chargeMax, peptides on a
/// time-of-flight instrument, threshold 1 % of the base peak, the recipe's resolution.
MsDeconvolutionParameters runParameters(SpectrumRecipe const& recipe);

}  // namespace qarn::algorithm::test
