// The static chemical calculator against values worked out here from the element table's isotope
// lists, and its validity check on ordinary and on long hostile texts.

#include <chemicaltools/chem_tools_exceptions.hpp>
#include <chemicaltools/chemical_calculator.hpp>
#include <chemicaltools/singleton_periodic_table.hpp>

#include "element_values.hpp"
#include "isotope_reference.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace qarn::algorithm {
namespace {

using C = ChemicalCalculator;
using test::valuesOf;

constexpr double electron = 0.00054857990946;

Element const& tableElement(char const* symbol) { return *SingletonPeriodicTable::GetPerioTab().GetConstElement(symbol); }

struct Atoms {
  std::vector<std::pair<char const*, double>> table;  // table elements
  double mixtureAtoms = 0.0;                        // atoms of the mixture Xm<0.5C+0.5N>
};

struct Expected {
  double average = 0.0, mono = 0.0, lowest = 0.0, integerAverage = 0.0;
};

Expected expectedOf(Atoms const& atoms) {
  Expected e;
  for (auto const& [symbol, n] : atoms.table) {
    test::TableValues const v = valuesOf(tableElement(symbol));
    e.average += n * v.average;
    e.mono += n * v.mostAbundant;
    e.lowest += n * v.lowest;
    e.integerAverage += n * v.integerAverage;
  }
  if (atoms.mixtureAtoms > 0.0) {
    // Half carbon, half nitrogen: every isotope of both with half its abundance.
    test::TableValues const c = valuesOf(tableElement("C"));
    test::TableValues const n = valuesOf(tableElement("N"));
    double mostAbundant = 0.0;
    double best = -1.0;
    for (char const* symbol : {"C", "N"}) {
      Element const& element = tableElement(symbol);
      for (std::size_t i = 0; i < element.isoMasses.size(); ++i) {
        if (element.abundances[i] > best) {
          best = element.abundances[i];
          mostAbundant = element.isoMasses[i];
        }
      }
    }
    e.average += atoms.mixtureAtoms * (0.5 * c.average + 0.5 * n.average);
    e.mono += atoms.mixtureAtoms * mostAbundant;
    e.lowest += atoms.mixtureAtoms * std::min(c.lowest, n.lowest);
    e.integerAverage += atoms.mixtureAtoms * (0.5 * c.integerAverage + 0.5 * n.integerAverage);
  }
  return e;
}

TEST(ChemicalCalculator, MassesOfFormulaTexts) {
  struct Case {
    char const* formula;
    Atoms atoms;
  };
  std::vector<Case> const cases{
      {"C6H12O6", {{{"C", 6}, {"H", 12}, {"O", 6}}}},
      {"CH3COOH", {{{"C", 2}, {"H", 4}, {"O", 2}}}},
      {"C6 H12 O6", {{{"C", 6}, {"H", 12}, {"O", 6}}}},
      {"(CH3)2CHOH", {{{"C", 3}, {"H", 8}, {"O", 1}}}},
      {"C2H5Br", {{{"C", 2}, {"H", 5}, {"Br", 1}}}},
      {"C12H22O11Na", {{{"C", 12}, {"H", 22}, {"O", 11}, {"Na", 1}}}},
      {"Xm<0.5C+0.5N>2H6", {{{"H", 6}}, 2.0}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.formula);
    Expected const e = expectedOf(c.atoms);
    for (int charge : {0, 1, -1, 2, -3}) {
      auto mz = [charge](double m) { return charge == 0 ? m : (m - charge * electron) / std::abs(charge); };
      EXPECT_NEAR(C::averageMassStatic(c.formula, charge), mz(e.average), 1e-9) << charge;
      EXPECT_NEAR(C::monoisotopicMassIUPACStatic(c.formula, charge), mz(e.mono), 1e-9) << charge;
      EXPECT_NEAR(C::lowestMassStatic(c.formula, charge), mz(e.lowest), 1e-9) << charge;
    }
    EXPECT_EQ(C::integerAverageMassStatic(c.formula), static_cast<std::int32_t>(e.integerAverage));
    EXPECT_EQ(C::nominalMassStatic(c.formula), C::integerAverageMassStatic(c.formula));
  }
  // A symbol that names no element reaches the caller.
  EXPECT_THROW(C::averageMassStatic("Qq2", 0), NoSuchAtomException);
  EXPECT_THROW(C::atomCountStatic("C2Qq", "C"), NoSuchAtomException);
}

TEST(ChemicalCalculator, ChargeConversionAndCarbonEstimate) {
  EXPECT_EQ(C::calculateChargedMZ(1000.0, 2), (1000.0 - 2 * electron) / 2);
  EXPECT_EQ(C::calculateChargedMZ(1000.0, -2), (1000.0 + 2 * electron) / 2);
  EXPECT_EQ(C::calculateChargedMZ(1000.0, 0), 1000.0);
  EXPECT_EQ(ChemicalCalculator().calculateMZ(1000.0, 3), C::calculateChargedMZ(1000.0, 3));

  struct Case {
    double a, b;
    int z;
    double mz;
    int expected;
  };
  for (Case c : {Case{100, 50, 1, 100, 37}, Case{100, 50, 1, 600, 0}, Case{100, 1, 1, 12, 0}, Case{0, 50, 1, 100, 0},
                 Case{100, 0, 1, 100, 0}, Case{100, 50, 1, 11, 0}, Case{100, 50, 5, 100, 37},
                 Case{100, 50, 6, 100, 0}, Case{100, 6, 1, 12, 1}, Case{100, -50, 1, 100, 0}}) {
    EXPECT_EQ(C::estimatedCarbonCountStatic(c.a, c.b, c.z, c.mz), c.expected) << c.a << " " << c.b << " " << c.z << " " << c.mz;
  }
  // f = 6 x 0.9242144 = 5.545; 12 f - 1.5 = 65.04 > 12; r = 4, r - 4 = 0, so at least 1.
  EXPECT_EQ(C::estimatedCarbonCountStatic(100, 6, 1, 12), 1);
  // An infinite ratio leaves no number to truncate: 0.
  EXPECT_EQ(C::estimatedCarbonCountStatic(1, std::numeric_limits<double>::infinity(), 1, 100), 0);
  EXPECT_EQ(C::estimatedCarbonCountStatic(1e-10, 1e10, 1, 100), std::numeric_limits<std::int32_t>::max() - 4);
}

TEST(ChemicalCalculator, RatiosCountsAndElementalAnalysis) {
  EXPECT_FLOAT_EQ(C::ratioStatic("C6H12O6", "H", "C"), 2.0F);
  EXPECT_EQ(C::ratioStatic("C6H12O6", "C", "N"), std::numeric_limits<float>::infinity());
  EXPECT_TRUE(std::isnan(C::ratioStatic("C6H12O6", "N", "S")));
  EXPECT_FLOAT_EQ(C::atomCountStatic("CH3COOH", "O"), 2.0F);
  EXPECT_FLOAT_EQ(C::atomCountStatic("(CH3)2CHOH", "H"), 8.0F);
  EXPECT_FLOAT_EQ(C::atomCountStatic("C6H12O6", "N"), 0.0F);
  EXPECT_FLOAT_EQ(C::atomCountStatic("C6H12O6", "Qq"), 0.0F);

  C::ElementalAnalysis analysis{{"x", 1.0}};
  C::elementalAnalysisStatic("H2O", analysis);
  ASSERT_EQ(analysis.size(), 2u);
  double const h = 2 * valuesOf(tableElement("H")).average;
  double const o = valuesOf(tableElement("O")).average;
  EXPECT_EQ(analysis[0].first, "H");
  EXPECT_NEAR(analysis[0].second, h / (h + o) * 100.0, 1e-9);
  EXPECT_EQ(analysis[1].first, "O");
  EXPECT_NEAR(analysis[1].second, o / (h + o) * 100.0, 1e-9);

  // The object forwards to the static functions.
  ChemicalCalculator const object;
  IChemicalCalculator const& calculator = object;
  EXPECT_EQ(calculator.averageMass("C6H12O6", 1), C::averageMassStatic("C6H12O6", 1));
  EXPECT_EQ(calculator.monoisotopicMass("C6H12O6", -1), C::monoisotopicMassIUPACStatic("C6H12O6", -1));
  EXPECT_EQ(calculator.lowestMass("C6H12O6", 0), C::lowestMassStatic("C6H12O6", 0));
  EXPECT_EQ(calculator.integerAverageMass("C6H12O6"), 180);
  EXPECT_EQ(calculator.nominalMass("C6H12O6"), 180);
  EXPECT_FLOAT_EQ(calculator.ratio("C6H12O6", "O", "C"), 1.0F);
  EXPECT_FLOAT_EQ(calculator.atomCount("C6H12O6", "C"), 6.0F);
  C::ElementalAnalysis viaObject;
  calculator.elementalAnalysis("H2O", viaObject);
  EXPECT_EQ(viaObject, analysis);
  EXPECT_TRUE(calculator.validFormula("C6H12O6"));
}

TEST(ChemicalCalculator, IsotopePatternByThePolynomialTree) {
  // At R 5000 glucose shows one peak per nominal mass: the nominal groups of the enumeration.
  PerioTab const& table = SingletonPeriodicTable::GetPerioTab();
  auto const reference = test::enumerateIsotopeCombinations(test::referenceFormulaOf({{"C", 6}, {"H", 12}, {"O", 6}}, table));
  auto const expected = test::expectedPattern(reference, 1, 1e-3);
  std::vector<double> mz;
  std::vector<double> intensities;
  std::vector<std::string> formulas;
  C::isotopePatternStatic("C6H12O6", mz, intensities, formulas, 1, 1e-3, 5000.0);
  EXPECT_TRUE(test::samePattern(mz, intensities, expected, 1e-6, 1e-5));
  ASSERT_EQ(formulas.size(), mz.size());
  EXPECT_EQ(formulas.front(), "^12C6^1H12^16O6");
  std::vector<double> plainMz;
  std::vector<double> plainIntensities;
  ChemicalCalculator().isotopePattern("C6H12O6", plainMz, plainIntensities, 1, 1e-3, 5000.0);
  EXPECT_EQ(plainMz, mz);
  EXPECT_EQ(plainIntensities, intensities);
}

TEST(ChemicalCalculator, ValidFormulas) {
  struct Case {
    std::string text;
    bool valid;
  };
  std::vector<Case> const cases{
      {"C6H12O6", true},
      {"(CH3)2CHOH", true},
      {"C6 H12 O6", true},
      {"\tC6H12O6\n", true},
      {"C6H12(OH)2", false},  // the text after the first letter holds parentheses
      {"(CH3", false},
      {"CH3)", false},
      {"", false},
      {"   ", false},
      {"Qq2", false},  // no such element
      {"c6", false},
      {"[C6H12O6]2", true},
      {"^13C6H12O6", true},
      {"^1234C", false},
      {"C6H12O6^2+", true},
      {"C6H12O6^+", false},
      {"C^2+^3-", false},
      {"X<0.5C+0.5N>", true},
      {"H2X<.5C+.5N>", true},
      {"X<0.5C+0.5N>2H2", false},  // digits after a mixture end the formula
      {"X<0.5.C>", false},
      {"X<>", false},
      {"Xm<0.5C+0.5N>", false},  // a mixture's name is one letter
      {"X<C{12,1|13,1}+N{14,1;15,1}>", true},
      {"X<C{12,1;}>", false},
      {"((CH3)2)3CH4", true},
      {"(C2)(H6)", true},
      {"C2H6]]", false},
      {"()", true},  // an empty group has nothing to check
  };
  for (Case const& c : cases) EXPECT_EQ(C::validFormulaStatic(c.text), c.valid) << "'" << c.text << "'";
}

TEST(ChemicalCalculator, ValidityOfLongHostileTextsEnds) {
  // Texts that make a backtracking pattern matcher take exponential time or deep recursion end
  // here with their answer (the time per character is measured in the benchmark).
  std::size_t const n = 200000;
  EXPECT_FALSE(C::validFormulaStatic("X<" + std::string(n, '1') + "C"));
  std::string dots = "X<";
  for (std::size_t i = 0; i < n / 2; ++i) dots += "1.";
  EXPECT_FALSE(C::validFormulaStatic(dots + "C>"));
  EXPECT_FALSE(C::validFormulaStatic(std::string(n, '(')));
  EXPECT_FALSE(C::validFormulaStatic(std::string(n, ')')));
  EXPECT_FALSE(C::validFormulaStatic(std::string(n, '^')));
  EXPECT_FALSE(C::validFormulaStatic(std::string(n, 'C') + "!"));
  EXPECT_TRUE(C::validFormulaStatic(std::string(n, 'C')));
  std::string groups;
  for (std::size_t i = 0; i < n / 8; ++i) groups += "(CH3)2";
  EXPECT_TRUE(C::validFormulaStatic(groups));
  EXPECT_FALSE(C::validFormulaStatic(groups + "("));
}

}  // namespace
}  // namespace qarn::algorithm
