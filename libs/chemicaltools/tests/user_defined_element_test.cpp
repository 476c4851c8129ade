/*
 * Elements are built here from definition strings, and the resulting masses, abundances, atomic
 * number, valences and hash are checked. Braces give an element its own isotope abundances, as in
 * C{12,0.9;13,0.1}; angle brackets mix components by fraction, as in Xm<0.3C+0.7N>.
 * CreateUserDefinedElement looks its base elements up in a table and leaves that table as it was,
 * while AddUserDefinedAtom also enters the new element. Failures are checked twice, by the
 * exception that arrives and by the text that capturedLog returns. The last test covers how a
 * table treats a symbol it already holds.
 */
#include <chemicaltools/chem_tools_exceptions.hpp>
#include <chemicaltools/element.hpp>
#include <chemicaltools/perio_tab.hpp>

#include "log_capture.hpp"
#include "table_fixture.hpp"

#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

#include <numeric>
#include <set>
#include <string>
#include <vector>

namespace qarn::algorithm {
namespace {

using test::capturedLog;
using test::countOf;

// Level, channel and method name as they stand in front of a failure message. The failure test
// puts the expected message and a newline behind it and searches for the whole line.
constexpr char const* kLogPrefix = "[ERROR] qarn.algorithm.chemicaltools.Element.CreateUserDefinedElement: ";

// The start value has to be 0.0: std::accumulate sums in the type of its start value, so an int 0
// would cut every partial sum down to a whole number.
double abundanceSum(Element const& e) { return std::accumulate(e.abundances.begin(), e.abundances.end(), 0.0); }

// A set drops repeated values, so equal sizes mean that no nominal mass is listed twice. The
// symbol is printed on failure because callers check several definitions.
void expectEachNominalMassOnce(Element const& e) {
  std::set<int> const unique(e.intMasses.begin(), e.intMasses.end());
  EXPECT_EQ(unique.size(), e.intMasses.size()) << e.symbol;
}

TEST(UserDefinedElement, IsotopeCompositionOfTableCarbon) {
  auto const table = test::smallTable();
  auto const carbon = table->GetConstElement("C");
  std::string const log = capturedLog([&] {
    auto const e = Element::CreateUserDefinedElement("C{12,0.9;13,0.1}", *table);
    EXPECT_EQ(e->symbol, "C{12,0.9;13,0.1}");
    EXPECT_EQ(e->atomicNumber, 6u);
    EXPECT_EQ(e->hash, ElementCore::computeHash("C{12,0.9;13,0.1}", 0));  // hashed before Z was taken
    EXPECT_EQ(e->valences, carbon->valences);
    EXPECT_EQ(e->Valency(), 4);
    EXPECT_TRUE(e->isUserDefined);
    EXPECT_EQ(e->isoMasses, carbon->isoMasses);
    // Exact comparison works because 0.9 + 0.1 is exactly 1.0 in double arithmetic, so dividing
    // the shares by their sum leaves them as written.
    EXPECT_EQ(e->abundances, (std::vector<double>{0.9, 0.1}));
    EXPECT_EQ(e->monoMass, 12.0);
    EXPECT_DOUBLE_EQ(e->aveMass, 0.9 * 12.0 + 0.1 * 13.00335483507);
  });
  EXPECT_EQ(countOf(log, "[ERROR]"), 0u);
  EXPECT_EQ(table->size(), 6u);  // the table is only read
  EXPECT_FALSE(table->GetConstElement("C{12,0.9;13,0.1}"));
}

TEST(UserDefinedElement, CompositionOfABuiltInElementKeepsItsOtherIsotopesAtZero) {
  auto const& table = test::builtinTable();
  auto const carbon = table.GetConstElement("C");
  auto const e = Element::CreateUserDefinedElement("C{13,1}", table);
  // Isotope 12 stays in the list although the definition does not name it; only its abundance
  // drops to zero.
  EXPECT_EQ(e->isoMasses, carbon->isoMasses);
  EXPECT_EQ(e->GetIsotopeAbundance(13), 1.0);
  EXPECT_EQ(abundanceSum(*e), 1.0);
  // The monoisotopic mass follows the new abundances: carbon-12 is still listed, but at abundance
  // 0 it no longer counts.
  EXPECT_EQ(e->monoMass, carbon->GetIsotopeMass(13));
  // A nominal mass named twice gets both shares.
  auto const twice = Element::CreateUserDefinedElement("C{12,1;12,1}", table);
  // Both shares are added before scaling: (1 + 1) / 2 = 1.0. If the second entry replaced the
  // first, 1 / 2 = 0.5 would be left.
  EXPECT_EQ(twice->GetIsotopeAbundance(12), 1.0);
  EXPECT_EQ(abundanceSum(*twice), 1.0);
}

// Every failure is reported at ERROR on the element's channel before the exception leaves.
struct FailureCase {
  std::string definition;
  // Selects the expected exception: -1 for NoSuchAtomException, 607 for
  // InvalidUserDefinitionException.
  int code;
  std::string carried;  // the symbol of NoSuchAtomException, the report of InvalidUserDefinitionException
  // The message behind kLogPrefix, without the newline that ends the log line.
  std::string logged;
};

// GoogleTest prints a parameter through this operator when it names a failing case. The quotes
// keep the empty definition visible.
std::ostream& operator<<(std::ostream& os, FailureCase const& c) { return os << '"' << c.definition << '"'; }

class UserDefinedElementFailure : public ::testing::TestWithParam<FailureCase> {};

// Both handlers sit inside the lambda, so the exception ends there and capturedLog can still
// return its text. Each handler compares c.code with its own number, which fails a case that
// throws the other type.
TEST_P(UserDefinedElementFailure, IsLoggedAndThrown) {
  FailureCase const& c = GetParam();
  auto const table = test::smallTable();
  // Without this flag a definition that is wrongly accepted would run through neither handler and
  // skip their checks unnoticed.
  bool thrown = false;
  std::string const log = capturedLog([&] {
    try {
      Element::CreateUserDefinedElement(c.definition, *table);
    } catch (NoSuchAtomException const& e) {
      thrown = true;
      EXPECT_EQ(c.code, -1);
      EXPECT_EQ(e.errorCode(), -1);
      EXPECT_EQ(e.errorName(), "NoSuchAtomException");
      EXPECT_EQ(e.symbol(), c.carried);
    } catch (InvalidUserDefinitionException const& e) {
      thrown = true;
      EXPECT_EQ(c.code, 607);
      EXPECT_EQ(e.errorCode(), 607);
      EXPECT_EQ(e.errorName(), "PERIOTAB_ATOM_INVALID_USERDEFINITION1");
      EXPECT_STREQ(e.what(), "Atom user definition is invalid.");
      EXPECT_EQ(e.report(), c.carried);
    }
  });
  EXPECT_TRUE(thrown);
  // The trailing newline pins the end of the message, so a log line with extra text behind the
  // expected words does not match.
  EXPECT_EQ(countOf(log, kLogPrefix + c.logged + "\n"), 1u) << log;
  // Together with the check above, this rules out a second error line with different wording for
  // the same failure.
  EXPECT_EQ(countOf(log, "[ERROR]"), 1u) << log;
  EXPECT_EQ(table->size(), 6u);
}

// A std::string and not a character pointer, because the cases below append literals to it with +.
std::string const kCannot = "User-defined atom '";

INSTANTIATE_TEST_SUITE_P(
    Reports, UserDefinedElementFailure,
    ::testing::Values(
        FailureCase{"C{12,1;14,1}", 607,
                    kCannot + "Mix' cannot be constructed because there is no exact mass defined for nominal mass "
                              "'14' for element 'C'",
                    kCannot + "Mix' cannot be constructed because there is no exact mass defined for nominal mass "
                              "'14' for element 'C'"},
        FailureCase{"C{12,0;13,0}", 607,
                    kCannot + "C{12,0;13,0}' cannot be constructed because all isotope abundances of a mixture are "
                              "zero or NaN.",
                    kCannot + "C{12,0;13,0}' cannot be constructed because all isotope abundances of a mixture are "
                              "zero or NaN."},
        FailureCase{"C{}", 607,
                    kCannot + "C{}' cannot be constructed because all isotope abundances of a mixture are zero or NaN.",
                    kCannot + "C{}' cannot be constructed because all isotope abundances of a mixture are zero or NaN."},
        FailureCase{"C{12,-1;13,2}", 607,
                    kCannot + "C{12,-1;13,2}' cannot be constructed because an isotope abundance of a mixture is "
                              "negative.",
                    kCannot + "C{12,-1;13,2}' cannot be constructed because an isotope abundance of a mixture is "
                              "negative."},
        FailureCase{"Xm<-0.5C+1.5N>", 607,
                    kCannot + "Xm<-0.5C+1.5N>' cannot be constructed because the fractions of a mixture must not be "
                              "negative and must add up to a positive number.",
                    kCannot + "Xm<-0.5C+1.5N>' cannot be constructed because the fractions of a mixture must not be "
                              "negative and must add up to a positive number."},
        FailureCase{"Xm<0C+0N>", 607,
                    kCannot + "Xm<0C+0N>' cannot be constructed because the fractions of a mixture must not be "
                              "negative and must add up to a positive number.",
                    kCannot + "Xm<0C+0N>' cannot be constructed because the fractions of a mixture must not be "
                              "negative and must add up to a positive number."},
        FailureCase{"Xx{1,1}", -1, "Xx",
                    kCannot + "Xx{1,1}' cannot be constructed because base element 'Xx' is not in the periodic table "
                              "of the elements"},
        FailureCase{"Xm<0.5C+0.5Qq>", -1, "Qq",
                    kCannot + "Xm<0.5C+0.5Qq>' cannot be constructed because base element 'Qq' is not in the "
                              "periodic table of the elements"},
        // a piece without a leading number has an empty symbol, which no table element has
        FailureCase{"Xm<C+0.5N>", -1, "",
                    kCannot + "Xm<C+0.5N>' cannot be constructed because base element '' is not in the periodic "
                              "table of the elements"},
        FailureCase{"12,1}", -1, "",
                    kCannot + "12,1}' cannot be constructed because base element '' is not in the periodic table of "
                              "the elements"},
        FailureCase{"Qq", -1, "Qq",
                    kCannot + "Qq' cannot be constructed because parser returned empty composition. (syntax error?)"},
        FailureCase{"", -1, "",
                    kCannot + "' cannot be constructed because parser returned empty composition. (syntax error?)"}));

// Mixture weighting: every abundance is the fraction-weighted mean of the components' abundances,
// equal nominal masses merge (exact mass weighted by abundance), the first component enters
// unchanged.
TEST(UserDefinedElementMixture, FirstComponentEntersUnchanged) {
  auto const table = test::smallTable();
  auto const oxygen = table->GetConstElement("O");
  // A lone component comes out the same for the fractions 0.3, 0 and 5. A zero fraction is
  // accepted here, whereas Xm<0C+0N> with its two zeros is refused.
  for (std::string const definition : {"Xm<0.3O>", "Xm<0O>", "Xm<5O>", "Xm<O{16,0.99757;17,0.00038;18,0.00205}>"}) {
    auto const e = Element::CreateUserDefinedElement(definition, *table);
    EXPECT_EQ(e->isoMasses, oxygen->isoMasses) << definition;
    // The definition with braces brings its own abundances, so only its masses are compared with
    // the table's oxygen.
    if (definition.find('{') == std::string::npos) {
      EXPECT_EQ(e->abundances, oxygen->abundances) << definition;
    }
    EXPECT_EQ(e->atomicNumber, 8u);
  }
  // addFraction itself, on an empty element and w = 0.
  auto built = boost::make_shared<Element>("Q");
  sumformula::ComponentDefinition first;
  first.fraction = 0.25;
  // The fraction 0.25 must leave no trace: the abundances below equal oxygen's and are not a
  // quarter of them. The call receives a copy, which keeps the table's own oxygen out of it.
  Element::addFraction(built, boost::make_shared<Element>(*oxygen), 0.0, first);
  EXPECT_EQ(built->isoMasses, oxygen->isoMasses);
  EXPECT_EQ(built->abundances, oxygen->abundances);
}

TEST(UserDefinedElementMixture, TwoComponentsGiveTheFractionWeightedMean) {
  auto const table = test::smallTable();
  auto const c = table->GetConstElement("C");
  auto const n = table->GetConstElement("N");
  struct Case {
    std::string definition;
    double fc, fn;
  };
  for (auto const& k : std::vector<Case>{{"Xm<0.3C+0.7N>", 0.3, 0.7}, {"Xm<1C+3N>", 1, 3}, {"Xm<0.7N+0.3C>", 0.3, 0.7}}) {
    SCOPED_TRACE(k.definition);
    auto const e = Element::CreateUserDefinedElement(k.definition, *table);
    // Fractions need not add up to 1. For 1C+3N the total is 4, so carbon counts 0.25 and nitrogen
    // 0.75.
    double const t = k.fc + k.fn;
    expectEachNominalMassOnce(*e);
    EXPECT_NEAR(abundanceSum(*e), 1.0, 1e-15);
    EXPECT_NEAR(e->aveMass, (k.fc * c->aveMass + k.fn * n->aveMass) / t, 1e-12);
    // Isotope 12 comes from carbon alone and isotope 15 from nitrogen alone, so each shows the
    // scaled share of one component without any merging.
    EXPECT_NEAR(e->GetIsotopeAbundance(12), k.fc / t * c->GetIsotopeAbundance(12), 1e-15);
    EXPECT_NEAR(e->GetIsotopeAbundance(15), k.fn / t * n->GetIsotopeAbundance(15), 1e-15);
    // Nitrogen has the larger share in all three cases and comes first in one, yet the result is
    // carbon's 12.0. The monoisotopic mass is thus neither that of the most abundant isotope nor
    // that of the first component.
    EXPECT_EQ(e->monoMass, 12.0);
    EXPECT_EQ(e->hash, ElementCore::computeHash(k.definition, 0));
  }
  // Atomic number and valences come from the first component that has valences; the hash stays
  // that of atomic number 0, so permuted definitions share it.
  auto const nFirst = Element::CreateUserDefinedElement("Xm<0.7N+0.3C>", *table);
  EXPECT_EQ(nFirst->atomicNumber, 7u);
  EXPECT_EQ(nFirst->hash, Element::CreateUserDefinedElement("Xm<0.3C+0.7N>", *table)->hash);
  auto const viaXa = Element::CreateUserDefinedElement("Xm<0.5Xa+0.5C>", *table);
  EXPECT_EQ(viaXa->atomicNumber, 6u);
  EXPECT_EQ(viaXa->valences, std::vector<int>{4});
}

TEST(UserDefinedElementMixture, EqualNominalMassesMergeIntoOneIsotope) {
  auto const table = test::smallTable();
  auto const c = table->GetConstElement("C");
  auto const n = table->GetConstElement("N");
  auto const xa = table->GetConstElement("Xa");

  // Xa's 13.1 and 14.2 meet carbon-13 and nitrogen-14, whose exact masses differ.
  auto const e = Element::CreateUserDefinedElement("Xm<0.2C+0.3N+0.5Xa>", *table);
  expectEachNominalMassOnce(*e);
  EXPECT_EQ(e->intMasses, (std::vector<int>{12, 13, 14, 15}));
  EXPECT_NEAR(abundanceSum(*e), 1.0, 1e-15);
  // Merging does not disturb the average mass, because an abundance-weighted mean keeps the sum of
  // abundance times mass. The fractions already add up to 1, so no division is needed.
  EXPECT_NEAR(e->aveMass, 0.2 * c->aveMass + 0.3 * n->aveMass + 0.5 * xa->aveMass, 1e-12);
  double const a13c = 0.2 * c->GetIsotopeAbundance(13);
  // Xa's fraction times its abundance at nominal mass 13, both 0.5, which gives 0.25.
  double const a13x = 0.5 * 0.5;
  EXPECT_NEAR(e->GetIsotopeAbundance(13), a13c + a13x, 1e-15);
  // The heavier contribution dominates. With a carbon-13 abundance of 0.01, for example, a13c is
  // 0.002 and the merged mass is (0.002 * 13.00335 + 0.25 * 13.1) / 0.252, about 13.0992.
  EXPECT_NEAR(e->GetIsotopeMass(13), (a13c * 13.00335483507 + a13x * 13.1) / (a13c + a13x), 1e-12);

  // An isotope composition as component: its isotope 13 merges with carbon's.
  auto const labelled = Element::CreateUserDefinedElement("Xm<0.5C+0.5C{13,1}>", *table);
  EXPECT_EQ(labelled->intMasses, (std::vector<int>{12, 13}));
  EXPECT_NEAR(labelled->GetIsotopeAbundance(13), 0.5 * c->GetIsotopeAbundance(13) + 0.5, 1e-15);
  // Both contributions have the same exact mass, and the merge has to give it back bit for bit; a
  // rounding error in the weighted mean would fail this check.
  EXPECT_EQ(labelled->GetIsotopeMass(13), 13.00335483507);
  EXPECT_NEAR(abundanceSum(*labelled), 1.0, 1e-15);
}

TEST(PerioTabUserDefinedAtom, EntersTheCreatedElement) {
  // This test adds elements, while others expect exactly 6 in theirs, so smallTable has to hand
  // out a new table on each call.
  auto const table = test::smallTable();
  PerioTab::ElementPtr out;
  table->AddUserDefinedAtom("C{12,0.5;13,0.5}", out);
  ASSERT_TRUE(out);
  EXPECT_EQ(table->GetElement("C{12,0.5;13,0.5}"), out);

  // Again: the table keeps the first element, the out parameter holds the new one.
  PerioTab::ElementPtr second;
  table->AddUserDefinedAtom("C{12,0.5;13,0.5}", second);
  ASSERT_TRUE(second);
  EXPECT_NE(second, out);
  EXPECT_EQ(table->GetElement("C{12,0.5;13,0.5}"), out);

  // A failing creation leaves both alone.
  PerioTab::ElementPtr untouched = out;
  // Taken here and not written as a number, because the additions above have already changed the
  // table.
  std::size_t const size = table->size();
  capturedLog([&] { EXPECT_THROW(table->AddUserDefinedAtom("Qq{1,1}", untouched), NoSuchAtomException); });
  EXPECT_EQ(untouched, out);
  EXPECT_EQ(table->size(), size);

  // The form without an out parameter enters the element just the same.
  table->AddUserDefinedAtom("Xm<0.5C+0.5N>");
  EXPECT_TRUE(table->GetConstElement("Xm<0.5C+0.5N>"));
}

TEST(PerioTabAddOrGetElement, ReturnsTheElementHeldUnderTheSymbol) {
  PerioTab table;
  auto const first = boost::make_shared<Element>("Q", 0);
  auto const second = boost::make_shared<Element>("Q", 0);
  EXPECT_EQ(table.AddOrGetElement(first), first);
  // Both elements have the symbol Q but are separate objects, and the comparison is by pointer:
  // the table hands back the one it holds and does not take the newcomer.
  EXPECT_EQ(table.AddOrGetElement(second), first);
  EXPECT_EQ(table.GetElement("Q"), first);
  EXPECT_FALSE(table.AddOrGetElement(PerioTab::ElementPtr()));
  // Neither the second Q nor the null pointer added an entry.
  EXPECT_EQ(table.size(), 1u);
}

}  // namespace
}  // namespace qarn::algorithm
