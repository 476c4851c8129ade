/*
 * Calculates the isotope pattern of one atom composition and charge with the algorithm the caller
 * picks. CalcIsotopeDistribution dispatches to one of the CalcPeaks methods, which fill the
 * parallel lists masses and intensities and record in lastCalculationType what actually produced
 * them. The tree path also keeps its tree for the formulas and falls back to the emass engine when
 * the composition is too large. The getters and the stream output read the latest result, so a
 * calculation has to come before them.
 */
#include <chemicaltools/isotopepatterns/isotope_distribution.hpp>

#include <chemicaltools/chemical_calculator.hpp>
#include <chemicaltools/isotopepatterns/apply_threshold.hpp>
#include <chemicaltools/isotopepatterns/isotope_cluster_tree.hpp>
#include <chemicaltools/isotopepatterns/rockwood.hpp>
#include <chemicaltools/isotopepatterns/rockwood_emass.hpp>

#include <qarn/diag/throw.hpp>
#include <qarn/logging/logger.hpp>

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <ostream>
#include <stdexcept>

namespace qarn::algorithm {

namespace {

// Far below any practical threshold: the engine prunes only negligible terms, and the caller's
// threshold is applied to the finished peaks.
constexpr double emassPruningLimit = 1e-99;

}  // namespace

// The composition is copied into a shared constant object, so later changes to the caller's
// composition have no effect here.
IsotopeDistribution::IsotopeDistribution(AtomComposition_t const& composition, int charge)
    : atomComposition(boost::make_shared<AtomComposition_t const>(composition)), charge(charge) {}

IsotopeDistribution::~IsotopeDistribution() = default;

void IsotopeDistribution::CalcIsotopeDistribution(PatternCalculation::Algorithm algorithm, double threshold,
                                                  double resolution) {
  auto logger = logging::Logger::getLogger("qarn.algorithm.chemicaltools.IsotopeDistribution");
  auto trace = [&logger](char const* text) { logging::LoggerStream(logger, logging::Level::TRACE) << text; };
  switch (algorithm) {
    case PatternCalculation::ROCKWOOD_1996:
      trace("Rockwood 1996 algorithm");
      CalcPeaksRockwood1996(threshold, resolution);
      return;
    case PatternCalculation::ROCKWOOD_2003:
      trace("Rockwood 2003 algorithm");
      CalcPeaksRockwood2003(threshold, resolution);
      return;
    case PatternCalculation::ROCKWOOD_2003_MU:
      trace("Rockwood 2003 mu algorithm");
      CalcPeaksRockwood2003mu(threshold, resolution);
      return;
    case PatternCalculation::POLYNOMIAL_TREE:
      trace("PolynomialIsotopeClusterTree algorithm (defaulting to Rockwood emass above 2024 occurrences of a single "
            "atom)");
      // The largest possible value means no limit by the caller. CalcPeaksTree still caps it at
      // what one cluster element may enumerate.
      CalcPeaksTree(threshold, resolution, std::numeric_limits<std::uint64_t>::max());
      return;
    case PatternCalculation::POLYNOMIAL_TREE_LIMITED:
      trace("PolynomialIsotopeClusterTree algorithm (defaulting to Rockwood emass at 200000 components)");
      CalcPeaksTree(threshold, resolution, 200000);
      return;
    case PatternCalculation::ROCKWOOD_EMASS:
      trace("Rockwood emass algorithm");
      CalcPeaksRockwoodEmass(threshold);
      return;
  }
  // Every known algorithm returns inside the switch, so only an unknown value gets here. Masses
  // and intensities of an earlier calculation stay in place, and type 0 tells that they do not
  // come from this request.
  logging::LoggerStream(logger, logging::Level::WARN)
      << "Unknown value for PatternCalculation algorithm enum. No calculation is being done.";
  lastCalculationType = 0;
}

void IsotopeDistribution::CalcPeaksRockwoodEmass(double threshold) {
  RockwoodEmass engine(*atomComposition);
  engine.calculate(emassPruningLimit);
  masses = *engine.resultMasses;
  intensities = *engine.resultIntensities;
  // The threshold runs first and shortens both lists together, then the remaining masses are
  // charged. No resolution is involved in this path.
  applyThreshold(threshold);
  applyCharge();
  // Also reached through the fallback of CalcPeaksTree, so a request for the tree may end with
  // this type recorded.
  lastCalculationType = PatternCalculation::ROCKWOOD_EMASS;
}

void IsotopeDistribution::CalcPeaksTree(double threshold, double resolution, std::uint64_t componentLimit) {
  // A tree calculates only once, so each call builds a new one. Its constructor already determines
  // maxUniqueCombinations, which lets the next test reject a large composition before any
  // expensive work.
  isotopeClusterTree = boost::make_shared<IsotopeClusterTree>(*atomComposition, resolution, threshold, charge);
  // Beyond the combinations one cluster element may enumerate, the tree falls back as it does
  // beyond the caller's limit.
  std::uint64_t const limit = std::min<std::uint64_t>(componentLimit, chemicaltools_detail::ClusterElement::maxCombinations);
  // This tests the largest single element only: at a limit of 200000, an element with 250000
  // combinations goes to emass. The product over all elements is tested later in
  // assembleMolecules, whose exception leads to the same fallback.
  if (IsotopeClusterTree::canCalculate(*atomComposition) && limit >= isotopeClusterTree->maxUniqueCombinations) {
    try {
      isotopeClusterTree->calc();
      isotopeClusterTree->getClusteredMasses(masses);
      isotopeClusterTree->getClusteredRelativeAbundances(intensities);
      // Both tree variants are recorded under this one type, so the limited request cannot be told
      // apart afterwards.
      lastCalculationType = PatternCalculation::POLYNOMIAL_TREE;
      return;
    } catch (IsotopeClusterTree::MoleculeLimitExceeded const&) {
      // Too many molecules to assemble: the tree holds nothing yet and takes the emass peaks.
    }
  }
  CalcPeaksRockwoodEmass(threshold);
  // The tree takes over the emass peaks after threshold and charge have been applied to them, so
  // it must be called after the calculation above. GetFormulaStrings then finds a tree on this
  // path too.
  isotopeClusterTree->setValues(masses, intensities);
}

void IsotopeDistribution::CalcPeaksRockwood1996(double threshold, double resolution) {
  // Reset first, so that an exception from the calculation leaves type 0 instead of the type of an
  // earlier run. The charge goes to the engine itself, hence no applyCharge follows. The two 2003
  // variants below work the same way.
  lastCalculationType = 0;
  Rockwood(*atomComposition, charge, threshold, resolution).calculate1996(masses, intensities);
  lastCalculationType = PatternCalculation::ROCKWOOD_1996;
}

void IsotopeDistribution::CalcPeaksRockwood2003(double threshold, double resolution) {
  lastCalculationType = 0;
  Rockwood(*atomComposition, charge, threshold, resolution).calculate2003(masses, intensities);
  lastCalculationType = PatternCalculation::ROCKWOOD_2003;
}

void IsotopeDistribution::CalcPeaksRockwood2003mu(double threshold, double resolution) {
  lastCalculationType = 0;
  Rockwood(*atomComposition, charge, threshold, resolution).calculate2003mu(masses, intensities);
  lastCalculationType = PatternCalculation::ROCKWOOD_2003_MU;
}

// The namespace qualifier is needed because the member of the same name hides the free function.
void IsotopeDistribution::applyThreshold(double threshold) { algorithm::applyThreshold(threshold, intensities, masses); }

void IsotopeDistribution::applyCharge() {
  if (charge == 0) return;
  for (double& m : masses) m = ChemicalCalculator::calculateChargedMZ(m, charge);
}

void IsotopeDistribution::GetMasses(std::vector<double>& out) const { out.assign(masses.begin(), masses.end()); }

void IsotopeDistribution::GetIntens(std::vector<double>& out) const {
  out.assign(intensities.begin(), intensities.end());
}

std::uint64_t IsotopeDistribution::GetiMostIntens() const {
  std::uint64_t best = 0;
  for (std::size_t i = 1; i < intensities.size(); ++i) {
    // Equal maxima yield the first index. An empty distribution also yields 0, so check for peaks
    // before using the result as an index.
    if (intensities[i] > intensities[best]) best = i;
  }
  return best;
}

// The difference is the full range only because the masses are expected in ascending order.
double IsotopeDistribution::GetMassRange() const { return masses.empty() ? 0.0 : masses.back() - masses.front(); }

void IsotopeDistribution::GetFormulaStrings(std::vector<std::string>& out) const {
  if (!isotopeClusterTree) {
    QARN_THROW(std::runtime_error("IsotopeDistribution::GetFormulaStrings: No formula strings have been calculated."));
  }
  // The first call fills the formula cache inside the tree, although this method is const.
  isotopeClusterTree->getClusteredFormulaStrings(out);
}

std::ostream& operator<<(std::ostream& os, IsotopeDistribution const& distribution) {
  std::vector<double> masses;
  std::vector<double> intensities;
  distribution.GetMasses(masses);
  distribution.GetIntens(intensities);
  os << "Charge: " << distribution.GetCharge() << std::endl;
  os << "Masses\tIntensities" << std::endl;
  for (std::size_t i = 0; i < masses.size(); ++i) os << masses[i] << '\t' << intensities[i] << std::endl;
  return os;
}

}  // namespace qarn::algorithm
