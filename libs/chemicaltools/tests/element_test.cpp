/*
 * Checks how an element derives its values from its isotope list and which operations bring those
 * values up to date. Masses, abundances and nominal masses are parallel arrays; the monoisotopic,
 * average and most probable mass, the abundant indices and the variances are computed from them by
 * recalc. Constructors that take isotopes, and InsertMass, leave derived values current, while
 * direct writes to the arrays and resizeArrays leave them stale until a recalculation. The
 * remaining tests cover hashing, lookups, text output and the reduction to a single isotope.
 */
#include <chemicaltools/element.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace qarn::algorithm {
namespace {

// The defaults give a neutral element, so a test states just the isotopes it is about. Abundances
// may be fewer than masses; the constructor pads them with zeros.
Element makeElement(std::vector<double> masses, std::vector<double> abundances, std::vector<int> valences = {},
                    std::string symbol = "X", std::size_t z = 0) {
  return Element(symbol, z, masses, abundances, valences);
}

TEST(ElementHash, SumOfSignedBytesPlusAMillionTimesTheAtomicNumber) {
  struct Case {
    std::string symbol;
    std::size_t z;
    std::uint64_t hash;
  };
  // "Cl" is 67 + 108 = 175 on top of 17 * 1000000. Byte 0xC3 is 195 unsigned but -61 signed, so
  // the hash must not depend on whether the platform's char is signed.
  for (Case const& c : {Case{"C", 6, 6000067u}, Case{"Cl", 17, 17000175u}, Case{"", 3, 3000000u},
                        Case{"^13C", 6, 6000000u + '^' + '1' + '3' + 'C'},
                        // A byte of 128 and above counts negative; the sum wraps in 64 bits.
                        Case{"\xC3", 0, static_cast<std::uint64_t>(-61)}}) {
    EXPECT_EQ(ElementCore(c.symbol, c.z).hash, c.hash) << c.symbol;
    EXPECT_EQ(Element(c.symbol, c.z).hash, c.hash) << c.symbol;
  }
  // Permuted texts collide, which compositions must tolerate.
  EXPECT_EQ(ElementCore("C{12,1;13,0}", 0).hash, ElementCore("C{13,0;12,1}", 0).hash);
  // A default-constructed core hashes like an empty text with atomic number 0.
  EXPECT_EQ(ElementCore().hash, 0u);
}

TEST(ElementNominalMass, MassPlusHalfTruncated) {
  struct Case {
    double mass;
    int nominal;
  };
  double const nan = std::numeric_limits<double>::quiet_NaN();
  // Truncation goes towards zero: -0.7 + 0.5 = -0.2 gives 0 and -1.6 + 0.5 = -1.1 gives -1. NaN
  // and values beyond int need answers of their own, because converting them directly is undefined
  // in C++.
  for (Case c : {Case{12.4999, 12}, Case{12.5, 13}, Case{12.0, 12}, Case{0.49, 0}, Case{-0.7, 0}, Case{-1.6, -1},
                 Case{nan, 0}, Case{1e300, std::numeric_limits<int>::max()},
                 Case{-1e300, std::numeric_limits<int>::min()}}) {
    EXPECT_EQ(Element::nominalMass(c.mass), c.nominal) << c.mass;
  }
  Element e("X");
  e.addIsotope(12.4999, 1.0);
  e.addIsotope(12.5, 0.0);
  // Nominal masses are recorded for isotopes of zero abundance too, which keeps the arrays
  // parallel.
  EXPECT_EQ(e.intMasses, (std::vector<int>{12, 13}));
}

TEST(ElementRecalc, DerivedMassesIndicesAndVariances) {
  struct Case {
    char const* name;
    std::vector<double> masses;
    std::vector<double> abundances;
    double mono;
    double ave;
    double intMass;
    double mostProb;
    std::size_t lightest;
    std::size_t heaviest;
    double varianceAve;
  };
  // A monoisotopic mass of 10000 marks an element without any abundant isotope. Sums are not
  // divided by the total abundance: {1, 1} on 10 and 11 gives 21, and the variance is (10 - 21)^2
  // + (11 - 21)^2 = 221. With just the last isotope abundant, the lightest index stays 0 although
  // isotope 0 has no abundance.
  std::vector<Case> const cases = {
      {"no isotopes", {}, {}, 10000.0, 0.0, 0.0, 0.0, 0, 0, 0.0},
      {"all abundances zero", {10.0, 11.0}, {0.0, 0.0}, 10000.0, 0.0, 0.0, 10.0, 0, 0, 0.0},
      {"tie goes to the first", {10.0, 11.0}, {0.5, 0.5}, 10.0, 10.5, 10.5, 10.0, 0, 1, 0.25},
      {"only the last abundant", {10.0, 11.0, 12.0}, {0.0, 0.0, 1.0}, 12.0, 12.0, 12.0, 12.0, 0, 2, 0.0},
      {"gap in the middle", {10.0, 11.0, 12.0}, {0.5, 0.0, 0.5}, 10.0, 11.0, 11.0, 10.0, 0, 2, 1.0},
      {"not normalised: sums, not means", {10.0, 11.0}, {1.0, 1.0}, 10.0, 21.0, 21.0, 10.0, 0, 1, 221.0},
      {"single isotope", {7.2}, {0.3}, 7.2, 7.2 * 0.3, 7 * 0.3, 7.2, 0, 0, 0.3 * (7.2 - 2.16) * (7.2 - 2.16)},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    Element const e = makeElement(c.masses, c.abundances);
    EXPECT_DOUBLE_EQ(e.monoMass, c.mono);
    EXPECT_DOUBLE_EQ(e.aveMass, c.ave);
    EXPECT_DOUBLE_EQ(e.intMass, c.intMass);
    EXPECT_DOUBLE_EQ(e.mostProbMass, c.mostProb);
    EXPECT_EQ(e.lightestAbundantIndex, c.lightest);
    EXPECT_EQ(e.heaviestAbundantIndex, c.heaviest);
    EXPECT_NEAR(e.varianceAve, c.varianceAve, 1e-9);
  }
  // Nominal masses enter the nominal variance: 10.4 and 11.4 count as 10 and 11.
  Element const nominal = makeElement({10.4, 11.4}, {0.5, 0.5});
  // The nominal mean is (10 + 11) / 2 = 10.5, where the exact masses would give 10.9; each isotope
  // lies 0.5 from it, so the variance is 0.25.
  EXPECT_DOUBLE_EQ(nominal.intMass, 10.5);
  EXPECT_DOUBLE_EQ(nominal.varianceInt, 0.25);
}

TEST(ElementRecalc, ElementWithoutIsotopesAndPseudoAtoms) {
  Element carbon("C", 6);
  // The symbol constructor does not run recalc, so the mass is 0 here and becomes the marker 10000
  // afterwards.
  EXPECT_EQ(carbon.monoMass, 0.0);
  carbon.recalc();
  EXPECT_EQ(carbon.monoMass, 10000.0);
  EXPECT_EQ(carbon.aveMass, 0.0);
  EXPECT_EQ(carbon.mostProbMass, 0.0);

  Element pseudo("Pseudo");
  pseudo.SetIsPseudoAtom(true);
  pseudo.SetMonoMass(42.0);
  pseudo.SetMostProbMass(43.0);
  // For a pseudo atom, recalc keeps the monoisotopic and most probable masses that were set by
  // hand. The average is still derived, as the InsertMass below shows: 10 * 1 = 10.
  pseudo.recalc();
  EXPECT_EQ(pseudo.GetMonoMass(), 42.0);
  EXPECT_EQ(pseudo.GetMostProbMass(), 43.0);
  pseudo.InsertMass(10.0, 1.0);
  EXPECT_EQ(pseudo.GetMonoMass(), 42.0);
  EXPECT_EQ(pseudo.GetAveMass(), 10.0);
}

TEST(ElementAbundantRange, DistanceBetweenAbundantIsotopes) {
  EXPECT_EQ(makeElement({10.0, 11.0}, {0.0, 0.0}).GetAbundantIsotopeMassRange(), 0.0);
  // The isotope at 12.5 has no abundance and does not widen the range, which is 11 - 10.
  EXPECT_DOUBLE_EQ(makeElement({10.0, 11.0, 12.5}, {0.2, 0.8, 0.0}).GetAbundantIsotopeMassRange(), 1.0);
  // Only the last isotope abundant: the lightest index stays 0, so the range reaches the first mass.
  EXPECT_DOUBLE_EQ(makeElement({10.0, 11.0, 12.0}, {0.0, 0.0, 1.0}).GetAbundantIsotopeMassRange(), 2.0);
}

TEST(ElementCheckAbundances, NormalisesOrLeavesAlone) {
  double const nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    char const* name;
    std::vector<double> abundances;
    std::vector<double> expected;
  };
  // A sum of zero or less gives every isotope 1 / n, so four zeros become 0.25 each. A positive
  // sum is a divisor: {1, 3} becomes 1/4 and 3/4.
  std::vector<Case> const cases = {
      {"all zero become uniform", {0.0, 0.0, 0.0, 0.0}, {0.25, 0.25, 0.25, 0.25}},
      {"negative sum becomes uniform", {-1.0, 0.0}, {0.5, 0.5}},
      {"divided by the sum", {1.0, 3.0}, {0.25, 0.75}},
      {"exact one unchanged", {0.25, 0.75}, {0.25, 0.75}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<double> masses;
    for (std::size_t i = 0; i < c.abundances.size(); ++i) masses.push_back(10.0 + static_cast<double>(i));
    Element e = makeElement(masses, c.abundances);
    e.CheckAbundances();
    EXPECT_EQ(e.abundances, c.expected);
  }
  Element notANumber = makeElement({10.0, 11.0}, {nan, 0.5});
  // A NaN sum does not take the uniform branch; dividing by it turns the valid 0.5 into NaN as
  // well.
  notANumber.CheckAbundances();
  EXPECT_TRUE(std::isnan(notANumber.abundances[0]));
  EXPECT_TRUE(std::isnan(notANumber.abundances[1]));
}

TEST(ElementCheckAbundances, RecalculatesOnlyWhenSomethingChanged) {
  // Sum exactly 1: derived values stay stale.
  Element exact = makeElement({10.0, 11.0}, {0.25, 0.75});
  // Writing to the public array bypasses recalc. A monoisotopic mass still at 10 afterwards proves
  // that CheckAbundances returned without recalculating.
  exact.isoMasses[0] = 5.0;
  exact.CheckAbundances();
  EXPECT_EQ(exact.monoMass, 10.0);
  // Any other sum: recalculated.
  Element rescaled = makeElement({10.0, 11.0}, {0.5, 1.5});
  rescaled.isoMasses[0] = 5.0;
  rescaled.CheckAbundances();
  EXPECT_EQ(rescaled.monoMass, 5.0);
  // The abundances 0.5 and 1.5 are halved first, and the average is then formed from the new ones:
  // 1.25 + 8.25 = 9.5.
  EXPECT_DOUBLE_EQ(rescaled.aveMass, 5.0 * 0.25 + 11.0 * 0.75);
  // No isotopes: only recalc.
  Element empty("C", 6);
  empty.CheckAbundances();
  EXPECT_EQ(empty.monoMass, 10000.0);
}

TEST(ElementWrapMasses, MassDefectScale) {
  Element const e = makeElement({10.0, 11.0}, {0.5, 0.5});
  std::vector<double> out{99.0, 99.0, 99.0};
  // Each result is a distance from the average mass 10.5, with the period added when it is
  // negative. The first argument divides the masses beforehand, and 0 leaves them undivided. The
  // output vector is replaced, so its old length of 3 does not matter.
  e.WrapMasses(0, 1, out);
  EXPECT_EQ(out, (std::vector<double>{0.5, 0.5}));  // -0.5 + period 1, then 0.5
  e.WrapMasses(2, 1, out);
  EXPECT_EQ(out, (std::vector<double>{0.75, 0.25}));  // both halved: 5 - 5.25 + 1, 5.5 - 5.25
  e.WrapMasses(1, 3, out);
  // With period 3 the distance -0.5 becomes 2.5, while the positive 0.5 stays.
  EXPECT_EQ(out, (std::vector<double>{2.5, 0.5}));

  Element const single = makeElement({7.25}, {0.5});  // aveMass 3.625, yet a single 0.0
  single.WrapMasses(1, 1, out);
  EXPECT_EQ(out, std::vector<double>{0.0});
  Element const none("X");
  none.WrapMasses(1, 1, out);
  EXPECT_TRUE(out.empty());
}

TEST(ElementLookups, PastTheEndAndAbsentNominalMasses) {
  Element const e = makeElement({12.0, 13.003}, {0.99, 0.01}, {2, -4});
  EXPECT_EQ(e.IsoMasses(1), 13.003);
  EXPECT_EQ(e.Abundances(0), 0.99);
  EXPECT_EQ(e.IntMasses(1), 13);
  // An index past the end reads as 0 instead of failing. GetIsotopeAbundance likewise returns 0
  // for an absent nominal mass, which looks the same as an isotope listed with zero abundance;
  // getIsotopeIndexForNominalMass tells them apart with -1.
  EXPECT_EQ(e.IsoMasses(2), 0.0);
  EXPECT_EQ(e.Abundances(2), 0.0);
  EXPECT_EQ(e.IntMasses(2), 0);
  EXPECT_EQ(e.getIsotopeIndexForNominalMass(13), 1);
  EXPECT_EQ(e.getIsotopeIndexForNominalMass(14), -1);
  EXPECT_EQ(e.GetIsotopeMass(13), 13.003);
  EXPECT_EQ(e.GetIsotopeMass(14), 0.0);
  EXPECT_EQ(e.GetIsotopeAbundance(12), 0.99);
  EXPECT_EQ(e.GetIsotopeAbundance(11), 0.0);
  EXPECT_EQ(e.Valency(), 4);
  EXPECT_EQ(makeElement({1.0}, {1.0}, {}).Valency(), 0);
  // The smallest int has no positive counterpart, so its magnitude is cut to the largest int.
  EXPECT_EQ(makeElement({1.0}, {1.0}, {std::numeric_limits<int>::min()}).Valency(), std::numeric_limits<int>::max());
}

TEST(ElementConstruction, ShortAbundancesArePaddedAndFlagsFollowTheConstructor) {
  Element const padded = makeElement({10.0, 11.0, 12.0}, {1.0});
  EXPECT_EQ(padded.abundances, (std::vector<double>{1.0, 0.0, 0.0}));
  EXPECT_EQ(padded.monoMass, 10.0);

  // Only the symbol constructors look at the symbol's first character.
  EXPECT_TRUE(Element("^13C").hasIsotopeSpecifier);
  // A leading '^' sets the isotope flag and a leading '*' the modifier flag; an empty symbol has
  // no first character to look at.
  EXPECT_TRUE(Element("*X", 0).hasModifierSymbol);
  EXPECT_FALSE(Element("").hasIsotopeSpecifier);
  Element const full("^13C", 6, std::vector<IsotopeBase>{{13.003, 1.0}}, std::vector<int>{4});
  EXPECT_FALSE(full.hasIsotopeSpecifier);
  EXPECT_FALSE(full.isUserDefined);
  EXPECT_EQ(full.valency, 4);
}

TEST(ElementEditing, InsertResizeClearAndComment) {
  Element e = makeElement({10.0}, {1.0}, {3});
  e.InsertMass(11.0, 1.0, -5);
  EXPECT_EQ(e.valences, (std::vector<int>{3, -5}));
  // InsertMass appends the valence and recalculates the masses, 10 + 11 = 21, but the single
  // valency keeps its value from construction.
  EXPECT_EQ(e.valency, 3);  // not recomputed by InsertMass
  EXPECT_DOUBLE_EQ(e.aveMass, 21.0);

  e.resizeArrays(3);
  EXPECT_EQ(e.isoMasses, (std::vector<double>{10.0, 11.0, 0.0}));
  EXPECT_EQ(e.intMasses, (std::vector<int>{10, 11, 0}));
  EXPECT_DOUBLE_EQ(e.aveMass, 21.0);  // stale until recalc
  e.Clear();
  EXPECT_EQ(e.isotopeCount(), 0u);
  EXPECT_TRUE(e.abundances.empty());
  // Clear empties the isotope arrays and leaves the valences in place.
  EXPECT_EQ(e.valences.size(), 2u);

  Element c("C", 6);
  std::uint64_t const hash = c.hash;
  c.SetComment("Carbon");
  // The comment and the symbol are the same text, so SetComment renames the element. The hash
  // keeps the value computed for "C".
  EXPECT_EQ(c.symbol, "Carbon");
  EXPECT_EQ(c.GetComment(), "Carbon");
  EXPECT_EQ(c.hash, hash);
}

TEST(ElementPrintOut, GoldenTextWithTrailingTab) {
  Element const e("Xy", 42, std::vector<IsotopeBase>{{83.9134, 0.25}, {85.91061, 0.75}}, std::vector<int>{-2, 4});
  std::ostringstream os;
  // PrintOut uses the precision of the stream it is given. With 14 digits 85.91061 appears in
  // full; the default of 6 below shortens 1.23456789 to 1.23457.
  os.precision(14);
  e.PrintOut(os);
  // The header holds the isotope count, the atomic number, then the number of valences followed by
  // the valences. Each isotope line starts with the nominal mass, 83.9134 giving 84, and ends in a
  // tab that belongs to the format.
  EXPECT_EQ(os.str(),
            "*Xy\t2\t42\t$Xy\t2\t-2\t4\n"
            "84Xy\t83.9134\t0.25\t\n"
            "86Xy\t85.91061\t0.75\t\n");

  std::ostringstream defaultPrecision;
  Element("Q", 0, std::vector<IsotopeBase>{{1.23456789, 1.0}}, std::vector<int>{}).PrintOut(defaultPrecision);
  EXPECT_EQ(defaultPrecision.str(), "*Q\t1\t0\t$Q\t0\n1Q\t1.23457\t1\t\n");
}

TEST(ElementPureIsotope, ReducesACopyToOneIsotope) {
  Element const carbon("C", 6, std::vector<IsotopeBase>{{12.0, 0.9893}, {13.00335483507, 0.0107}, {14.0032, 0.0}},
                       std::vector<int>{4});
  // The argument is a position in the isotope list, not a mass number: 1 picks 13.00335, and its
  // nominal mass 13 forms the new symbol.
  auto const c13 = Element::CreatePureIsotopeElement(1, carbon);
  EXPECT_EQ(c13->symbol, "^13C");
  EXPECT_EQ(c13->atomicNumber, 6u);
  // The hash follows the new symbol, so the pure isotope does not keep the hash of plain carbon.
  EXPECT_EQ(c13->hash, ElementCore::computeHash("^13C", 6));
  EXPECT_TRUE(c13->hasIsotopeSpecifier);
  EXPECT_EQ(c13->isoMasses, std::vector<double>{13.00335483507});
  // The kept isotope gets abundance 1 in place of 0.0107, which makes all three derived masses
  // equal to its own.
  EXPECT_EQ(c13->abundances, std::vector<double>{1.0});
  EXPECT_EQ(c13->intMasses, std::vector<int>{13});
  EXPECT_EQ(c13->monoMass, 13.00335483507);
  EXPECT_EQ(c13->aveMass, 13.00335483507);
  EXPECT_EQ(c13->mostProbMass, 13.00335483507);
  EXPECT_EQ(c13->valences, std::vector<int>{4});
  // Isotopes without abundance make pure isotopes too.
  EXPECT_EQ(Element::CreatePureIsotopeElement(2, carbon)->symbol, "^14C");
  // The source is untouched.
  EXPECT_EQ(carbon.symbol, "C");
  EXPECT_EQ(carbon.isotopeCount(), 3u);

  // Position 3 is the first past the end; the other two would turn negative in a signed 32-bit
  // index. Each must leave the element as it was, symbol included.
  for (std::size_t bad : {std::size_t{3}, std::size_t{0xffffffffu}, std::size_t{0x80000000u}}) {
    Element copy = carbon;
    copy.RemoveAllButOneIsotope(bad);
    EXPECT_EQ(copy.symbol, "C") << bad;
    EXPECT_EQ(copy.isotopeCount(), 3u) << bad;
  }
}

}  // namespace
}  // namespace qarn::algorithm
