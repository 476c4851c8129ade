/*
 * Keeps an element's isotopes in parallel arrays of masses, nominal masses and abundances, and
 * derives from them the average, most probable and lightest masses, the variances and the range
 * indices. `recalc` computes these derived values together, so a change to the arrays shows in
 * them only after it has run. Abundances are used as stored; `CheckAbundances` scales them to a
 * sum of 1, without which the averages are plain weighted sums. Reducing an element to one isotope
 * also changes its symbol and hash.
 */
#include <chemicaltools/element.hpp>
#include <chemicaltools/parsing_tools.hpp>

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <ostream>
#include <string>

namespace qarn::algorithm {

using chemicaltools_detail::ParsingTools;

Element::Element(std::string const& symbol_) : Element(symbol_, 0) {}

Element::Element(std::string const& symbol_, std::size_t atomicNumber_) : ElementCore(symbol_, atomicNumber_) {
  checkForSpecialSymbols();
}

Element::Element(std::string const& symbol_, std::size_t atomicNumber_, std::vector<double> const& masses,
                 std::vector<double> const& abundances_, std::vector<int> const& valences_)
    : ElementCore(symbol_, atomicNumber_), valences(valences_), abundances(abundances_), isoMasses(masses) {
  // Every isotope needs an abundance: a shorter sequence is padded with 0.
  if (abundances.size() < isoMasses.size()) abundances.resize(isoMasses.size(), 0.0);
  recalc();
  setValencyFromValences();
}

Element::Element(std::string const& symbol_, std::size_t atomicNumber_, std::vector<IsotopeBase> const& isotopes,
                 std::vector<int> const& valences_)
    : ElementCore(symbol_, atomicNumber_), valences(valences_) {
  for (IsotopeBase const& iso : isotopes) addIsotope(iso.mass, iso.abundance);
  recalc();
  setValencyFromValences();
}

// Takes the largest absolute valence: -3 and 5 give 5, an empty list gives 0. The wider type is
// needed because the absolute value of the smallest int does not fit an int.
void Element::setValencyFromValences() {
  long long largest = 0;
  for (int v : valences) largest = std::max(largest, std::llabs(static_cast<long long>(v)));
  valency = static_cast<int>(std::min<long long>(largest, std::numeric_limits<int>::max()));
}

std::int32_t Element::nominalMass(double mass) {
  // Adding 0.5 and truncating rounds positive masses to the nearest integer: 34.969 becomes 35.
  double const shifted = mass + 0.5;
  if (std::isnan(shifted)) return 0;
  // Outside the 32-bit range the conversion would be undefined; masses from a user file can be
  // anything, so clamp.
  if (shifted >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  if (shifted <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(shifted);
}

// Does not update the derived values; the caller has to run `recalc` after the last isotope.
void Element::addIsotope(double mass, double abundance) {
  intMasses.push_back(nominalMass(mass));
  abundances.push_back(abundance);
  isoMasses.push_back(mass);
}

void Element::InsertMass(double mass, double abundance) {
  addIsotope(mass, abundance);
  recalc();
}

void Element::InsertMass(double mass, double abundance, int valence) {
  addIsotope(mass, abundance);
  valences.push_back(valence);
  recalc();
}

void Element::resizeArrays(std::size_t n) {
  intMasses.resize(n, 0);
  abundances.resize(n, 0.0);
  isoMasses.resize(n, 0.0);
}

void Element::Clear() {
  intMasses.clear();
  abundances.clear();
  isoMasses.clear();
}

// Scales abundances 3 and 1 to 0.75 and 0.25. A sum of 0 or less gives the isotopes equal shares,
// and a sum of exactly 1 returns without recalculating.
void Element::CheckAbundances() {
  std::size_t const n = isoMasses.size();
  if (n == 0) {
    recalc();
    return;
  }
  if (abundances.size() < n) abundances.resize(n, 0.0);
  double sum = 0.0;
  for (std::size_t i = 0; i < n; ++i) sum += abundances[i];
  if (sum <= 0.0) {
    for (std::size_t i = 0; i < n; ++i) abundances[i] = 1.0 / static_cast<double>(n);
  } else if (sum == 1.0) {
    return;
  } else {
    // A sum that is not a number lands here too and makes every abundance not a number.
    for (std::size_t i = 0; i < n; ++i) abundances[i] /= sum;
  }
  recalc();
}

void Element::recalc() {
  intMasses.clear();
  for (double m : isoMasses) intMasses.push_back(nominalMass(m));
  lightestAbundantIndex = 0;
  heaviestAbundantIndex = 0;
  std::size_t const n = isoMasses.size();
  if (abundances.size() < n) abundances.resize(n, 0.0);
  if (n == 0) {
    aveMass = 0.0;
    intMass = 0.0;
    // For pseudo atoms `monoMass` and `mostProbMass` are not derived from isotopes, so they keep
    // the values they hold.
    if (!isPseudoAtom) {
      mostProbMass = 0.0;
      monoMass = 10000.0;
    }
    varianceAve = 0.0;
    varianceInt = 0.0;
    return;
  }

  double minMass = 10000.0;
  if (n >= 2 && abundances[n - 1] > 0.0) minMass = isoMasses[n - 1];
  double largestAbundance = -1.0;
  double mostProbable = 0.0;
  double aveSum = 0.0;
  double intSum = 0.0;
  // With masses 10 and 11 and abundances 0.2 and 0.8 the search starts at 11, takes 10 as
  // lightest, moves the heaviest index to 1, and ends with 11 as most probable mass and 10.8 as
  // average.
  for (std::size_t i = 0; i < n; ++i) {
    double const m = isoMasses[i];
    double const k = intMasses[i];
    double const a = abundances[i];
    if (a > largestAbundance) {
      mostProbable = m;
      largestAbundance = a;
    }
    if (m < minMass && a > 0.0) {
      minMass = m;
      lightestAbundantIndex = i;
      heaviestAbundantIndex = i;
    } else if (a > 0.0) {
      // This is the last abundant isotope in list order, so the mass range relies on masses in
      // ascending order.
      heaviestAbundantIndex = i;
    }
    aveSum += m * a;
    intSum += k * a;
  }
  aveMass = aveSum;
  intMass = intSum;
  if (!isPseudoAtom) {
    monoMass = minMass;
    mostProbMass = mostProbable;
  }
  // A second pass is needed because the deviations refer to the finished averages; the example
  // above gives a `varianceAve` of 0.16.
  double varAve = 0.0;
  double varInt = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    double const a = abundances[i];
    double const dm = isoMasses[i] - aveMass;
    double const dk = intMasses[i] - intMass;
    varAve += a * dm * dm;
    varInt += a * dk * dk;
  }
  varianceAve = varAve;
  varianceInt = varInt;
}

// An index past the end gives 0 here and in the two accessors below, not an exception.
double Element::IsoMasses(std::size_t i) const { return i < isoMasses.size() ? isoMasses[i] : 0.0; }

double Element::Abundances(std::size_t i) const { return i < abundances.size() ? abundances[i] : 0.0; }

int Element::IntMasses(std::size_t i) const { return i < intMasses.size() ? intMasses[i] : 0; }

// The first match wins when two isotopes round to the same nominal mass; -1 means none, which the
// two lookups below turn into 0.
std::int32_t Element::getIsotopeIndexForNominalMass(std::int32_t nominal) const {
  for (std::size_t i = 0; i < intMasses.size(); ++i) {
    if (intMasses[i] == nominal) return static_cast<std::int32_t>(i);
  }
  return -1;
}

double Element::GetIsotopeMass(std::int32_t nominal) const {
  std::int32_t const i = getIsotopeIndexForNominalMass(nominal);
  return i < 0 ? 0.0 : IsoMasses(static_cast<std::size_t>(i));
}

double Element::GetIsotopeAbundance(std::int32_t nominal) const {
  std::int32_t const i = getIsotopeIndexForNominalMass(nominal);
  return i < 0 ? 0.0 : Abundances(static_cast<std::size_t>(i));
}

double Element::GetAbundantIsotopeMassRange() const {
  if (lightestAbundantIndex == 0 && heaviestAbundantIndex == 0) return 0.0;
  return IsoMasses(heaviestAbundantIndex) - IsoMasses(lightestAbundantIndex);
}

void Element::WrapMasses(int charge, int period, std::vector<double>& out) const {
  double const z = charge == 0 ? 1.0 : static_cast<double>(charge);
  std::size_t const n = isoMasses.size();
  out.resize(n);
  if (n == 1) {
    out[0] = 0.0;
    return;
  }
  // Negative offsets from the average mass wrap by one period: at charge 1, average 10.8 and
  // period 64, mass 10 gives 63.2 and mass 11 gives 0.2. The period is added once at most, so an
  // offset below -period stays negative.
  for (std::size_t i = 0; i < n; ++i) {
    double v = isoMasses[i] / z - aveMass / z;
    if (v < 0.0) v += static_cast<double>(period);
    out[i] = v;
  }
}

bool Element::isWellFormedSymbol(std::string const& symbol_) { return ParsingTools().IsWellFormedSymbol(symbol_); }

bool Element::GetIsWellFormedSymbol() const { return isWellFormedSymbol(symbol); }

// Looks at the first character only and must run again whenever the symbol changes.
void Element::checkForSpecialSymbols() {
  ParsingTools const tools;
  hasIsotopeSpecifier = !symbol.empty() && tools.IsIsotopeSpecifier(symbol.front());
  hasModifierSymbol = !symbol.empty() && tools.IsModifierSymbol(symbol.front());
}

void Element::PrintOut(std::ostream& os) const {
  os << "*" << symbol << "\t" << isoMasses.size() << "\t" << atomicNumber << "\t" << "$" << GetComment() << "\t"
     << valences.size();
  for (int v : valences) os << "\t" << v;
  os << "\n" << std::flush;
  for (std::size_t i = 0; i < isoMasses.size(); ++i) {
    os << IntMasses(i) << symbol << "\t" << isoMasses[i] << "\t" << Abundances(i) << "\t" << "\n" << std::flush;
  }
}

// An index without an isotope leaves the element unchanged. Otherwise, for example, H reduced to
// its isotope of nominal mass 2 becomes "^2H" with abundance 1.
void Element::RemoveAllButOneIsotope(std::size_t index) {
  // The index is taken as a signed 32-bit value, as the callers' integer types have always been.
  auto const i = static_cast<std::int32_t>(static_cast<std::uint32_t>(index & 0xffffffffu));
  if (i < 0 || static_cast<std::size_t>(i) >= isoMasses.size()) return;
  auto const k = static_cast<std::size_t>(i);
  isoMasses[0] = isoMasses[k];
  intMasses.resize(isoMasses.size(), 0);
  intMasses[0] = intMasses[k];
  abundances.resize(isoMasses.size(), 0.0);
  abundances[0] = 1.0;
  isoMasses.resize(1);
  intMasses.resize(1);
  abundances.resize(1);
  // Uses the nominal mass moved to the front above; the flags and the hash depend on the symbol
  // and are therefore renewed after it.
  symbol = "^" + std::to_string(intMasses[0]) + symbol;
  checkForSpecialSymbols();
  recalc();
  makehash();
}

// Works on a copy, so the given element is not altered; with an index out of range the copy comes
// back under its old symbol.
boost::shared_ptr<Element> Element::CreatePureIsotopeElement(std::size_t index, Element const& element) {
  auto pure = boost::make_shared<Element>(element);
  pure->RemoveAllButOneIsotope(index);
  return pure;
}

}  // namespace qarn::algorithm
