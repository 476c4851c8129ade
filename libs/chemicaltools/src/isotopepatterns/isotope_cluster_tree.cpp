// Building and calculating the isotope-cluster tree: cluster elements (split above 1012 atoms),
// molecules, their clustering into peaks, threshold, mass order and charge.
#include <chemicaltools/isotopepatterns/isotope_cluster_tree.hpp>

#include <chemicaltools/chemical_calculator.hpp>
#include <chemicaltools/sum_formula_properties.hpp>

#include <datastructures/indirect_sorter.hpp>

#include <qarn/diag/throw.hpp>

#include <boost/make_shared.hpp>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace qarn::algorithm {

using chemicaltools_detail::ClusterElement;

namespace {

/// The largest peak width the tree allows: average mass / R stays at or below it.
constexpr double widestPeak = 0.9970349;

/// A value + 0.5 truncated to an unsigned integer, saturating (NaN and negative values give 0).
std::uint64_t roundedUnsigned(double value) {
  double const shifted = value + 0.5;
  // The negated comparison also sends NaN to 0, which a plain shifted < 0.0 would let through to
  // the cast.
  if (!(shifted >= 0.0)) return 0;
  // Converting a double outside the target range is undefined behaviour, so values from 2^64 up
  // are caught before the cast. The literal itself rounds to 2^64 as a double.
  if (shifted >= 18446744073709551615.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(shifted);
}

std::uint64_t saturatingProduct(std::uint64_t a, std::uint64_t b) {
  // The division tests for overflow before multiplying. A wrapped product could come out small and
  // slip under the molecule limit in assembleMolecules.
  if (a != 0 && b > std::numeric_limits<std::uint64_t>::max() / a) return std::numeric_limits<std::uint64_t>::max();
  return a * b;
}

/// Increasing mass with NaN masses last: a strict weak order for sorting.
bool byMassAscending(IsotopeClusterTree::Component::Ptr const& a, IsotopeClusterTree::Component::Ptr const& b) {
  // With a plain < a NaN would count as equivalent to every mass, which breaks the ordering that
  // sorting requires.
  return a->mass < b->mass || (std::isnan(b->mass) && !std::isnan(a->mass));
}

}  // namespace

IsotopeClusterTree::IsotopeClusterTree(AtomComposition_t const& composition) { init(composition); }

IsotopeClusterTree::IsotopeClusterTree(AtomComposition_t const& composition, double resolution_, double threshold_,
                                       int charge_)
    : resolution(resolution_), threshold(threshold_), charge(charge_) {
  init(composition);
}

bool IsotopeClusterTree::canCalculate(AtomComposition_t const& composition) {
  return SumFormulaProperties::getMaxAtomOccurence(composition) < 2024.0;
}

void IsotopeClusterTree::init(AtomComposition_t const& composition) {
  for (auto const& entry : composition) {
    if (!entry.first) {
      QARN_THROW(std::runtime_error("IsotopeClusterTree::initClusterElements: CAtom in AtomComposition_t is a null pointer!"));
    }
  }
  double const average = SumFormulaProperties::averageMass(composition);
  // Raises a resolution that is too low for the mass. An average mass of 2000 at R = 1000 gives
  // width 2, so R becomes 2000 / 0.9970349, about 2005.9. This has to happen before calc, which
  // hands the resolution to the cluster elements and to the merging.
  if (average / resolution > widestPeak) resolution = average / widestPeak;
  maxAtomCount = roundedUnsigned(SumFormulaProperties::getMaxAtomOccurence(composition));
  // Above largestElementCount neither branch runs and elementKeys stays empty. Such a tree can
  // still be filled through setValues.
  if (maxAtomCount <= largestClusterElement) {
    initClusterElements(composition);
  } else if (maxAtomCount <= largestElementCount) {
    // Elements above the cluster-element limit become two halves: equal halves share one key.
    AtomComposition_t split;
    for (auto const& [element, count] : composition) {
      if (count <= static_cast<double>(largestClusterElement)) {
        split.emplace_back(element, count);
        continue;
      }
      // A count of 1500 becomes 750 and 750, which share one key, while 1501 becomes 750 and 751
      // with two keys. The halves are pushed next to each other because assembleMolecules looks
      // for equal keys only in neighbouring places.
      auto const whole = static_cast<std::uint64_t>(count);
      std::uint64_t const half = whole / 2;
      split.emplace_back(element, static_cast<double>(half));
      split.emplace_back(element, static_cast<double>(whole % 2 == 1 ? half + 1 : half));
    }
    elementKeys.clear();
    initClusterElements(split);
  }
}

void IsotopeClusterTree::initClusterElements(AtomComposition_t const& composition) {
  maxUniqueCombinations = 0;
  for (auto const& [element, count] : composition) {
    if (!element) {
      QARN_THROW(std::runtime_error("IsotopeClusterTree::initClusterElements: CAtom in AtomComposition_t is a null pointer!"));
    }
    // Drops absent elements, and NaN as well through the negation. A count of exactly 0.5 is
    // dropped here although rounding would make it 1, so n is at least 1 from here on.
    if (!(count > 0.5)) continue;
    std::uint64_t const n = roundedUnsigned(count);
    std::string key = element->symbol + std::to_string(n);
    // The key is recorded before the duplicate check: elementKeys holds one entry per part of the
    // molecule, clusterElements one per distinct key. Two halves "C750" thus appear twice in the
    // list but are calculated once.
    elementKeys.push_back(key);
    if (clusterElements.count(key) != 0) continue;
    ClusterElement cluster(element->symbol, n);
    for (std::size_t i = element->lightestAbundantIndex; i <= element->heaviestAbundantIndex; ++i) {
      // The index range may enclose isotopes with zero abundance. They are left out so that they
      // do not add to the combinations.
      if (element->Abundances(i) == 0.0) continue;
      cluster.addIsotope(static_cast<std::uint64_t>(std::max(0, element->IntMasses(i))), element->IsoMasses(i),
                         element->Abundances(i), element->symbol);
    }
    clusterElements.emplace(std::move(key), std::move(cluster));
  }
  double largest = 0.0;
  for (auto const& entry : clusterElements) largest = std::max(largest, entry.second.UniqueCombinations());
  // This is the largest count of a single element, not the product over elements. It is known
  // before calc, so a caller can decide against the tree without calculating it.
  maxUniqueCombinations = roundedUnsigned(largest);
}

ClusterElement const& IsotopeClusterTree::clusterElementOf(std::string const& key) const {
  auto const found = clusterElements.find(key);
  if (found == clusterElements.end()) {
    QARN_THROW(std::runtime_error("IsotopeClusterTree::assembleMolecules: Cluster element not found."));
  }
  return found->second;
}

std::uint64_t IsotopeClusterTree::calculateNumberOfCombinations() const {
  // Without this the empty product would be 1 and assembleMolecules would build one molecule
  // without children.
  if (elementKeys.empty()) return 0;
  std::uint64_t product = 1;
  for (std::string const& key : elementKeys) product = saturatingProduct(product, clusterElementOf(key).componentCount());
  return product;
}

void IsotopeClusterTree::calc() {
  // Filled lists count as a result too, so calc also refuses a tree that received peaks through
  // setValues. The flag is set before the work starts, hence a calc that throws cannot be repeated
  // on the same tree.
  if (calculated || !peaks.empty() || !molecules.empty()) {
    QARN_THROW(std::runtime_error(
        "IsotopeClusterTree::calc: the tree already holds a result; a tree calculates once, build a new one"));
  }
  calculated = true;
  if (maxAtomCount > 2024) return;
  calculateClusterElements();
  assembleMolecules();
  // The order matters: variants are merged into peaks first, then normalized, cut at the threshold
  // and sorted. Charge comes last, so that resolution and sorting work on uncharged masses.
  molecules = Component::mergeComponents(molecules, resolution, true);
  Component::normalizeTopLevel(molecules, peaks);
  Component::applyIntensityThreshold(peaks, molecules, threshold);
  sortPeaksByMass();
  applyCharge();
}

void IsotopeClusterTree::calculateClusterElements() {
  // Elements are calculated at a tenth of the molecule threshold, for example 0.001 for 0.01,
  // because small contributions can still add up when molecules are merged. An element already
  // calculated at that threshold is not calculated again.
  double const elementThreshold = threshold / 10.0;
  for (auto& entry : clusterElements) {
    if (!entry.second.calculatedAt(elementThreshold)) entry.second.calc(elementThreshold, resolution);
  }
}

void IsotopeClusterTree::assembleMolecules() {
  std::uint64_t const count = calculateNumberOfCombinations();
  // Checked before molecules is resized, so a tree that exceeds the limit still has empty lists.
  // IsotopeDistribution catches this exception and relies on that when it calls setValues.
  if (count > maxMolecules) {
    QARN_THROW(MoleculeLimitExceeded("IsotopeClusterTree::assembleMolecules: " + std::to_string(count) +
                                     " molecules exceed the limit of " + std::to_string(maxMolecules)));
  }
  std::size_t const keys = elementKeys.size();
  std::vector<ClusterElement const*> elements(keys);
  std::vector<std::uint64_t> sizes(keys);
  std::vector<std::uint64_t> strides(keys);
  std::vector<bool> joinedWithNext(keys, false);
  for (std::size_t k = 0; k < keys; ++k) {
    elements[k] = &clusterElementOf(elementKeys[k]);
    sizes[k] = elements[k]->componentCount();
    // Molecule number j is read as a mixed-radix number with one digit per key. With sizes 3 and 2
    // the strides are 1 and 3, so j = 5 picks component 5 % 3 = 2 of the first element and (5 / 3)
    // % 2 = 1 of the second.
    strides[k] = k == 0 ? 1 : strides[k - 1] * sizes[k - 1];
    joinedWithNext[k] = maxAtomCount > largestClusterElement && k + 1 < keys && elementKeys[k + 1] == elementKeys[k];
  }

  molecules.resize(static_cast<std::size_t>(count));
  for (std::uint64_t j = 0; j < count; ++j) {
    auto molecule = boost::make_shared<Component>();
    for (std::size_t k = 0; k < keys; ++k) {
      Component::Ptr const chosen = elements[k]->componentAt((j / strides[k]) % sizes[k]);
      if (joinedWithNext[k]) {
        // Two equal halves of one element: one child holding both.
        auto joined = boost::make_shared<Component>(*chosen);
        joined->joinWithElement(elements[k + 1]->componentAt((j / strides[k + 1]) % sizes[k + 1]));
        molecule->add(joined);
        // Skips the partner half, which is already part of the joined child. The loop's own
        // increment then moves on to the next element.
        ++k;
        continue;
      }
      molecule->add(chosen);
    }
    molecule->isPeak = true;
    molecules[static_cast<std::size_t>(j)] = std::move(molecule);
  }
}

void IsotopeClusterTree::sortPeaksByMass() {
  // The order is taken once from the molecules and applied to both lists. Peaks and molecules must
  // therefore have equal length and correspond index by index, as they do only if nothing reorders
  // one of them alone.
  iterators::IndirectSorter const order(molecules.begin(), molecules.end(), byMassAscending);
  order.sortSameOrder(molecules.begin(), molecules.end());
  order.sortSameOrder(peaks.begin(), peaks.end());
}

void IsotopeClusterTree::applyCharge() {
  if (charge == 0) return;
  for (Component::Ptr const& peak : peaks) peak->mass = ChemicalCalculator::calculateChargedMZ(peak->mass, charge);
}

void IsotopeClusterTree::applyCharge(std::vector<double>& values) const {
  if (charge == 0) return;
  for (double& value : values) value = ChemicalCalculator::calculateChargedMZ(value, charge);
}

// Takes finished peaks from another algorithm. Only normalization follows: no threshold, sorting
// or charge is applied, so masses must arrive in ascending order and already charged. Values are
// appended to the molecules, which is why the tree should be empty before.
void IsotopeClusterTree::setValues(std::vector<double> const& masses, std::vector<double> const& probabilities) {
  if (masses.size() != probabilities.size()) {
    QARN_THROW(std::invalid_argument("IsotopeClusterTree::setValues: " + std::to_string(masses.size()) +
                                     " masses but " + std::to_string(probabilities.size()) + " probabilities"));
  }
  for (std::size_t i = 0; i < masses.size(); ++i) {
    molecules.push_back(boost::make_shared<Component>(masses[i], probabilities[i]));
  }
  Component::normalizeTopLevel(molecules, peaks);
}

}  // namespace qarn::algorithm
