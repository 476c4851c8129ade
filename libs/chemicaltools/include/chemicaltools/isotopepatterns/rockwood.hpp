#pragma once

#include <chemicaltools/atom_composition.hpp>

#include <fft/fft_mkl.hpp>

#include <vector>

namespace qarn::algorithm {

/// Isotope distributions by Fourier transforms (Rockwood's methods).
///
/// Each element's isotope pattern is placed on an integer mass grid (index = nominal mass minus
/// the element's rounded lowest mass), transformed, raised to the element's atom count in polar
/// form (modulus to the power n, phase times n, so that fractional counts such as averagine counts
/// work too; negative counts divide), multiplied across the elements and transformed back: the
/// distribution over nominal-mass offsets from the lightest combination, L = lowest nominal mass
/// of the composition.
///
/// The grid has N points, a power of two; it is cyclic, so probability beyond N - 1 wraps around
/// to the low indices. N comes from the composition's mass variance (`calcMassRange`) and is
/// doubled further until every single isotope offset fits, so no isotope wraps around by itself;
/// a composition that would need more than `maxGridLength` points throws `std::runtime_error`.
///
/// Calculations: `calculate1996` (the nominal distribution stretched onto the exact-mass axis by
/// the ratio of the exact-mass and nominal-mass spreads), `calculate2003` and `calculate2003mu`
/// (the accurate mean mass of every nominal peak from the distributions with one atom removed;
/// the latter in one pass through the transform domain), `calculateFullResolution` (an explicit
/// enumeration of the fine structure bounded by the 1996 result). Charges: a non-zero charge z
/// turns a mass M into (M - z x 0.00054857990946) / |z|.
///
/// One object serves one calculation on the thread that made it. It has a transform engine of its
/// own, which uses that thread's cache of prepared transforms (a transform of one length is
/// prepared once per thread, not once per calculation).
class Rockwood {
public:
  /// The largest grid a calculation may use (points).
  static constexpr int maxGridLength = 1 << 22;

  /// Copies the composition; `threshold` is a relative intensity, `resolution` the resolving power
  /// (used by `calculate2003` only).
  Rockwood(AtomComposition_t const& composition, int charge, double threshold, double resolution);

  /// True when no element pointer is empty.
  bool validAtomComposition(AtomComposition_t const& composition) const;

  /// Grid length for a mass variance v: the smallest power of two not below 25 x sqrt(v + 1) + 0.5
  /// truncated (32 for v = 0, 128 for v = 24); 1 when that is not a number or below 1, at most 2^30.
  static int calcMassRange(double variance);

  /// Sine and cosine of `angle` from t = tan(angle / 2): (2t / (1 + t^2), (1 - t^2) / (1 + t^2)).
  void sincos(double angle, double& sine, double& cosine) const;

  /// The transform of the whole distribution on a grid of re.size() points into (re, im); im is
  /// resized to match. Offsets are placed modulo the grid length.
  void genMuDomainIntResolutionFFT(AtomComposition_t const& composition, std::vector<double>& re,
                                   std::vector<double>& im);
  /// As above, and appends to the two lists, per entry with a count above 0 (in order; other
  /// entries are not listed), the transform of the composition with one atom of that entry
  /// removed. Without a listed entry (re, im) are left as they are.
  void genMuDomainIntResolutionFFT(AtomComposition_t const& composition, std::vector<double>& re,
                                   std::vector<double>& im, std::vector<std::vector<double>>& reducedRe,
                                   std::vector<std::vector<double>>& reducedIm);

  /// The distribution on a grid of out.size() points, normalised to maximum 1 or to sum 1 (a
  /// maximum or sum not above 0 leaves it unscaled). An empty element pointer throws
  /// `std::runtime_error` "Rockwood::CalcPeaksCore: Nullptr atom found in atom composition.".
  void CalcPeaksCore(AtomComposition_t const& composition, std::vector<double>& out, bool normalizeToMaximum);
  /// The distribution normalised to sum 1, and `reduced` replaced by one distribution per entry
  /// with a count above 0 (composition order): that entry with one atom removed, normalised to its
  /// own sum. An empty composition gives the single peak at index 0.
  void CalcPeaksCore(AtomComposition_t const& composition, std::vector<double>& out,
                     std::vector<std::vector<double>>& reduced);

  /// Appends (does not empty) the peaks whose intensity relative to the strongest is above the
  /// threshold, raised to 0.001 first when below it: for grid index m the mass
  /// (L - A_int) s + m s + A, A the average mass, A_int the integer average mass and
  /// s = sqrt(VarianceAve / VarianceInt) (1 when VarianceInt is 0).
  void calculate1996(std::vector<double>& masses, std::vector<double>& intensities);
  /// Empties both outputs, then gives the mean mass of every nominal peak whose intensity relative
  /// to the strongest is above the threshold (not raised). Only when 10 x |charge| is above the
  /// first mean mass divided by the resolution; otherwise (always at charge 0) the result is empty
  /// and a WARN says why, on "qarn.algorithm.chemicaltools.Rockwood.calculate2003".
  /// An isotope lighter than the element's lightest abundant one throws `std::runtime_error`
  /// "Rockwood::calculate2003: Isotope shift < 0. Aborting.".
  void calculate2003(std::vector<double>& masses, std::vector<double>& intensities);
  /// As `calculate2003` in a single transform pass, without the resolution condition; the
  /// threshold is raised to 0.0001 first. Isotope order error: "Rockwood::calculate2003mu: isotope
  /// shift < 0". Peaks whose mean mass is exactly 0 are left out.
  void calculate2003mu(std::vector<double>& masses, std::vector<double>& intensities);
  /// Replaces the outputs by the fine structure: atom by atom, combinations (merged within 1e-6 u)
  /// below the heaviest 1996 peak, pruned (combinations of probability below 1e-12 are not
  /// extended, new ones need more than 1e-9, and after each element probabilities below 1e-6
  /// become 0), in mass order, with probability above the squared threshold (threshold raised to
  /// 0.001 first). Intensities are absolute probabilities. Counts are truncated to whole atoms;
  /// entries of 0.5 atoms or fewer are left out.
  void calculateFullResolution(std::vector<double>& masses, std::vector<double>& intensities);

  /// The generators below, like the ones above, throw the empty-element-pointer error of
  /// `CalcPeaksCore` for an entry without element.
  ///
  /// Analytic transform on absolute nominal masses, for each index k of re (grid length G, shift
  /// s): the product over the entries of (sum of a_i exp(2 pi i nu_i k / G))^count, conjugated and
  /// turned by 2 pi k s / G. `im` is resized to re.size().
  void genMuDomainIntResolution(AtomComposition_t const& composition, std::vector<double>& re,
                                std::vector<double>& im, int gridLength, int shift);
  /// As above on the isotope masses wrapped onto the grid (`SumFormulaProperties::WrapMasses` with
  /// charge -1 and period G), without shift.
  void genMuDomainFullDist(AtomComposition_t const& composition, std::vector<double>& re, std::vector<double>& im,
                           int gridLength);

  double getThreshold() const { return threshold; }
  double getResolution() const { return resolution; }
  int getCharge() const { return charge; }
  AtomComposition_t const& getAtomComposition() const { return atomComposition; }

private:
  /// `calcMassRange` of the composition's variance, doubled until every isotope offset fits;
  /// throws when beyond `maxGridLength`.
  int gridLength() const;
  /// Throws the empty-element-pointer error of `CalcPeaksCore` when an entry has no element.
  static void requireElements(AtomComposition_t const& composition);
  /// The mean-mass core of both 2003 methods: adds to `meanMass` the mass defects of every entry
  /// with a positive count, using reduced distribution `reduced(position)` for it.
  template <class Reduced>
  void accumulateMassDefects(std::vector<double> const& distribution, std::vector<double>& meanMass,
                             Reduced reduced, char const* shiftError);
  /// Fills `grid` (zeroed first) with the element's abundant isotopes at their offsets.
  static void placeElement(Element const& element, std::vector<double>& grid);
  double chargedMass(double mass) const;

  AtomComposition_t atomComposition;
  int charge;
  double threshold;
  double resolution;
  fft::FFTmkl<double> fft;
};

}  // namespace qarn::algorithm
