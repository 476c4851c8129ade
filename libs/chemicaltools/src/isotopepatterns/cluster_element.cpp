/*
 * Enumerates the ways the atoms of one element can be shared among its isotopes and keeps them as
 * a list of components. Isotopes have to be added first; calc then runs the whole chain. In it
 * createCombinations fills the list, calculateProperties evaluates each component from a table of
 * abundance powers, and the list is then merged by resolution and cut by intensity. componentAt
 * reads the list as the last step left it.
 */
#include <chemicaltools/isotopepatterns/cluster_element.hpp>

#include <chemicaltools/isotopepatterns/pascal_triangle.hpp>

#include "number_text.hpp"

#include <qarn/diag/throw.hpp>

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace qarn::algorithm::chemicaltools_detail {

namespace {

constexpr std::size_t mostIsotopes = 11;

}  // namespace

ClusterElement::ClusterElement(std::string symbol_, std::uint64_t atomCount_)
    : symbol(std::move(symbol_)), atomCount(atomCount_) {}

void ClusterElement::addIsotope(std::uint64_t nominalMass, double mass, double abundance, std::string const& symbol_) {
  isotopes.push_back(boost::make_shared<Isotope>(mass, abundance, isotopes.size(), nominalMass, symbol_));
}

double ClusterElement::binomial(std::uint32_t a, std::uint32_t b) {
  if (b == 0 || b == a) return 1.0;
  if (b == 1) return a;
  if (a < b) return 0.0;
  auto const& triangle = math::math_detail::PascalTriangleSingleton::getPascalTriangle();
  if (a < triangle->rows()) return (*triangle)(a, b);
  // Beyond the table the value comes from logarithms of factorials, as lgamma(x + 1) is ln(x!), so
  // it is rounded. The exponential can still overflow to infinity when the logarithm is finite.
  double const logs = std::lgamma(a + 1.0) - std::lgamma(b + 1.0) - std::lgamma(static_cast<double>(a - b) + 1.0);
  if (!std::isfinite(logs)) QARN_THROW(std::overflow_error("numeric overflow"));
  return std::exp(logs);
}

// Counts the distributions that ignore atom order, C(n + k - 1, n): two atoms and three isotopes
// give C(4, 2) = 6. It needs at least one isotope, which createCombinations checks beforehand.
double ClusterElement::UniqueCombinations() const {
  auto const k = static_cast<std::uint64_t>(isotopes.size());
  return binomial(static_cast<std::uint32_t>(atomCount + k - 1), static_cast<std::uint32_t>(atomCount));
}

double ClusterElement::TotalNumbersOfCombinations() const {
  return std::pow(static_cast<double>(isotopes.size()), static_cast<double>(atomCount));
}

bool ClusterElement::calculatedAt(double threshold_) const {
  return std::abs(threshold_ - threshold) <= std::numeric_limits<double>::epsilon();
}

TreeComponent::Ptr ClusterElement::componentAt(std::uint64_t index) const {
  if (index >= components.size()) {
    QARN_THROW(std::runtime_error("ClusterElement::componentAt(...): Index out of range: " + std::to_string(index)));
  }
  return components[index];
}

void ClusterElement::createCombinations() {
  std::size_t const k = isotopes.size();
  std::uint64_t const n = atomCount;
  if (k == 0 || k > mostIsotopes) {
    components.clear();
    return;
  }
  if (n > maxAtoms) {
    QARN_THROW(std::length_error("ClusterElement: " + std::to_string(n) + " atoms of " + symbol + " exceed the limit of " +
                                 std::to_string(maxAtoms)));
  }
  double const unique = UniqueCombinations();
  // The negated comparison also refuses NaN, and it has to come before the cast to an integer in
  // reserve.
  if (!(unique <= static_cast<double>(maxCombinations))) {
    QARN_THROW(std::length_error("ClusterElement: " + chemicaltools_detail::seventeenDigits(unique) +
                                 " isotope combinations of " + std::to_string(n) + " atoms of " + symbol +
                                 " exceed the limit of " + std::to_string(maxCombinations)));
  }
  // Filled aside and swapped in at the end, so an exception on the way leaves the previous
  // components in place.
  TreeComponent::List made;
  made.reserve(static_cast<std::size_t>(unique));

  // The multinomial coefficient, as a product of binomials over the atoms still left: counts {1,
  // 1, 0} with n = 2 give C(2, 1) * C(1, 1) = 2. A product that overflows to infinity becomes 0.
  auto multiplicityOf = [k, n](std::vector<std::uint64_t> const& counts) {
    if (k == 1 || n == 0) return 1.0;
    double product = 1.0;
    std::uint64_t left = n;
    for (std::size_t i = 0; i < k && left > 0; ++i) {
      product *= binomial(static_cast<std::uint32_t>(left), static_cast<std::uint32_t>(counts[i]));
      left -= counts[i];
    }
    return std::isinf(product) ? 0.0 : product;
  };

  // Nested loops over the counts of isotopes k-1 (outermost) down to 1, each from what is left
  // down to 0, isotope 0 taking the remainder: an odometer.
  std::vector<std::uint64_t> counts(k, 0);
  counts[k - 1] = n;
  if (k == 1) counts[0] = n;
  while (true) {
    auto component = boost::make_shared<TreeComponent>(isotopes, counts);
    component->multiplicity = multiplicityOf(counts);
    made.push_back(std::move(component));
    // The lowest nonzero place above isotope 0 gives up one atom, and the place below it takes all
    // atoms not held from there upwards. For k = 3 and n = 2 the counts run {0,0,2}, {0,1,1},
    // {1,0,1}, {0,2,0}, {1,1,0}, {2,0,0}; the loop ends once isotope 0 holds everything.
    std::size_t i = 1;
    while (i < k && counts[i] == 0) ++i;
    if (i >= k) break;
    --counts[i];
    std::uint64_t taken = 0;
    for (std::size_t j = i; j < k; ++j) taken += counts[j];
    for (std::size_t j = 0; j + 1 < i; ++j) counts[j] = 0;
    counts[i - 1] = n - taken;
  }
  components.swap(made);
}

void ClusterElement::calculateProperties() {
  std::size_t const k = isotopes.size();
  // Row p holds each abundance to the power p, so 0.5 gives 1, 0.5, 0.25 down its column. The
  // extra row serves a count equal to atomCount.
  std::vector<std::vector<double>> powers(static_cast<std::size_t>(atomCount) + 1, std::vector<double>(k, 1.0));
  for (std::size_t p = 1; p < powers.size(); ++p) {
    for (std::size_t i = 0; i < k; ++i) powers[p][i] = powers[p - 1][i] * isotopes[i]->abundance;
  }
  for (TreeComponent::Ptr const& component : components) component->calcProperties(powers);
}

void ClusterElement::calc(double threshold_, double resolution_) {
  threshold = threshold_;
  resolution = resolution_;
  if (isotopes.empty()) return;
  double const limit = std::min(0.0001, threshold_);
  if (resolution_ <= 0.0) {
    QARN_THROW(std::runtime_error("Resolution can not be <= 0.0, but is " +
                                  chemicaltools_detail::seventeenDigits(resolution_)));
  }
  // createCombinations returns before its own test of this limit when there are too many isotopes,
  // yet calculateProperties would still allocate atomCount + 1 rows, so the limit has to hold here
  // as well.
  if (atomCount > maxAtoms) {
    QARN_THROW(std::length_error("ClusterElement: " + std::to_string(atomCount) + " atoms of " + symbol +
                                 " exceed the limit of " + std::to_string(maxAtoms)));
  }
  createCombinations();
  calculateProperties();
  components = TreeComponent::mergeComponents(components, resolution_, false);
  TreeComponent::applyIntensityThreshold(components, limit);
}

}  // namespace qarn::algorithm::chemicaltools_detail
