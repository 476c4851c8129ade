#pragma once

#include <chemicaltools/atom_composition.hpp>
#include <chemicaltools/isotopepatterns/pattern_calculation.hpp>

#include <sumformulaparser/sum_formula.hpp>

#include <boost/shared_ptr.hpp>

#include <string>
#include <vector>

namespace qarn::algorithm {

class IsotopeClusterTree;

/// Holds the atom composition of one molecule for isotope-pattern questions; the answering
/// forms derive from it. The composition is fixed at construction and never has a count below 0.
///
/// The operations keep no state and take no lock: separate simulators may be used on any threads
/// at once, and one simulator may answer from several threads (it is only read).
class SimulateIsotopePatternBase {
public:
  /// A copy of the composition (sharing its elements).
  explicit SimulateIsotopePatternBase(AtomComposition_t const& composition);
  /// The formula's atom counts converted against the process-wide element table (only read: an
  /// unknown symbol becomes a user-defined element that is not entered).
  explicit SimulateIsotopePatternBase(sumformula::CSumFormula const& formula);
  /// The (symbol, count) pairs converted against the process-wide element table.
  explicit SimulateIsotopePatternBase(ElementComposition_t const& pairs);
  /// The formula text parsed as a chemical formula (MIXEDMODE), then as for a `CSumFormula`.
  explicit SimulateIsotopePatternBase(std::string const& formulaText);
  virtual ~SimulateIsotopePatternBase();

  AtomComposition_t const& atomComposition() const { return composition_; }

  /// Throws `std::invalid_argument` "Broken element composition: An element cannot occur <0 times.
  /// '<symbol>' occurs <count, printf %f> times." for the first entry whose count is below 0, after
  /// logging it at ERROR on "qarn.algorithm.formulascoring.SimulateIsotopePatternBase.checkAtomComposition".
  void checkAtomComposition(AtomComposition_t const& composition) const;

  /// Fills `masses` (m/z) and `intensities` with the pattern of `composition` at `charge`, computed
  /// by an `IsotopeDistribution` with `algorithm`, `threshold` and `resolution`. Charge 0 gives
  /// neutral masses: the calculation runs at charge 1 and the electron mass is added back.
  ///
  /// Warnings on "qarn.algorithm.formulascoring.SimulateIsotopePatternFunctor.doCalculatePattern":
  /// a threshold below 0 ("Intensity threshold < 0. Do you know what you are doing?"; the
  /// calculation runs with it), an empty composition ("Formula atom composition object is empty.
  /// Not calculating anything."; both vectors are left exactly as they were), and a resolution of 0
  /// or below with a tree algorithm. Otherwise both vectors are emptied first; errors of the
  /// calculation pass through.
  static void doCalculatePattern(std::vector<double>& masses, std::vector<double>& intensities,
                                 AtomComposition_t const& composition, int charge, double threshold, double resolution,
                                 PatternCalculation::Algorithm algorithm);

  /// The isotope-cluster tree of a calculation with `algorithm` at `charge` (0 stays 0: neutral
  /// masses), or an empty pointer: for an empty composition, and for algorithms other than the
  /// tree algorithms (4 and 5), which always leave a tree, also when they fall back to emass.
  /// Warnings on "qarn.algorithm.formulascoring.SimulateIsotopePatternFunctor.
  /// doCalculateFineStructureWithStrings": a resolution of 0 or below ("Resolution is <= 0. Do you
  /// know what you are doing?"), a threshold below 0, an empty composition.
  boost::shared_ptr<IsotopeClusterTree> doCalculateFineStructureWithStrings(AtomComposition_t const& composition,
                                                                            int charge, double threshold,
                                                                            double resolution,
                                                                            PatternCalculation::Algorithm algorithm) const;

  /// Samples Gaussians of one FWHM (height maxIntensity x intensity_k at each peak m/z) on an
  /// equidistant axis: from `start` upwards in steps of 1 / samplingRate over |end - start| rounded
  /// to whole steps, plus one point. Start and end both 0 mean the first peak - 3 FWHM to the last
  /// peak + 3 FWHM (one point at 0 without peaks). The profile outputs are replaced.
  ///
  /// Errors, logged at ERROR on "qarn.algorithm.formulascoring.SimulateIsotopePatternFunctor.
  /// simulateProfile" and thrown as `std::runtime_error` before any output changes (numbers with six
  /// decimals): "SimulateIsotopePatternBase::simulateProfile: Size of mass and intensity vectors does
  /// not match.", "start and end must not be negative. start = <start>, end = <end>" (unless both
  /// are 0), "SamplingRate has to be positive for pattern simulation, but is <rate>",
  /// "maxIntensity has to be positive for pattern simulation, but is <value>", and an axis of more
  /// than `maxProfilePoints` points. TRACE: the point count and sigma.
  static void simulateProfile(std::vector<double>& profileMz, std::vector<double>& profileIntensities,
                              std::vector<double> const& mz, std::vector<double> const& intensities, double fwhm,
                              double maxIntensity, double samplingRate, double start, double end);

protected:
  AtomComposition_t composition_;
};

}  // namespace qarn::algorithm
