// The compiled-in element data as the table receives it, before normalisation.
#include <chemicaltools/populate_perio_tab.hpp>

#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

namespace qarn::algorithm {
namespace {

using AtomsMap = std::map<std::string, boost::shared_ptr<Element>>;

AtomsMap const& builtIn() {
  static AtomsMap const atoms = [] {
    AtomsMap m;
    populatePerioTab(m);
    return m;
  }();
  return atoms;
}

Element const& entry(std::string const& symbol) {
  auto const it = builtIn().find(symbol);
  if (it == builtIn().end()) throw std::runtime_error("no built-in entry " + symbol);
  return *it->second;
}

TEST(BuiltinElementData, BoundsOfTheWholeTable) {
  AtomsMap const& atoms = builtIn();
  ASSERT_EQ(atoms.size(), 120u);
  std::size_t isotopes = 0;
  std::size_t valences = 0;
  std::size_t fewestIsotopes = 1000;
  std::size_t mostIsotopes = 0;
  std::string mostIsotopesSymbol;
  std::size_t fewestValences = 1000;
  std::size_t mostValences = 0;
  std::string mostValencesSymbol;
  for (auto const& [key, e] : atoms) {
    EXPECT_EQ(key, e->symbol);
    isotopes += e->isotopeCount();
    valences += e->valences.size();
    fewestIsotopes = std::min(fewestIsotopes, e->isotopeCount());
    fewestValences = std::min(fewestValences, e->valences.size());
    if (e->isotopeCount() > mostIsotopes) {
      mostIsotopes = e->isotopeCount();
      mostIsotopesSymbol = key;
    }
    if (e->valences.size() > mostValences) {
      mostValences = e->valences.size();
      mostValencesSymbol = key;
    }
  }
  EXPECT_EQ(isotopes, 3354u);
  EXPECT_EQ(fewestIsotopes, 1u);
  EXPECT_EQ(mostIsotopes, 46u);
  EXPECT_EQ(mostIsotopesSymbol, "Hg");
  EXPECT_EQ(valences, 190u);
  EXPECT_EQ(fewestValences, 1u);
  EXPECT_EQ(mostValences, 7u);
  EXPECT_EQ(mostValencesSymbol, "N");
}

TEST(BuiltinElementData, AtomicNumbersOneTo118ThenDeuteriumAndTritium) {
  std::vector<int> seen(119, 0);
  for (auto const& [key, e] : builtIn()) {
    ASSERT_GE(e->atomicNumber, 1u);
    ASSERT_LE(e->atomicNumber, 118u);
    ++seen[e->atomicNumber];
  }
  for (std::size_t z = 1; z <= 118; ++z) EXPECT_EQ(seen[z], z == 1 ? 3 : 1) << "atomic number " << z;
  struct Case {
    char const* symbol;
    std::size_t z;
  };
  for (Case c : {Case{"D", 1}, Case{"T", 1}, Case{"Uut", 113}, Case{"Fl", 114}, Case{"Uup", 115},
                 Case{"Lv", 116}, Case{"Uus", 117}, Case{"Uuo", 118}}) {
    EXPECT_EQ(entry(c.symbol).atomicNumber, c.z) << c.symbol;
  }
  for (char const* modern : {"Nh", "Mc", "Ts", "Og"}) EXPECT_EQ(builtIn().count(modern), 0u) << modern;
}

TEST(BuiltinElementData, KeyOrderRunsFromAcToZrWithDeuteriumAndTritiumInPlace) {
  std::vector<std::string> keys;
  for (auto const& [key, e] : builtIn()) keys.push_back(key);
  EXPECT_EQ(keys.front(), "Ac");
  EXPECT_EQ(keys.back(), "Zr");
  auto const at = [&](std::string const& k) { return std::find(keys.begin(), keys.end(), k) - keys.begin(); };
  EXPECT_EQ(at("D"), at("Cu") + 1);
  EXPECT_EQ(at("Db"), at("D") + 1);
  EXPECT_EQ(at("T"), at("Sr") + 1);
  EXPECT_EQ(at("Ta"), at("T") + 1);
}

// Stable isotopes with the mass and abundance stored; every other listed isotope has abundance 0.
TEST(BuiltinElementData, KeyRowsAreStoredExactly) {
  struct Isotope {
    int massNumber;
    double mass;
    double abundance;
  };
  struct Row {
    char const* symbol;
    std::size_t z;
    int firstMassNumber;
    int lastMassNumber;
    std::vector<Isotope> abundant;
    std::vector<int> valences;
  };
  std::vector<Row> const rows = {
      {"H", 1, 1, 7, {{1, 1.00782503223, 0.999885}, {2, 2.01410177812, 0.000115}}, {1}},
      {"D", 1, 2, 2, {{2, 2.01410177812, 0.000115}}, {1}},
      {"T", 1, 3, 3, {}, {1}},
      {"C", 6, 8, 23, {{12, 12.0, 0.9893}, {13, 13.00335483507, 0.0107}}, {4}},
      {"N", 7, 10, 25, {{14, 14.00307400443, 0.99636}, {15, 15.00010889888, 0.00364}}, {-3, -2, -1, 2, 3, 4, 5}},
      {"O", 8, 12, 28, {{16, 15.99491461957, 0.99757}, {17, 16.9991317565, 0.00038}, {18, 17.99915961286, 0.00205}},
       {-2}},
      {"P", 15, 24, 47, {{31, 30.97376199842, 1.0}}, {-3, 1, 3, 5}},
      {"S", 16, 26, 49,
       {{32, 31.97207117441, 0.9499}, {33, 32.97145890982, 0.0075}, {34, 33.967867004, 0.0425},
        {36, 35.967080706, 0.0001}},
       {-2, 2, 4, 6}},
      {"Cl", 17, 28, 51, {{35, 34.968852682, 0.7576}, {37, 36.965902602, 0.2424}}, {-1, 1, 3, 5, 7}},
      {"Br", 35, 67, 98, {{79, 78.918337579, 0.5069}, {81, 80.91628969, 0.4931}}, {-1, 1, 5}},
  };
  for (Row const& row : rows) {
    SCOPED_TRACE(row.symbol);
    Element const& e = entry(row.symbol);
    EXPECT_EQ(e.atomicNumber, row.z);
    EXPECT_EQ(e.valences, row.valences);
    ASSERT_EQ(e.isotopeCount(), static_cast<std::size_t>(row.lastMassNumber - row.firstMassNumber + 1));
    EXPECT_EQ(e.intMasses.front(), row.firstMassNumber);
    for (std::size_t i = 0; i < e.isotopeCount(); ++i) {
      int const massNumber = e.intMasses[i];
      auto const it = std::find_if(row.abundant.begin(), row.abundant.end(),
                                   [&](Isotope const& iso) { return iso.massNumber == massNumber; });
      if (it == row.abundant.end()) {
        EXPECT_EQ(e.abundances[i], 0.0) << massNumber;
      } else {
        EXPECT_EQ(e.isoMasses[i], it->mass) << massNumber;
        EXPECT_EQ(e.abundances[i], it->abundance) << massNumber;
      }
    }
  }
  EXPECT_EQ(entry("T").isoMasses.at(0), 3.01604927791);
  EXPECT_EQ(entry("H").GetIsotopeMass(3), 3.01604927791);
  EXPECT_EQ(entry("H").GetIsotopeMass(4), 4.026431864);
}

TEST(BuiltinElementData, StoredDeviationsFromTheStandardCompositions) {
  struct Deviation {
    char const* symbol;
    std::map<int, double> abundances;
    double sum;
  };
  std::vector<Deviation> const table = {
      {"Ar", {{36, 0.003}, {40, 0.996}}, 0.999},
      {"Ni", {{58, 0.68}, {60, 0.262}, {61, 0.011}, {62, 0.036}, {64, 0.009}}, 0.998},
      {"La", {{139, 0.999}}, 0.999},
      {"Nd", {{142, 0.271}, {143, 0.121}, {144, 0.237}, {145, 0.082}, {146, 0.171}, {148, 0.057}, {150, 0.056}}, 0.995},
      {"Yb", {{168, 0.001}, {170, 0.029}, {171, 0.1409}, {172, 0.2168}, {173, 0.161}, {174, 0.32}, {176, 0.129}},
       0.9977},
      {"Lu", {{175, 0.974}, {176, 0.025}}, 0.999},
      {"Ta", {{181, 0.999}}, 0.999},
      {"Pt", {{192, 0.007}, {194, 0.3286}, {195, 0.3378}, {196, 0.2521}, {198, 0.073}}, 0.9985},
      {"Th", {{232, 1.0}}, 1.0},
      {"Pa", {{231, 1.0}}, 1.0},
      {"Bi", {{209, 1.0}}, 1.0},
      {"U", {{234, 0.000054}, {235, 0.007204}, {238, 0.992742}}, 1.0},
  };
  for (Deviation const& d : table) {
    SCOPED_TRACE(d.symbol);
    Element const& e = entry(d.symbol);
    double sum = 0.0;
    for (std::size_t i = 0; i < e.isotopeCount(); ++i) {
      auto const it = d.abundances.find(e.intMasses[i]);
      EXPECT_EQ(e.abundances[i], it == d.abundances.end() ? 0.0 : it->second) << e.intMasses[i];
      sum += e.abundances[i];
    }
    EXPECT_NEAR(sum, d.sum, 1e-12);
  }
}

TEST(BuiltinElementData, EntriesWithoutAnyAbundance) {
  std::vector<std::string> symbols = {"T", "Tc", "Pm"};
  for (auto const& [key, e] : builtIn()) {
    if ((e->atomicNumber >= 84 && e->atomicNumber <= 89) || e->atomicNumber >= 93) symbols.push_back(key);
  }
  EXPECT_EQ(symbols.size(), 3u + 6u + 26u);
  for (std::string const& symbol : symbols) {
    Element const& e = entry(symbol);
    EXPECT_EQ(std::accumulate(e.abundances.begin(), e.abundances.end(), 0.0), 0.0) << symbol;
  }
  // Every other entry has some abundance.
  for (auto const& [key, e] : builtIn()) {
    if (std::find(symbols.begin(), symbols.end(), key) != symbols.end()) continue;
    EXPECT_GT(std::accumulate(e->abundances.begin(), e->abundances.end(), 0.0), 0.0) << key;
  }
}

TEST(BuiltinElementData, MassNumberRunsAreContiguousAndMassesNearTheirMassNumbers) {
  std::istringstream runs(
      "H 1-7 He 3-10 Li 3-13 Be 5-16 B 6-21 C 8-23 N 10-25 O 12-28 F 14-31 Ne 16-34 Na 18-37 Mg 19-40 Al 21-43 "
      "Si 22-45 P 24-47 S 26-49 Cl 28-51 Ar 30-53 K 32-56 Ca 34-58 Sc 36-61 Ti 38-63 V 40-66 Cr 42-68 Mn 44-71 "
      "Fe 45-74 Co 47-76 Ni 48-79 Cu 52-82 Zn 54-85 Ga 56-87 Ge 58-90 As 60-92 Se 64-95 Br 67-98 Kr 69-101 "
      "Rb 71-103 Sr 73-107 Y 76-109 Zr 78-112 Nb 81-115 Mo 83-117 Tc 85-120 Ru 87-124 Rh 89-126 Pd 91-128 "
      "Ag 93-130 Cd 95-133 In 97-135 Sn 99-138 Sb 103-140 Te 105-143 I 107-145 Xe 109-148 Cs 112-151 Ba 114-153 "
      "La 116-155 Ce 119-157 Pr 121-159 Nd 124-161 Pm 126-163 Sm 128-165 Eu 130-167 Gd 133-169 Tb 135-171 "
      "Dy 138-173 Ho 140-175 Er 142-177 Tm 144-179 Yb 148-181 Lu 150-185 Hf 153-189 Ta 155-192 W 157-194 "
      "Re 159-198 Os 161-202 Ir 164-204 Pt 166-206 Au 169-210 Hg 171-216 Tl 176-218 Pb 178-220 Bi 184-224 "
      "Po 186-227 At 191-229 Rn 193-231 Fr 199-233 Ra 201-235 Ac 206-237 Th 208-239 Pa 212-241 U 217-243 "
      "Np 219-245 Pu 228-247 Am 230-249 Cm 232-252 Bk 234-254 Cf 237-256 Es 239-258 Fm 241-260 Md 245-262 "
      "No 248-264 Lr 251-266 Rf 253-268 Db 255-270 Sg 258-273 Bh 260-275 Hs 263-277 Mt 265-279 Ds 267-281 "
      "Rg 272-283 Cn 276-285 Uut 278-287 Fl 285-289 Uup 287-291 Lv 289-293 Uus 291-294 Uuo 293-295 D 2-2 T 3-3");
  std::string symbol;
  std::string run;
  std::size_t checked = 0;
  while (runs >> symbol >> run) {
    SCOPED_TRACE(symbol);
    int const first = std::stoi(run.substr(0, run.find('-')));
    int const last = std::stoi(run.substr(run.find('-') + 1));
    Element const& e = entry(symbol);
    ASSERT_EQ(e.isotopeCount(), static_cast<std::size_t>(last - first + 1));
    for (std::size_t i = 0; i < e.isotopeCount(); ++i) {
      int const massNumber = first + static_cast<int>(i);
      EXPECT_EQ(e.intMasses[i], massNumber);
      EXPECT_LE(std::fabs(e.isoMasses[i] - massNumber), 0.22) << massNumber;
      if (i > 0) {
        EXPECT_LT(e.isoMasses[i - 1], e.isoMasses[i]);
      }
    }
    ++checked;
  }
  EXPECT_EQ(checked, 120u);
}

TEST(BuiltinElementData, ValencyIsTheLargestAbsoluteValence) {
  struct Case {
    char const* symbol;
    int valency;
    std::vector<int> valences;
  };
  for (Case const& c : {Case{"N", 5, {-3, -2, -1, 2, 3, 4, 5}}, Case{"B", 3, {-3}}, Case{"Uuo", 0, {0}},
                        Case{"He", 0, {0}}, Case{"Si", 4, {-4, 4}}, Case{"Os", 8, {3, 4, 6, 8}},
                        Case{"Cl", 7, {-1, 1, 3, 5, 7}}, Case{"Rf", 0, {0}}, Case{"No", 2, {2}}}) {
    EXPECT_EQ(entry(c.symbol).Valency(), c.valency) << c.symbol;
    EXPECT_EQ(entry(c.symbol).valences, c.valences) << c.symbol;
  }
}

TEST(BuiltinElementData, CarbonTwelveIsTheFifthIsotope) {
  Element const& carbon = entry("C");
  EXPECT_EQ(carbon.getIsotopeIndexForNominalMass(12), 4);
  EXPECT_EQ(carbon.isoMasses[4], 12.0);
  EXPECT_EQ(carbon.GetMonoMass(), 12.0);
}

TEST(BuiltinElementData, AnEntryAlreadyInTheMapIsKept) {
  AtomsMap atoms;
  auto const own = boost::make_shared<Element>("C", 99);
  atoms["C"] = own;
  populatePerioTab(atoms);
  EXPECT_EQ(atoms.size(), 120u);
  EXPECT_EQ(atoms.at("C"), own);
  EXPECT_EQ(atoms.at("C")->atomicNumber, 99u);
  EXPECT_EQ(atoms.at("N")->atomicNumber, 7u);
}

}  // namespace
}  // namespace qarn::algorithm
