// Isotope patterns of user-defined mixture elements: whatever the order of the components (a
// lighter component after a heavier one, components whose isotopes lie far apart), the element
// keeps its isotopes in mass order and the emass pattern equals a brute-force enumeration over
// the components' own table isotopes.

#include <chemicaltools/element.hpp>
#include <chemicaltools/isotopepatterns/rockwood.hpp>
#include <chemicaltools/isotopepatterns/rockwood_emass.hpp>
#include <chemicaltools/perio_tab.hpp>
#include <chemicaltools/sum_formula_properties.hpp>

#include "table_fixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace qarn::algorithm {
namespace {

using test::builtinTable;

/// One possible isotope of one atom: its nominal mass, exact mass and probability.
struct AtomIsotope {
  long nominal;
  long double mass;
  long double probability;
};

/// The isotopes one atom of a mixture can be: every abundant isotope of every component (a table
/// element), its probability weighted by the component's share of the fractions.
std::vector<AtomIsotope> isotopesOfMixture(std::vector<std::pair<char const*, double>> const& components) {
  double total = 0.0;
  for (auto const& [symbol, fraction] : components) total += fraction;
  std::vector<AtomIsotope> isotopes;
  for (auto const& [symbol, fraction] : components) {
    Element const& e = *builtinTable().GetConstElement(symbol);
    long double sum = 0.0L;
    for (double a : e.abundances) sum += a;
    for (std::size_t i = 0; i < e.isoMasses.size(); ++i) {
      if (e.abundances[i] <= 0.0) continue;
      isotopes.push_back({std::lround(e.isoMasses[i]), e.isoMasses[i], fraction / total * e.abundances[i] / sum});
    }
  }
  return isotopes;
}

std::vector<AtomIsotope> isotopesOfTableElement(char const* symbol) { return isotopesOfMixture({{symbol, 1.0}}); }

/// Every combination of isotopes of the atoms, grouped by the sum of their nominal masses: per
/// group the relative probability (largest group 1) and the probability-weighted mean mass.
std::vector<std::pair<double, double>> enumerate(std::vector<std::vector<AtomIsotope>> const& atoms) {
  std::map<long, std::pair<long double, long double>> groups;  // nominal -> (p, p * mass)
  std::function<void(std::size_t, long, long double, long double)> walk = [&](std::size_t atom, long nominal,
                                                                              long double p, long double mass) {
    if (atom == atoms.size()) {
      auto& g = groups[nominal];
      g.first += p;
      g.second += p * mass;
      return;
    }
    for (AtomIsotope const& i : atoms[atom]) walk(atom + 1, nominal + i.nominal, p * i.probability, mass + i.mass);
  };
  walk(0, 0, 1.0L, 0.0L);
  long double largest = 0.0L;
  for (auto const& [nominal, g] : groups) largest = std::max(largest, g.first);
  std::vector<std::pair<double, double>> peaks;
  for (auto const& [nominal, g] : groups) {
    peaks.emplace_back(static_cast<double>(g.second / g.first), static_cast<double>(g.first / largest));
  }
  return peaks;
}

/// The emass peaks that carry intensity, as (mass, relative intensity).
std::vector<std::pair<double, double>> emassPeaks(AtomComposition_t const& composition) {
  RockwoodEmass emass(composition);
  emass.calculate(1e-99);
  std::vector<std::pair<double, double>> peaks;
  for (std::size_t i = 0; i < emass.resultMasses->size(); ++i) {
    if ((*emass.resultIntensities)[i] > 0.0) peaks.emplace_back((*emass.resultMasses)[i], (*emass.resultIntensities)[i]);
  }
  return peaks;
}

::testing::AssertionResult samePeaks(std::vector<std::pair<double, double>> const& actual,
                                     std::vector<std::pair<double, double>> const& expected) {
  if (actual.size() != expected.size()) {
    return ::testing::AssertionFailure() << actual.size() << " peaks, expected " << expected.size();
  }
  for (std::size_t i = 0; i < actual.size(); ++i) {
    if (!(std::fabs(actual[i].first - expected[i].first) <= 1e-9) || !(std::fabs(actual[i].second - expected[i].second) <= 1e-9)) {
      return ::testing::AssertionFailure() << "peak " << i << ": (" << actual[i].first << ", " << actual[i].second
                                           << "), expected (" << expected[i].first << ", " << expected[i].second << ")";
    }
  }
  return ::testing::AssertionSuccess();
}

struct MixtureCase {
  char const* definition;
  std::vector<std::pair<char const*, double>> components;
  unsigned mixtureAtoms;
  unsigned carbonAtoms;
};

TEST(MixtureIsotopePattern, EqualsTheEnumerationOverTheComponentsInEveryOrder) {
  std::vector<MixtureCase> const cases = {
      {"Xm<0.5Br+0.5Cl>", {{"Br", 0.5}, {"Cl", 0.5}}, 1, 0},
      {"Xm<0.5Cl+0.5Br>", {{"Cl", 0.5}, {"Br", 0.5}}, 1, 0},
      {"Xm<0.5S+0.5O>", {{"S", 0.5}, {"O", 0.5}}, 1, 0},
      {"Xm<0.5O+0.5S>", {{"O", 0.5}, {"S", 0.5}}, 1, 0},
      {"Xm<0.3Br+0.7Cl>", {{"Br", 0.3}, {"Cl", 0.7}}, 2, 2},
      {"Xm<0.7S+0.3O>", {{"S", 0.7}, {"O", 0.3}}, 2, 3},
      {"Xm<0.2Br+0.3S+0.5C>", {{"Br", 0.2}, {"S", 0.3}, {"C", 0.5}}, 2, 1},
  };
  for (MixtureCase const& c : cases) {
    SCOPED_TRACE(c.definition);
    auto const mixture = Element::CreateUserDefinedElement(c.definition, builtinTable());
    EXPECT_TRUE(std::is_sorted(mixture->isoMasses.begin(), mixture->isoMasses.end()));

    AtomComposition_t composition{{mixture, static_cast<double>(c.mixtureAtoms)}};
    std::vector<std::vector<AtomIsotope>> atoms(c.mixtureAtoms, isotopesOfMixture(c.components));
    if (c.carbonAtoms > 0) {
      composition.emplace_back(builtinTable().GetConstElement("C"), static_cast<double>(c.carbonAtoms));
      for (unsigned k = 0; k < c.carbonAtoms; ++k) atoms.push_back(isotopesOfTableElement("C"));
    }
    EXPECT_TRUE(samePeaks(emassPeaks(composition), enumerate(atoms)));
  }
}

TEST(MixtureIsotopePattern, TheOrderOfTheComponentsDoesNotMatter) {
  std::vector<std::pair<char const*, char const*>> const pairs = {
      {"Xm<0.5Br+0.5Cl>", "Xm<0.5Cl+0.5Br>"}, {"Xm<0.5S+0.5O>", "Xm<0.5O+0.5S>"}, {"Xm<0.25I+0.75F>", "Xm<0.75F+0.25I>"}};
  for (auto const& [a, b] : pairs) {
    SCOPED_TRACE(a);
    auto const first = Element::CreateUserDefinedElement(a, builtinTable());
    auto const second = Element::CreateUserDefinedElement(b, builtinTable());
    // The same nominal masses in the same order, and the same abundant isotopes (an isotope without
    // abundance in both components keeps the mass of the component that came first).
    EXPECT_EQ(first->intMasses, second->intMasses);
    ASSERT_EQ(first->isoMasses.size(), second->isoMasses.size());
    for (std::size_t i = 0; i < first->isoMasses.size(); ++i) {
      EXPECT_NEAR(first->abundances[i], second->abundances[i], 1e-15) << i;
      if (first->abundances[i] > 0.0) {
        EXPECT_NEAR(first->isoMasses[i], second->isoMasses[i], 1e-12) << i;
      }
    }
    EXPECT_EQ(first->monoMass, second->monoMass);
    EXPECT_NEAR(first->aveMass, second->aveMass, 1e-12);
    EXPECT_TRUE(samePeaks(emassPeaks({{first, 3.0}}), emassPeaks({{second, 3.0}})));
  }
}

TEST(MixtureIsotopePattern, PropertiesAndFourierTransformPatternsReadTheWholeIsotopeRange) {
  // The lighter component last: the lowest mass and the abundant range reach from 35Cl to 81Br.
  for (char const* definition : {"Xm<0.5Br+0.5Cl>", "Xm<0.5Cl+0.5Br>"}) {
    SCOPED_TRACE(definition);
    auto const mixture = Element::CreateUserDefinedElement(definition, builtinTable());
    AtomComposition_t const composition{{mixture, 2.0}};
    std::vector<AtomIsotope> const isotopes = isotopesOfMixture({{"Br", 0.5}, {"Cl", 0.5}});
    long double lightest = isotopes.front().mass;
    long double heaviest = isotopes.front().mass;
    for (AtomIsotope const& i : isotopes) {
      lightest = std::min(lightest, i.mass);
      heaviest = std::max(heaviest, i.mass);
    }
    EXPECT_NEAR(SumFormulaProperties::lowestMass(composition), 2.0 * static_cast<double>(lightest), 1e-9);
    EXPECT_NEAR(SumFormulaProperties::abundantIsotopeMassRange(composition),
                2.0 * static_cast<double>(heaviest - lightest), 1e-9);

    std::vector<std::pair<double, double>> expected = enumerate({isotopes, isotopes});
    std::erase_if(expected, [](auto const& peak) { return !(peak.second > 1e-4); });
    Rockwood rockwood(composition, 0, 1e-4, 0.0);
    std::vector<double> masses;
    std::vector<double> intensities;
    rockwood.calculate2003mu(masses, intensities);
    std::vector<std::pair<double, double>> peaks;
    for (std::size_t i = 0; i < masses.size(); ++i) peaks.emplace_back(masses[i], intensities[i]);
    ASSERT_EQ(peaks.size(), expected.size());
    for (std::size_t i = 0; i < peaks.size(); ++i) {
      EXPECT_NEAR(peaks[i].first, expected[i].first, 1e-6) << i;
      EXPECT_NEAR(peaks[i].second, expected[i].second, 1e-9) << i;
    }
  }
}

}  // namespace
}  // namespace qarn::algorithm
