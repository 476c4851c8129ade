#pragma once

#include <clustering-testdata/synthetic_run.hpp>

#include <datastructures/lcms_map.hpp>

#include <cstddef>
#include <vector>

namespace qarn::testdata {

/// Gaps planted into the traces of an LC-MS map: the peaks of a feature (every isotope) are
/// removed from the spectra right after its elution apex. Gaps go to the plain features of at
/// least `gapMinSpectra` spectra on each side of the apex, in id order: first the one-spectrum
/// gaps, then the two-spectrum gaps.
struct LcmsGapSpec {
  std::size_t oneSpectrumGaps = 0;
  std::size_t twoSpectrumGaps = 0;
  std::size_t gapMinSpectra = 6;
};

/// An LC-MS map made from a generated run with the origin of every peak.
struct LcmsTestMap {
  algorithm::LCMSMap map;
  std::vector<SyntheticFeature> features;
  /// origins[s][k]: origin of peak k of spectrum s.
  std::vector<std::vector<PeakOrigin>> origins;
  std::size_t peakCount = 0;
  /// Features with planted gaps and the spectra they lost.
  std::vector<std::pair<std::uint32_t, std::vector<std::size_t>>> gaps;

  /// Origin of the peak of spectrum `spectrum` at exactly `mz`; std::out_of_range when none.
  PeakOrigin originOf(std::size_t spectrum, double mz) const;
};

/// Sums the run over mobility, frame by frame: the peaks one isotope of one feature left in the
/// frame's scans become one peak (summed intensity, intensity-weighted mean m/z), noise peaks
/// stay as they are; each spectrum's peaks are in ascending m/z (equal m/z by origin). Spectrum
/// s takes the RT and IndexRT of frame s, SpectrumId s + 1, Index the peak position and no
/// calibration. The run must have kept its origins (else std::invalid_argument).
LcmsTestMap sumOverMobility(SyntheticRun const& run, LcmsGapSpec const& gaps = {});

}  // namespace qarn::testdata
