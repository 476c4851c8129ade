// Plausibility of the heights of two neighbouring isotope peaks: mass-banded expectations for
// peptides (averagine-like envelopes) and a symmetric ratio test for small molecules. The +50
// offsets and the ratios of the first tests are single precision, the products double.
#include <ms-deconvolution/ms_deconvolution_v2.hpp>

#include <algorithm>

namespace qarn::algorithm {

// The names refer to m/z, not height: the left walk passes its candidate as lighter and the
// previous peak as heavier, the right walk the reverse. Cost matters only without proteomics,
// `first` only with it.
bool MsDeconvolutionV2::checkIsotopeHeightLeft(double mass, double cost, float lighter, float heavier,
                                               bool first) const {
  if (params_.proteomics) return checkProteomicsIsotopeHeightLeft(mass, lighter, heavier, first);
  return checkSMIIsotopeHeight(mass, cost, lighter, heavier);
}

bool MsDeconvolutionV2::checkIsotopeHeightRight(double mass, double cost, float lighter, float heavier,
                                                bool first) const {
  if (params_.proteomics) return checkProteomicsIsotopeHeightRight(mass, lighter, heavier, first);
  return checkSMIIsotopeHeight(mass, cost, lighter, heavier);
}

bool MsDeconvolutionV2::checkSMIIsotopeHeight(double mass, double cost, float lighter, float heavier) const {
  if (!(cost < 0.1 && mass < 2000.0)) return false;
  float const ratio = std::min(lighter, heavier) / std::max(lighter, heavier);
  double const relativeMass = mass / 2000.0;
  // The required ratio grows with mass: at 1000 it is 0.5 * 0.5 + 0.05 = 0.30, so heights of 100
  // and 40 pass, while 100 and 25 fail.
  return ratio > relativeMass * relativeMass + 0.05;
}

bool MsDeconvolutionV2::checkProteomicsIsotopeHeightRight(double mass, float lighter, float heavier, bool first) const {
  // The divisor is the candidate's intensity, which the search has already required to be above
  // zero.
  float const ratio = lighter / heavier;
  if (ratio > (mass < 200.0 ? 200.0f : 100.0f)) return false;
  float const L = lighter + 50.0f;
  float const H = heavier + 50.0f;
  if (first) {
    if (L > H) {
      // At mass 400, heights of 200 and 60 become 250 and 110 and pass (125 > 110); 200 and 80
      // fail against 130.
      if (mass < 500.0) return 0.5 * L > H;
      if (mass < 750.0) return 0.7 * L > H;
      if (mass < 1000.0) return 0.9 * L > H;
      return true;
    }
    if (mass < 1400.0) return false;
    if (mass < 2000.0) return L > 0.6 * H;
    return L > 0.4 * H;
  }
  // Past the first step, a rise of less than a fifth passes at any mass; a steeper one needs a
  // mass of at least 2000.
  if (1.2 * L > H) return true;
  if (mass < 2000.0) return false;
  if (mass < 4000.0) return L > 0.6 * H;
  return L > 0.4 * H;
}

bool MsDeconvolutionV2::checkProteomicsIsotopeHeightLeft(double mass, float lighter, float heavier, bool first) const {
  if (heavier / lighter > 50.0f) return false;
  // For an ion trap the height demanded of the lighter peak drops by a quarter.
  double const m = params_.instrumentType == InstrumentType::IonTrap ? 0.75 : 1.0;
  float const L = lighter + 50.0f;
  float const H = heavier + 50.0f;
  if (first) {
    if (L > H) {
      if (lighter > 10.0 * heavier) return false;
      if (mass < 500.0) return 0.5 * L > m * H;
      if (mass < 750.0) return 0.7 * L > m * H;
      if (mass < 1000.0) return 0.9 * L > m * H;
      return true;
    }
    if (heavier > 10.0 * lighter) return false;
    if (mass < 1000.0) return false;
    if (mass < 1400.0) return L > 0.9 * m * H;
    if (mass < 2000.0) return L > 0.6 * m * H;
    if (mass < 6000.0) return L > 0.4 * m * H;
    return L > 0.2 * m * H;
  }
  // Beyond the first step to the left, masses under 2000 are refused, so such an envelope gains at
  // most one peak through this test.
  if (lighter > 10.0 * heavier || mass < 2000.0) return false;
  if (mass < 2800.0) return L > 0.4 * m * H;
  if (mass < 4000.0) return L > 0.25 * m * H;
  if (mass < 7000.0) return L > 0.2 * m * H;
  return L > 0.15 * m * H;
}

}  // namespace qarn::algorithm
