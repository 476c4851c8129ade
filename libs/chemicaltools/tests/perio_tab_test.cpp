/*
 * Checks PerioTab from its built-in contents through lookups, printing and editing to use from
 * several threads, along with the exceptions callers may see. Read-only tests share one
 * initialised table, while tests that edit build small tables or work on a copy. A table maps
 * symbols to shared Element objects: copying it gives a separate map over the same objects, so
 * entering or removing a symbol stays local while redefining an element is seen through every copy
 * that holds it. Expected counts and abundances are those after full initialisation, with pure
 * isotopes entered and abundances normalised.
 */
#include <chemicaltools/chem_tools_exceptions.hpp>
#include <chemicaltools/perio_tab.hpp>

#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <cstdint>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace qarn::algorithm {
namespace {

// One initialised table for the read-only tests; built like the process table, without the
// singleton.
PerioTab& initialised() {
  // Built on first use and then kept for the whole process. Callers get a reference that is not
  // const, so an edit through it would change what the other tests see.
  static PerioTab table = [] {
    PerioTab t;
    t.InitPerioTab();
    return t;
  }();
  return table;
}

template <class Ptr>
std::vector<std::string> symbolsOf(std::vector<Ptr> const& elements) {
  // Works for vectors of ElementPtr and ConstElementPtr alike and keeps their order, which the
  // tests by atomic number compare.
  std::vector<std::string> symbols;
  for (auto const& e : elements) symbols.push_back(e->symbol);
  return symbols;
}

// The single isotope has abundance 1, so normalisation leaves such an element as it is.
boost::shared_ptr<Element> simpleElement(std::string const& symbol, std::size_t z, double mass = 10.0) {
  return boost::make_shared<Element>(symbol, z, std::vector<IsotopeBase>{{mass, 1.0}}, std::vector<int>{1});
}

TEST(PerioTabContents, EntriesAndKeyOrder) {
  PerioTab::AtomsMap const atoms = initialised().GetAtomsMap();
  ASSERT_EQ(atoms.size(), 3474u);
  EXPECT_EQ(initialised().size(), 3474u);
  std::vector<std::string> keys;
  std::size_t pureIsotopes = 0;
  for (auto const& [key, e] : atoms) {
    keys.push_back(key);
    EXPECT_EQ(key, e->symbol);
    if (key[0] == '^') ++pureIsotopes;
  }
  // 3474 entries less 3354 pure isotopes leaves 120 plain symbols, D and T among them, at
  // positions 0 to 119.
  EXPECT_EQ(pureIsotopes, 3354u);
  EXPECT_EQ(keys.front(), "Ac");
  EXPECT_EQ(keys[119], "Zr");
  // The caret sorts after all capital letters in ASCII, so the pure isotopes form one block behind
  // the plain symbols.
  EXPECT_EQ(keys[120][0], '^');
  EXPECT_EQ(keys.back(), "^9Li");
  auto const at = [&](std::string const& k) { return std::find(keys.begin(), keys.end(), k) - keys.begin(); };
  EXPECT_EQ(at("D"), at("Cu") + 1);
  EXPECT_EQ(at("T"), at("Sr") + 1);
  // Keys compare as text, not by mass number: '1' comes before '8', so ^10C precedes ^8C, and ^9Li
  // ends the map.
  EXPECT_LT(at("^10C"), at("^8C"));
}

TEST(PerioTabContents, AbundancesAreNormalised) {
  for (auto const& [key, e] : initialised().GetAtomsMap()) {
    double sum = 0.0;
    for (double a : e->abundances) sum += a;
    // Dividing by the sum rounds each abundance, so the total may miss 1 by a few last digits.
    EXPECT_NEAR(sum, 1.0, 1e-12) << key;
  }
  PerioTab const& table = initialised();
  EXPECT_EQ(table.GetConstElement("D")->abundances, std::vector<double>{1.0});
  EXPECT_EQ(table.GetConstElement("T")->abundances, std::vector<double>{1.0});
  auto const tc = table.GetConstElement("Tc");
  ASSERT_EQ(tc->abundances.size(), 36u);
  // All 36 isotopes get an equal share, so none may drop out as zero.
  for (double a : tc->abundances) EXPECT_EQ(a, 1.0 / 36.0);
  auto const ar = table.GetConstElement("Ar");
  // The abundances for 36 and 40 add up to 0.999 before normalisation, so each is divided by that:
  // 0.003 becomes about 0.003003. Isotope 38 contributes nothing and stays 0.
  EXPECT_DOUBLE_EQ(ar->GetIsotopeAbundance(36), 0.003 / 0.999);
  EXPECT_DOUBLE_EQ(ar->GetIsotopeAbundance(40), 0.996 / 0.999);
  EXPECT_EQ(ar->GetIsotopeAbundance(38), 0.0);
  // Carbon sums to exactly 1 and is left as stored.
  EXPECT_EQ(table.GetConstElement("C")->GetIsotopeAbundance(12), 0.9893);
}

TEST(PerioTabContents, PureIsotopeEntries) {
  PerioTab const& table = initialised();
  struct Case {
    char const* symbol;
    std::size_t z;
    double mass;
  };
  // Deuterium and tritium exist under two names each: ^2H comes from H and ^2D from D, with equal
  // mass and atomic number. A mass of 0.0 in this table means that the mass is not checked.
  for (Case c : {Case{"^12C", 6, 12.0}, Case{"^13C", 6, 13.00335483507}, Case{"^14C", 6, 0.0}, Case{"^2H", 1, 2.01410177812},
                 Case{"^3H", 1, 3.01604927791}, Case{"^2D", 1, 2.01410177812}, Case{"^3T", 1, 3.01604927791}}) {
    SCOPED_TRACE(c.symbol);
    auto const e = table.GetConstElement(c.symbol);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->atomicNumber, c.z);
    ASSERT_EQ(e->isotopeCount(), 1u);
    if (c.mass != 0.0) {
      EXPECT_EQ(e->isoMasses[0], c.mass);
    }
    EXPECT_EQ(e->abundances[0], 1.0);
    EXPECT_EQ(e->monoMass, e->isoMasses[0]);
    // The hash covers the full symbol with its isotope prefix, so ^13C does not reuse the hash
    // input of C.
    EXPECT_EQ(e->hash, ElementCore::computeHash(c.symbol, c.z));
    EXPECT_TRUE(e->hasIsotopeSpecifier);
    EXPECT_FALSE(e->isUserDefined);
  }
  // A pure isotope takes over the valences of the element it was made from.
  EXPECT_EQ(table.GetConstElement("^13C")->valences, std::vector<int>{4});
}

TEST(PerioTabContents, IsotopeMassDifferencesBitForBit) {
  PerioTab const& table = initialised();
  // Comparing bit patterns leaves no tolerance at all, and the hexadecimal literals name the exact
  // value without decimal rounding.
  EXPECT_EQ(std::bit_cast<std::uint64_t>(table.GetMinIsotopeMassDifference()),
            std::bit_cast<std::uint64_t>(0x1.fe7b5b883f690p-1));  // 0.9970348934000004
  EXPECT_EQ(std::bit_cast<std::uint64_t>(table.GetMaxIsotopeMassDifference()),
            std::bit_cast<std::uint64_t>(0x1.019b5a51a2ba8p+0));  // 1.0062767457300001
  // The range is 0 until a table has been initialised or has read a stream; construction alone
  // does not set it.
  PerioTab const fresh;
  EXPECT_EQ(fresh.GetMinIsotopeMassDifference(), 0.0);
  EXPECT_EQ(fresh.GetMaxIsotopeMassDifference(), 0.0);
  EXPECT_EQ(fresh.size(), 0u);
}

TEST(PerioTabLookups, BySymbolInEmptyAndThrowingForms) {
  PerioTab& table = initialised();
  auto const carbon = table.GetConstElement("C");
  ASSERT_TRUE(carbon);
  EXPECT_EQ(carbon->isotopeCount(), 16u);
  EXPECT_EQ(carbon->atomicNumber, 6u);
  EXPECT_EQ(table.GetAtomConst("C"), carbon);
  EXPECT_EQ(table.GetElement("C"), carbon);
  // Symbols must match exactly: case counts, and the trailing blank in "C " is not trimmed. Atomic
  // number 0 is the answer for an unknown symbol, and no exception is thrown.
  for (char const* unknown : {"c", "Xx", "", "C "}) {
    EXPECT_FALSE(table.GetConstElement(unknown)) << unknown;
    EXPECT_FALSE(table.GetAtomConst(unknown)) << unknown;
    EXPECT_FALSE(table.GetElement(unknown)) << unknown;
    EXPECT_EQ(table.GetAtomicNumber(unknown), 0u) << unknown;
  }
  EXPECT_EQ(table.GetAtomicNumber("Uuo"), 118u);

  // The output starts with an element so that the failed lookup is seen to reset it to null.
  PerioTab::ElementPtr out = simpleElement("Old", 1);
  EXPECT_FALSE(table.GetAtom("Xx", out));
  EXPECT_FALSE(out);
  EXPECT_TRUE(table.GetAtom("N", out));
  EXPECT_EQ(out->symbol, "N");

  // Unlike GetAtom, the form that throws leaves the caller's pointer as it was.
  PerioTab::ConstElementPtr kept = carbon;
  try {
    table.GetAtomConst("Xx", kept);
    FAIL() << "no exception";
  } catch (NoSuchAtomException const& e) {
    EXPECT_EQ(e.symbol(), "Xx");
    EXPECT_STREQ(e.what(), "Requested atom does not exist");
  }
  EXPECT_EQ(kept, carbon);
  table.GetAtomConst("O", kept);
  EXPECT_EQ(kept->symbol, "O");
}

TEST(PerioTabLookups, ValuesForAtom) {
  PerioTab& table = initialised();
  struct Case {
    char const* symbol;
    std::size_t valency;
  };
  for (Case c : {Case{"N", 5}, Case{"S", 6}, Case{"Cl", 7}, Case{"Os", 8}, Case{"He", 0}}) {
    std::string name;
    std::vector<double> masses;
    std::vector<double> abundances;
    // Preset to 99 so that the 0 expected for He must really have been written.
    std::size_t valency = 99;
    table.GetValuesForAtom(c.symbol, name, masses, abundances, valency);
    EXPECT_EQ(name, c.symbol);
    EXPECT_EQ(valency, c.valency) << c.symbol;
    EXPECT_EQ(masses, table.GetConstElement(c.symbol)->isoMasses);
    EXPECT_EQ(abundances, table.GetConstElement(c.symbol)->abundances);
  }

  std::string name;
  std::size_t z = 0;
  // Five old entries against three isotopes: a size of 3 afterwards shows that the vector is
  // replaced and not appended to or overwritten in part.
  std::vector<double> masses{1, 2, 3, 4, 5};
  std::vector<double> abundances;
  std::size_t valency = 99;
  table.GetValuesForAtom("Uuo", name, z, masses, abundances, valency);
  EXPECT_EQ(name, "Uuo");
  EXPECT_EQ(z, 118u);
  ASSERT_EQ(masses.size(), 3u);
  EXPECT_EQ(abundances, (std::vector<double>{1.0 / 3, 1.0 / 3, 1.0 / 3}));
  EXPECT_EQ(valency, 0u);

  // The lookup has to fail before any output is written. The name, number and masses from the Uuo
  // call must therefore survive both exceptions.
  name = "unchanged";
  EXPECT_THROW(table.GetValuesForAtom("Xx", name, z, masses, abundances, valency), NoSuchAtomException);
  EXPECT_THROW(table.GetValuesForAtom("Xx", name, masses, abundances, valency), NoSuchAtomException);
  EXPECT_EQ(name, "unchanged");
  EXPECT_EQ(z, 118u);
  EXPECT_EQ(masses.size(), 3u);
}

TEST(PerioTabLookups, ByAtomicNumber) {
  PerioTab const& table = initialised();
  // This form lists D and T next to H, while the const form below leaves them out and returns 10
  // entries in place of 12. The pure isotopes ^2D and ^3T appear in both, so the two forms are not
  // interchangeable for hydrogen.
  EXPECT_EQ(symbolsOf(table.GetElementsForAtomicNumber(1)),
            (std::vector<std::string>{"D", "H", "T", "^1H", "^2D", "^2H", "^3H", "^3T", "^4H", "^5H", "^6H", "^7H"}));
  EXPECT_EQ(symbolsOf(table.GetConstElementsForAtomicNumber(1)),
            (std::vector<std::string>{"H", "^1H", "^2D", "^2H", "^3H", "^3T", "^4H", "^5H", "^6H", "^7H"}));
  std::vector<std::string> carbon{"C"};
  // Rebuilds the text order of the map: 10 to 23 come first, then 8 and 9. With C itself that
  // makes 17 entries, one more than carbon's 16 isotopes.
  for (int n = 10; n <= 23; ++n) carbon.push_back("^" + std::to_string(n) + "C");
  carbon.push_back("^8C");
  carbon.push_back("^9C");
  EXPECT_EQ(symbolsOf(table.GetElementsForAtomicNumber(6)), carbon);
  EXPECT_EQ(symbolsOf(table.GetConstElementsForAtomicNumber(6)), carbon);
  // The results share the table's objects.
  EXPECT_EQ(table.GetElementsForAtomicNumber(6).front(), table.GetConstElement("C"));

  // The numbers just outside the range that the table covers, 0 and 119, throw and do not give an
  // empty list.
  for (std::size_t z : {std::size_t{0}, std::size_t{119}}) {
    EXPECT_THROW(table.GetElementsForAtomicNumber(z), AtomicNumberMissingException) << z;
    EXPECT_THROW(table.GetConstElementsForAtomicNumber(z), AtomicNumberMissingException) << z;
  }

  // The old element must be gone afterwards: GetAtomsForAtomicNumber replaces the list, whereas
  // GetAtomsForH appends to it.
  std::vector<PerioTab::ElementPtr> out{simpleElement("Old", 1)};
  table.GetAtomsForAtomicNumber(8, out);
  EXPECT_EQ(out.front()->symbol, "O");
  std::vector<PerioTab::ElementPtr> const before = out;
  EXPECT_THROW(table.GetAtomsForAtomicNumber(0, out), AtomicNumberMissingException);
  // After an exception the caller still holds the oxygen list from the previous call.
  EXPECT_EQ(out, before);
  std::vector<PerioTab::ConstElementPtr> constOut{simpleElement("Old", 1)};
  table.GetAtomsForAtomicNumberConst(1, constOut);
  EXPECT_EQ(constOut.size(), 10u);
}

TEST(PerioTabLookups, HydrogenAppendsAndThrowsOnlyWhenTheListStaysEmpty) {
  std::vector<PerioTab::ConstElementPtr> list{simpleElement("First", 5)};
  initialised().GetAtomsForH(list);
  // One element was there before and the 10 hydrogen entries without D and T follow it.
  ASSERT_EQ(list.size(), 11u);
  EXPECT_EQ(list.front()->symbol, "First");
  EXPECT_EQ(list[1]->symbol, "H");

  PerioTab empty;
  std::vector<PerioTab::ConstElementPtr> nonEmpty{simpleElement("First", 5)};
  // The empty table adds nothing here, but the check looks at the resulting list, so an entry from
  // before the call hides the miss.
  EXPECT_NO_THROW(empty.GetAtomsForH(nonEmpty));
  std::vector<PerioTab::ConstElementPtr> none;
  EXPECT_THROW(empty.GetAtomsForH(none), AtomicNumberMissingException);
}

std::string printed(PerioTab const& table, bool modifiedOnly) {
  std::ostringstream os;
  if (modifiedOnly) {
    table.PrintOutModified(os);
  } else {
    table.PrintOut(os);
  }
  return os.str();
}

TEST(PerioTabPrintOut, HeaderBlocksAndPrecision) {
  std::string const text = printed(initialised(), false);
  std::string const header =
      "# Except for the valences these data are based on the values published on\n"
      "# the web pages of the compilation Atomic Weights and Isotopic Compositions , Version 3.0, July 2010\n"
      "# Please refer to the compilation's version-history web page for the version history\n"
      "#\n"
      "# The compilation's authors (2010),\n"
      "#Atomic Weights and Isotopic Compositions (version 3.0).\n"
      "#[Online] Available: the compilation's web pages [2010, 07 15].\n"
      "#National Institute of Standards and Technology, Gaithersburg, MD.\n"
      "#\n"
      "#Originally published as the authors of the atomic-weights report, Atomic Weights of the Elements 2007, \n"
      "#Pure Appl. Chem. 81(11), 2131 (2009);\n"
      "# The authors of the isotopic-compositions report,\n"
      "#Isotopic Compositions of the Elements, 2001, J. Phys. Chem. Ref. Data 34(1), 57 (2005); and\n"
      "# The authors of the mass evaluation, The 2003 Atomic Mass Evaluation, Nuclear Physics A 729(1), 337 (2003).\n";
  ASSERT_EQ(text.substr(0, header.size()), header);
  std::string const body = text.substr(header.size());
  // A search backwards from position 0 can match only at the start, so this tests the first
  // characters of the body.
  EXPECT_EQ(body.rfind("*Ac\t", 0), 0u);
  // Each entry has one element line with one star, so the stars count the entries.
  EXPECT_EQ(std::count(body.begin(), body.end(), '*'), 3474);
  // 14 significant digits, each block followed by an empty line.
  EXPECT_NE(body.find("\n\n*D\t1\t1\t$D\t1\t1\n2D\t2.01410177812\t1\t\n\n*Db\t"), std::string::npos);
  EXPECT_NE(body.find("13C\t13.00335483507\t0.0107\t\n"), std::string::npos);
  // The isotope line puts the mass number in front of the full symbol, which for a pure isotope
  // already carries its own; hence 9^9Li.
  std::string const last = "\n\n*^9Li\t1\t3\t$^9Li\t1\t1\n9^9Li\t9.02679019\t1\t\n\n";
  ASSERT_GE(body.size(), last.size());
  EXPECT_EQ(body.substr(body.size() - last.size()), last);
}

TEST(PerioTabPrintOut, ModifiedPrintsOnlyUserDefinedEntries) {
  // The heading is printed even when no entry qualifies.
  EXPECT_EQ(printed(initialised(), true), "# User-defined elements (elements with modified isotopic abundance)\n");
  PerioTab table;
  // Not marked as user-defined, so it must be missing from the printout below.
  table.AddNewElement(simpleElement("Aa", 3, 7.123456789012345));
  auto user = boost::make_shared<Element>("Zz", 200, std::vector<IsotopeBase>{{300.0123, 0.75}, {301.015, 0.25}},
                                          std::vector<int>{3, 5});
  user->isUserDefined = true;
  table.AddNewElement(user);
  // The element line holds the symbol, 2 isotopes, atomic number 200, the symbol again after $,
  // and then 2 valences, 3 and 5. Each isotope line ends in a tab, and an empty line closes the
  // block.
  EXPECT_EQ(printed(table, true),
            "# User-defined elements (elements with modified isotopic abundance)\n"
            "*Zz\t2\t200\t$Zz\t2\t3\t5\n"
            "300Zz\t300.0123\t0.75\t\n"
            "301Zz\t301.015\t0.25\t\n"
            "\n");
}

TEST(PerioTabEditing, FirstEntryWinsAndRemovalOfAbsentSymbols) {
  PerioTab table;
  auto const first = simpleElement("Qq", 1);
  table.AddNewElement(first);
  // AddNewAtom follows the same rule as AddNewElement: a symbol already present keeps its object,
  // and the newcomer is dropped without an error.
  table.AddNewAtom(simpleElement("Qq", 2));
  EXPECT_EQ(table.GetElement("Qq"), first);
  // A null pointer is ignored, so no entry without an element gets into the map.
  table.AddNewElement(nullptr);
  EXPECT_EQ(table.size(), 1u);

  // Removing an unknown symbol has no effect and does not throw.
  table.removeElement(ElementCore("Absent", 0));
  EXPECT_EQ(table.size(), 1u);
  table.removeAtom(ElementCore("Qq", 77));  // only the symbol counts
  EXPECT_EQ(table.size(), 0u);
}

TEST(PerioTabEditing, CopiesShareElementObjects) {
  PerioTab a;
  a.AddNewElement(boost::make_shared<Element>("C", 6, std::vector<IsotopeBase>{{12.0, 0.99}, {13.0, 0.01}},
                                              std::vector<int>{4}));
  a.AddNewElement(simpleElement("N", 7));
  // Copies the map but not the elements, so both tables point to one carbon object.
  PerioTab b(a);
  EXPECT_EQ(b.GetElement("C"), a.GetElement("C"));

  // A redefinition through one table is seen through the other.
  setValuesForElement(b, "C", 0, {12.0, 13.0, 14.0}, {0.5, 0.25, 0.25}, std::size_t{2});
  auto const c = a.GetConstElement("C");
  EXPECT_EQ(c->isotopeCount(), 3u);
  EXPECT_EQ(c->valences, std::vector<int>{2});
  EXPECT_EQ(c->atomicNumber, 6u);                            // kept with Z 0
  EXPECT_EQ(c->hash, ElementCore::computeHash("C", 0));      // computed for Z 0
  // The average mass is computed anew from the new values: 6 + 3.25 + 3.5 = 12.75.
  EXPECT_DOUBLE_EQ(c->aveMass, 12.0 * 0.5 + 13.0 * 0.25 + 14.0 * 0.25);

  // The change now goes the other way, from a to b, and this overload takes the list of valences.
  // A nonzero atomic number replaces the old one, where 0 kept it.
  setValuesForElement(a, "C", 12, {12.5}, {1.0}, std::vector<int>{-1, 3});
  EXPECT_EQ(b.GetConstElement("C")->atomicNumber, 12u);
  EXPECT_EQ(b.GetConstElement("C")->valency, 3);

  // A new symbol is entered in that table only, with atomic number 0 when given 0.
  setValuesForElement(b, "Nw", 0, {50.0, 51.0}, {1.0}, std::size_t{1});
  EXPECT_FALSE(a.GetConstElement("Nw"));
  EXPECT_EQ(b.GetConstElement("Nw")->atomicNumber, 0u);
  // Two masses were given with only one abundance; the missing one is filled with 0 so that both
  // vectors have the same length.
  EXPECT_EQ(b.GetConstElement("Nw")->abundances, (std::vector<double>{1.0, 0.0}));

  // Removal touches one table only.
  b.removeElement(ElementCore("N", 7));
  EXPECT_FALSE(b.GetConstElement("N"));
  EXPECT_TRUE(a.GetConstElement("N"));

  PerioTab assigned;
  assigned = b;
  EXPECT_EQ(assigned.GetElement("C"), a.GetElement("C"));
  PerioTab const& itself = assigned;  // self-assignment, through a reference that compilers do not flag
  assigned = itself;
  EXPECT_EQ(assigned.size(), b.size());
}

TEST(PerioTabEditing, InitialisationEmptiesFirstAndIsotopeAtomsKeepExistingEntries) {
  PerioTab table;
  table.AddNewElement(simpleElement("Stray", 3));
  table.InitPerioTab();
  EXPECT_FALSE(table.GetConstElement("Stray"));
  // The count equals that of the shared table, so the stray entry is gone and was not merely added
  // to.
  EXPECT_EQ(table.size(), 3474u);

  PerioTab small;
  // Atomic number 99 marks this object as the caller's own, since an entry derived from carbon
  // would have 6. Its default mass of 10 is what leads to the symbol ^10^12C below.
  auto const own = simpleElement("^12C", 99);
  small.AddNewElement(own);
  small.AddNewElement(boost::make_shared<Element>("C", 6, std::vector<IsotopeBase>{{12.0, 0.99}, {13.0, 0.01}},
                                                  std::vector<int>{4}));
  small.addIsotopeAtoms();
  EXPECT_EQ(small.GetElement("^12C"), own);
  EXPECT_EQ(small.GetConstElement("^13C")->atomicNumber, 6u);
  // Every entry present gets its pure isotopes, a pure isotope included.
  EXPECT_TRUE(small.GetConstElement("^10^12C"));
  // The four are ^12C, C, ^13C and ^10^12C. Entries made during the pass get no isotopes of their
  // own, or ^13^13C would be here as well.
  EXPECT_EQ(small.size(), 4u);
}

TEST(ChemToolsExceptions, CodesNamesAndMessages) {
  struct Case {
    ChemToolsException exception;
    int code;
    char const* name;
    char const* message;
  };
  // Case stores the base class by value, so the derived parts are cut off on copying. Code, name
  // and message must therefore live in ChemToolsException itself.
  std::vector<Case> const cases = {
      {PeriotabInitException(), 600, "PERIOTAB_NOTINIT", "Periodic table not initialized correctly."},
      {AtomicNumberMissingException(), 606, "PERIOTAB_ATOMICNUMBER_MISSING", "No atom for that number in periodic table."},
      {NoSuchAtomException("Qq"), -1, "NoSuchAtomException", "Requested atom does not exist"},
      {InvalidUserDefinitionException("why"), 607, "PERIOTAB_ATOM_INVALID_USERDEFINITION1",
       "Atom user definition is invalid."},
      {ChemToolsException("own", 5, "OWN"), 5, "OWN", "own"},
  };
  for (Case const& c : cases) {
    EXPECT_EQ(c.exception.errorCode(), c.code) << c.name;
    EXPECT_EQ(c.exception.errorName(), c.name);
    EXPECT_STREQ(c.exception.what(), c.message);
  }
  // The symbol and the report belong to the derived classes, so they are checked on objects that
  // have not been cut down to the base.
  EXPECT_EQ(NoSuchAtomException("Qq").symbol(), "Qq");
  EXPECT_EQ(InvalidUserDefinitionException("the report").report(), "the report");
  // Callers catch them as runtime errors.
  EXPECT_THROW(throw AtomicNumberMissingException(), std::runtime_error);
  EXPECT_THROW(throw NoSuchAtomException("X"), ChemToolsException);
}

// Lookups run while other threads enter and remove elements; the lock keeps the map consistent.
TEST(PerioTabConcurrency, LookupsDuringInsertionsAndRemovals) {
  // The copy has its own map, so the insertions below do not reach the shared table, although the
  // element objects are the same.
  PerioTab table(initialised());
  std::atomic<bool> stop{false};
  std::atomic<long> lookups{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < 4; ++t) {
    readers.emplace_back([&] {
      while (!stop.load()) {
        auto const carbon = table.GetConstElement("C");
        EXPECT_TRUE(carbon && carbon->atomicNumber == 6u);
        // The inserted elements have atomic number 0, so they never join this list and oxygen
        // stays in front.
        EXPECT_EQ(table.GetConstElementsForAtomicNumber(8).front()->symbol, "O");
        // Insertions can only raise the size above the starting count, because the writer removes
        // nothing but symbols it has added.
        EXPECT_GE(table.GetAtomsMap().size(), 3474u);
        lookups.fetch_add(1);
      }
    });
  }
  // Let every reader get going before the writes start, so that they overlap.
  while (lookups.load() < 4) std::this_thread::yield();
  for (int i = 0; i < 2000; ++i) {
    std::string const symbol = "U" + std::to_string(i);
    table.AddNewElement(simpleElement(symbol, 0));
    // Every second symbol is taken out again, so 1000 of the 2000 remain.
    if (i % 2 == 0) table.removeElement(ElementCore(symbol, 0));
  }
  stop = true;
  // The readers use table, stop and lookups by reference, so they must end before these go out of
  // scope. Destroying a thread that is still joinable would end the process.
  for (auto& r : readers) r.join();
  EXPECT_EQ(table.size(), 3474u + 1000u);
  EXPECT_EQ(initialised().size(), 3474u);
}

}  // namespace
}  // namespace qarn::algorithm
