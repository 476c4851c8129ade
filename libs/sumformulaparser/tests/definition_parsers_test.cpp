#include <sumformulaparser/definition_predicates.hpp>
#include <sumformulaparser/element_definition_parser.hpp>
#include <sumformulaparser/isotope_composition_parser.hpp>
#include <sumformulaparser/mixture_definition_parser.hpp>

#include <gtest/gtest.h>

#include <clocale>
#include <limits>
#include <cmath>
#include <locale>
#include <ostream>
#include <string>
#include <vector>

using namespace qarn::sumformula;

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

struct Expected {
  std::string symbol;
  double fraction;
  std::int32_t kind;
  std::vector<Isotope> isotopes;
};

struct DefinitionCase {
  std::string text;
  std::vector<Expected> components;
};

std::ostream& operator<<(std::ostream& os, DefinitionCase const& c) { return os << '"' << c.text << '"'; }

bool sameNumber(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

class ElementDefinitionTable : public ::testing::TestWithParam<DefinitionCase> {};

TEST_P(ElementDefinitionTable, GivesTheComponentRecords) {
  DefinitionCase const& c = GetParam();
  CElementDefinitionParser parser(c.text);
  auto const& got = parser.components();
  ASSERT_EQ(got.size(), c.components.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE("component " + std::to_string(i));
    Expected const& want = c.components[i];
    EXPECT_EQ(got[i].symbol, want.symbol);
    EXPECT_EQ(got[i].fraction, want.fraction);
    EXPECT_EQ(got[i].kind, want.kind);
    ASSERT_EQ(got[i].isotopes.size(), want.isotopes.size());
    for (std::size_t k = 0; k < want.isotopes.size(); ++k) {
      EXPECT_EQ(got[i].isotopes[k].nominalMass, want.isotopes[k].nominalMass) << "isotope " << k;
      EXPECT_TRUE(sameNumber(got[i].isotopes[k].abundance, want.isotopes[k].abundance))
          << "isotope " << k << ": " << got[i].isotopes[k].abundance;
    }
  }
  // parse() reports whether a component resulted, and parsing again gives the same list.
  EXPECT_EQ(parser.parse(), !c.components.empty());
  EXPECT_EQ(parser.components().size(), c.components.size());
}

INSTANTIATE_TEST_SUITE_P(
    Definitions, ElementDefinitionTable,
    ::testing::Values(
        // isotope compositions: abundances normalised to a sum of 1
        DefinitionCase{"C{12,1;13,3}", {{"C", 1.0, 2, {{12, 0.25}, {13, 0.75}}}}},
        DefinitionCase{"C{12,0.9;13,0.1}", {{"C", 1.0, 2, {{12, 0.9}, {13, 0.1}}}}},
        DefinitionCase{"C{;12,1;;}", {{"C", 1.0, 2, {{12, 1.0}}}}},
        DefinitionCase{"C{12;13,1}", {{"C", 1.0, 2, {{13, 1.0}}}}},       // a piece without "," is skipped
        DefinitionCase{"C{12,0;13,0}", {{"C", 1.0, 2, {{12, nan}, {13, nan}}}}},  // zero sum
        DefinitionCase{"C{}", {{"C", 1.0, 2, {}}}},                         // one record, no isotopes
        DefinitionCase{"{12,1}", {{"", 1.0, 2, {{12, 1.0}}}}},              // the name may be empty
        DefinitionCase{"C{ 12, 2 ;13,x}", {{"C", 1.0, 2, {{12, 1.0}, {13, 0.0}}}}},  // strtol / strtod
        DefinitionCase{"C{-1,1}", {{"C", 1.0, 2, {{4294967295u, 1.0}}}}},   // kept in 32 unsigned bits
        DefinitionCase{"}C{12,1", {{"}C", 1.0, 2, {{12, 1.0}}}}},           // "}" first: list to the end
        DefinitionCase{"12,1}", {{"", 1.0, 0, {}}}},                        // "}" without "{": kind 0
        // mixtures
        DefinitionCase{"Xm<0.3C+0.7N>", {{"C", 0.3, 1, {}}, {"N", 0.7, 1, {}}}},
        DefinitionCase{"Xm<  0.3C++ 0.7N+>", {{"C", 0.3, 1, {}}, {"N", 0.7, 1, {}}}},
        DefinitionCase{"Xm<0.5C{12,1;13,1}+0.5N>",
                       {{"C", 0.5, 2, {{12, 0.5}, {13, 0.5}}}, {"N", 0.5, 1, {}}}},
        DefinitionCase{"Xm<C{12,1}>", {{"C", 1.0, 2, {{12, 1.0}}}}},        // no number: fraction 1
        DefinitionCase{"Xm<C{12, 1; 13, 1}>", {{"C", 1.0, 2, {{12, 0.5}, {13, 0.5}}}}},
        // after a number only one word is read: blanks in the braces cut the composition short
        DefinitionCase{"Xm<0.5 C{12, 1;13, 1}>", {{"", 0.5, 0, {}}}},
        DefinitionCase{"Xm<0.5 C{12,1;13,1}>", {{"C", 0.5, 2, {{12, 0.5}, {13, 0.5}}}}},
        DefinitionCase{"Xm<C+0.5N>", {{"", 0.0, 1, {}}, {"N", 0.5, 1, {}}}},  // no leading number
        DefinitionCase{"Xm<0.5Er>", {{"", 0.0, 1, {}}}},                    // read as a broken exponent
        DefinitionCase{"Xm<0.5 Er>", {{"Er", 0.5, 1, {}}}},
        DefinitionCase{"Xm<1e-1Na>", {{"Na", 0.1, 1, {}}}},
        DefinitionCase{"Xm<0.5Y<0.5C+0.5N>+0.5O>", {{"Y<0.5C", 0.5, 1, {}}, {"N", 0.5, 1, {}}}},  // no nesting
        DefinitionCase{"x>y<0.5C+0.5>N", {{"C", 0.5, 1, {}}}},              // a piece with ">" is skipped
        DefinitionCase{"Xm<>", {}},
        DefinitionCase{"Xm>0.5C", {}},                                      // ">" without "<"
        DefinitionCase{"Xm<0.5C", {}},                                      // "<" without ">": no mixture
        // plain symbols
        DefinitionCase{"Fe", {}},
        DefinitionCase{"", {}},
        DefinitionCase{"C{12,1", {}}));

TEST(DefinitionPredicates, ClassifyByClosingBrackets) {
  struct Case {
    std::string text;
    bool mixture, composition, complex, simple;
  };
  for (auto const& c : std::vector<Case>{
           {"Fe", false, false, false, true},
           {"", false, false, false, true},
           {"C{12,1", false, false, false, true},  // an opening brace alone says nothing
           {"Xm<0.5C", false, false, false, true},
           {"C{12,1}", false, true, false, false},
           {"12,1}", false, true, false, false},
           {"Xm<0.5C+0.5N>", true, false, false, false},
           {"Xm>", true, false, false, false},
           {"Xm<0.5C{12,1}+0.5N>", true, true, true, false},
       }) {
    EXPECT_EQ(isMixtureDefinition(c.text), c.mixture) << c.text;
    EXPECT_EQ(isIsotopeComposition(c.text), c.composition) << c.text;
    EXPECT_EQ(isComplexDefinition(c.text), c.complex) << c.text;
    EXPECT_EQ(isSimpleElement(c.text), c.simple) << c.text;
  }
}

TEST(DefinitionParsers, ResultsOfTheSingleParsers) {
  // The composition parser succeeds only when it read an isotope; without braces the record stays new.
  CIsotopeCompositionParser empty("C{}");
  EXPECT_FALSE(empty.parse());
  EXPECT_EQ(empty.component().kind, ComponentDefinition::kindIsotopeComposition);
  CIsotopeCompositionParser plain("C12");
  EXPECT_FALSE(plain.parse());
  EXPECT_EQ(plain.component().kind, ComponentDefinition::kindNone);
  EXPECT_EQ(plain.component().fraction, 1.0);
  EXPECT_TRUE(CIsotopeCompositionParser("C{13,1}").parse());

  CMixtureDefinitionParser mixture("Xm<0.5C+0.5N>");
  std::vector<std::string> pieces{"stale"};
  EXPECT_FALSE(mixture.getComponents(" + ++  ", pieces));
  EXPECT_TRUE(pieces.empty());
  EXPECT_TRUE(mixture.getComponents(" 0.5C+\t0.5N", pieces));
  EXPECT_EQ(pieces, (std::vector<std::string>{"0.5C", "\t0.5N"}));  // only blanks are removed
  // parseComponents appends; the tab before a number is skipped by the number reader.
  EXPECT_TRUE(mixture.parseComponents(pieces));
  ASSERT_EQ(mixture.components().size(), 4u);
  EXPECT_EQ(mixture.components()[3].symbol, "N");
  EXPECT_EQ(mixture.components()[3].fraction, 0.5);
  EXPECT_FALSE(CMixtureDefinitionParser("Xm<>").parse());
}

// A decimal comma in the process locale must not change how definitions read.
struct CommaDecimal : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
};

TEST(DefinitionParsers, NumbersAreReadIndependentlyOfTheProcessLocale) {
  std::locale const previous = std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
  std::string const previousC = std::setlocale(LC_ALL, nullptr);
  for (char const* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "de_DE"}) {
    if (std::setlocale(LC_ALL, name) != nullptr) break;
  }
  CElementDefinitionParser const parser("Xm<0.25C{12,0.5;13,1.5}+0.75N>");
  std::setlocale(LC_ALL, previousC.c_str());
  std::locale::global(previous);

  auto const& c = parser.components();
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(c[0].fraction, 0.25);
  ASSERT_EQ(c[0].isotopes.size(), 2u);
  EXPECT_EQ(c[0].isotopes[0].abundance, 0.25);
  EXPECT_EQ(c[0].isotopes[1].abundance, 0.75);
  EXPECT_EQ(c[1].fraction, 0.75);
}

}  // namespace
