// The readers of the isotope-cluster tree: peaks, formulas, isotope runs, isotopologues and the
// diagnostic dump.
#include <chemicaltools/isotopepatterns/isotope_cluster_tree.hpp>

#include <chemicaltools/chemical_calculator.hpp>

#include <datastructures/indirect_sorter.hpp>

#include <cmath>
#include <limits>
#include <ostream>

namespace qarn::algorithm {

namespace {

/// Decreasing order with NaN last: a strict weak order for sorting.
bool descending(double a, double b) { return a > b || (std::isnan(b) && !std::isnan(a)); }

/// The formula of the first largest intensity, "" for empty lists.
std::string strongestFormula(std::vector<std::string> const& formulas, std::vector<double> const& intensities) {
  if (formulas.empty()) return std::string();
  std::size_t best = 0;
  // The strict comparison keeps the first of equal maxima: 0.2, 0.7, 0.7 selects index 1. The
  // formulas must be at least as many as the intensities.
  for (std::size_t e = 1; e < intensities.size(); ++e) {
    if (intensities[e] > intensities[best]) best = e;
  }
  return formulas[best];
}

}  // namespace

void IsotopeClusterTree::getClusteredMasses(std::vector<double>& masses) const {
  masses.clear();
  masses.reserve(peaks.size());
  for (Component::Ptr const& peak : peaks) masses.push_back(peak->mass);
}

void IsotopeClusterTree::getClusteredRelativeAbundances(std::vector<double>& intensities) const {
  intensities.clear();
  intensities.reserve(peaks.size());
  for (Component::Ptr const& peak : peaks) intensities.push_back(peak->intensity);
}

void IsotopeClusterTree::getClusteredPeaks(std::vector<double>& masses, std::vector<double>& intensities) const {
  getClusteredMasses(masses);
  getClusteredRelativeAbundances(intensities);
}

void IsotopeClusterTree::getClusteredPeaks(std::vector<double>& masses, std::vector<double>& intensities,
                                           std::vector<std::string>& formulas) const {
  getClusteredPeaks(masses, intensities);
  formulas.clear();
  // Masses and intensities are filled by now, but formulas stays empty above 2024 atoms of one
  // element, so callers cannot index it by peak there.
  if (maxAtomCount > 2024) return;
  formulas.reserve(peaks.size());
  for (Component::Ptr const& peak : peaks) formulas.push_back(peak->getTopFormula());
}

void IsotopeClusterTree::getClusteredPeaks(std::vector<double>& masses, std::vector<double>& intensities,
                                           std::uint64_t isotopeIndex) const {
  masses.clear();
  intensities.clear();
  if (peaks.empty()) return;
  // Neighbouring isotope peaks lie about 1 / z apart. With charge 2, a first peak at 500.0 and
  // index 1 the target is 500.5 with tolerance 0.25, which accepts masses strictly between 500.25
  // and 500.75. Charge 0 is treated like 1.
  double const z = charge == 0 ? 1.0 : std::abs(static_cast<double>(charge));
  double const target = peaks.front()->mass + static_cast<double>(isotopeIndex) / z;
  double const tolerance = 0.5 / z;
  for (Component::Ptr const& peak : peaks) {
    if (std::abs(peak->mass - target) < tolerance) {
      masses.push_back(peak->mass);
      intensities.push_back(peak->intensity);
    } else if (!masses.empty()) {
      // Peaks ascend in mass, so the first one outside the window after a match ends the search.
      return;
    }
  }
}

void IsotopeClusterTree::getClusteredFormulaStrings(std::vector<std::string>& formulas) {
  // The formulas are built on the first call and kept, which is why this method is not const.
  // Later changes to the peaks do not reach a filled cache, whereas an empty one is built again on
  // the next call.
  if (formulaStrings.empty()) {
    formulaStrings.reserve(peaks.size());
    for (Component::Ptr const& peak : peaks) formulaStrings.push_back(peak->getTopFormula());
  }
  formulas = formulaStrings;
}

std::string IsotopeClusterTree::getMonoisotopicFormula() {
  std::vector<std::string> formulas;
  getClusteredFormulaStrings(formulas);
  // The front formula belongs to the lightest peak in the tree, since calc sorts by mass. It is
  // the monoisotopic one only as far as that peak survived the threshold.
  return formulas.empty() ? std::string() : formulas.front();
}

double IsotopeClusterTree::getMonoisotopicMZ() const {
  // NaN marks an empty tree, as 0 could be mistaken for a mass.
  return peaks.empty() ? std::numeric_limits<double>::quiet_NaN() : peaks.front()->mass;
}

void IsotopeClusterTree::getNormalizedPeaks(std::vector<double>& masses, std::vector<double>& intensities,
                                            std::vector<std::vector<double>>& childMasses,
                                            std::vector<std::vector<double>>& childIntensities,
                                            std::vector<std::vector<std::string>>& childFormulas) {
  masses.clear();
  intensities.clear();
  childMasses.clear();
  childIntensities.clear();
  childFormulas.clear();
  // Trees with split elements deliver no children: the three child lists then stay empty while
  // masses and intensities are filled, so check their size before indexing them by peak.
  bool const withChildren = maxAtomCount <= largestClusterElement;
  for (Component::Ptr const& peak : peaks) {
    masses.push_back(peak->mass);
    intensities.push_back(peak->intensity);
    if (!withChildren) continue;
    std::vector<std::string> f;
    std::vector<double> i;
    std::vector<double> m;
    peak->getChildProperties(f, i, m);
    // The order is taken from the intensities before any list moves and then applied to all three.
    // Index e therefore still means the same child in formulas, masses and intensities, with the
    // strongest first.
    iterators::IndirectSorter const strongestFirst(i.begin(), i.end(), descending);
    strongestFirst.sortSameOrder(f.begin(), f.end());
    strongestFirst.sortSameOrder(m.begin(), m.end());
    strongestFirst.sortSameOrder(i.begin(), i.end());
    // calc changes only the mass of the peak itself, so the child masses receive the charge here,
    // on the local copy.
    applyCharge(m);
    childFormulas.push_back(std::move(f));
    childIntensities.push_back(std::move(i));
    childMasses.push_back(std::move(m));
  }
}

std::ostream& IsotopeClusterTree::print(std::ostream& os) const {
  for (std::string const& key : elementKeys) os << key;
  os << " Isotope Cluster Tree at R=" << resolution << ", charge = " << charge << "\n" << std::flush;
  for (Component::Ptr const& molecule : molecules) {
    std::vector<std::string> f;
    std::vector<double> i;
    std::vector<double> m;
    molecule->getChildProperties(f, i, m);
    // Charge is applied to the child masses and to the molecule mass while printing, so both
    // appear on the same m/z scale and the tree stays unchanged.
    applyCharge(m);
    os << strongestFormula(f, i) << "\t" << ChemicalCalculator::calculateChargedMZ(molecule->mass, charge) << "\t"
       << molecule->intensity << "\n";
    for (std::size_t e = 0; e < f.size(); ++e) {
      // Only neighbouring repeats are suppressed: the formulas A, A, B, A print as A, B, A. The
      // line shown carries the mass and intensity of the first of a run.
      if (e > 0 && f[e] == f[e - 1]) continue;
      os << "   ---> " << f[e] << "\t" << m[e] << "\t" << i[e] << "\n";
    }
  }
  return os;
}

}  // namespace qarn::algorithm
