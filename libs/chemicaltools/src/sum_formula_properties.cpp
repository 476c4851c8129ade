#include <chemicaltools/sum_formula_properties.hpp>

#include <chemicaltools/singleton_periodic_table.hpp>

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace qarn::algorithm {

namespace {

/// A value truncated to an unsigned integer; negative values, NaN and values no 64-bit integer
/// holds count as 0 (a plain conversion would be undefined for them).
std::uint64_t truncatedUnsigned(double value) {
  if (!(value >= 0.0) || value >= 18446744073709551616.0) return 0;
  return static_cast<std::uint64_t>(value);
}

template <class ValueOf>
double sumOf(AtomComposition_t const& composition, ValueOf valueOf) {
  double sum = 0.0;
  for (auto const& [element, count] : composition) sum += count * valueOf(*element);
  return sum;
}

/// The quotient rule every ratio shares.
double ratioOf(double a, double b) {
  if (b != 0.0 || std::isnan(b)) return a / b;
  if (a != 0.0) return std::numeric_limits<double>::infinity();
  return std::numeric_limits<double>::quiet_NaN();
}

bool matches(Element const& entry, ElementCore const& wanted) {
  return wanted.symbol.empty() ? entry.atomicNumber == wanted.atomicNumber : entry.hash == wanted.hash;
}

double countOf(AtomComposition_t const& composition, ElementCore const& wanted) {
  double sum = 0.0;
  for (auto const& [element, count] : composition) {
    if (matches(*element, wanted)) sum += count;
  }
  return sum;
}

ElementCore byAtomicNumber(std::uint64_t z) {
  ElementCore core;
  core.atomicNumber = static_cast<std::size_t>(z);
  core.makehash();
  return core;
}

}  // namespace

// --- masses ----------------------------------------------------------------------------------------

double SumFormulaProperties::averageMass(AtomComposition_t const& composition) {
  return sumOf(composition, [](Element const& e) { return e.aveMass; });
}

double SumFormulaProperties::monoisotopicMassIUPAC(AtomComposition_t const& composition) {
  return sumOf(composition, [](Element const& e) { return e.mostProbMass; });
}

double SumFormulaProperties::monoisotopicMassIUPAC(BuildingBlocksComposition_t const& blocks) {
  double sum = 0.0;
  for (auto const& [block, multiplicity] : blocks) {
    if (block) sum += multiplicity * monoisotopicMassIUPAC(*block);
  }
  return sum;
}

double SumFormulaProperties::lowestMass(AtomComposition_t const& composition) {
  return sumOf(composition, [](Element const& e) { return e.monoMass; });
}

double SumFormulaProperties::lowestNominalMass(AtomComposition_t const& composition) {
  return sumOf(composition, [](Element const& e) { return std::floor(e.monoMass + 0.5); });
}

double SumFormulaProperties::integerAverageMass(AtomComposition_t const& composition) {
  return sumOf(composition, [](Element const& e) { return e.intMass; });
}

std::uint64_t SumFormulaProperties::nominalMass(AtomComposition_t const& composition) {
  double sum = 0.0;
  for (auto const& [element, count] : composition) {
    sum += static_cast<double>(truncatedUnsigned(element->mostProbMass + 0.5)) *
           static_cast<double>(truncatedUnsigned(count + 0.5));
  }
  return truncatedUnsigned(sum);
}

std::uint64_t SumFormulaProperties::nominalMass(BuildingBlocksComposition_t const& blocks) {
  std::uint64_t sum = 0;
  for (auto const& [block, multiplicity] : blocks) {
    if (block) sum += nominalMass(*block) * truncatedUnsigned(multiplicity);
  }
  return sum;
}

std::uint64_t SumFormulaProperties::nominalMass(BuildingBlocksList_t const& blocks) {
  std::uint64_t sum = 0;
  for (auto const& [block, multiplicity] : blocks) sum += nominalMass(block) * truncatedUnsigned(multiplicity);
  return sum;
}

// --- isotopic widths -------------------------------------------------------------------------------

double SumFormulaProperties::abundantIsotopeMassRange(AtomComposition_t const& composition) {
  return sumOf(composition, [](Element const& e) { return e.GetAbundantIsotopeMassRange(); });
}

double SumFormulaProperties::VarianceAve(AtomComposition_t const& composition) {
  return sumOf(composition, [](Element const& e) { return e.varianceAve; });
}

double SumFormulaProperties::VarianceInt(AtomComposition_t const& composition) {
  return sumOf(composition, [](Element const& e) { return e.varianceInt; });
}

void SumFormulaProperties::WrapMasses(AtomComposition_t const& composition, int charge, int period,
                                      std::vector<std::vector<double>>& out) {
  for (auto const& entry : composition) {
    out.emplace_back();
    entry.first->WrapMasses(charge, period, out.back());
  }
}

// --- counts and ratios -----------------------------------------------------------------------------

double SumFormulaProperties::getMaxAtomOccurence(AtomComposition_t const& composition) {
  double largest = 0.0;
  for (auto const& entry : composition) {
    if (entry.second > largest) largest = entry.second;
  }
  return largest;
}

std::vector<double> SumFormulaProperties::getAtomCounts(AtomComposition_t const& composition,
                                                        std::vector<ElementCore> const& elements) {
  std::vector<double> counts;
  counts.reserve(elements.size());
  for (ElementCore const& wanted : elements) counts.push_back(countOf(composition, wanted));
  return counts;
}

float SumFormulaProperties::getAtomCount(AtomComposition_t const& composition, ElementCore const& element) {
  return static_cast<float>(countOf(composition, element));
}

float SumFormulaProperties::getAtomCount(AtomComposition_t const& composition, std::uint64_t atomicNumber) {
  return getAtomCount(composition, byAtomicNumber(atomicNumber));
}

float SumFormulaProperties::getAtomCount(AtomComposition_t const& composition, std::string const& symbol) {
  auto const element = SingletonPeriodicTable::GetPerioTabPtr()->GetConstElement(symbol);
  if (!element) return 0.0F;
  return getAtomCount(composition, ElementCore(symbol, element->atomicNumber));
}

float SumFormulaProperties::getAtomCountByAtomicNumber(AtomComposition_t const& composition,
                                                       std::string const& symbol) {
  auto const element = SingletonPeriodicTable::GetPerioTabPtr()->GetConstElement(symbol);
  if (!element) return 0.0F;
  return getAtomCount(composition, byAtomicNumber(element->atomicNumber));
}

float SumFormulaProperties::getRatio(AtomComposition_t const& composition, ElementCore const& a,
                                     ElementCore const& b) {
  if (composition.empty()) return std::numeric_limits<float>::quiet_NaN();
  double countA = 0.0;
  double countB = 0.0;
  for (auto const& [element, count] : composition) {
    if (element->hash == a.hash) {
      countA += count;
    } else if (element->hash == b.hash) {
      countB += count;
    }
  }
  return static_cast<float>(ratioOf(countA, countB));
}

float SumFormulaProperties::getRatio(AtomComposition_t const& composition, std::string const& a,
                                     std::string const& b) {
  auto const table = SingletonPeriodicTable::GetPerioTabPtr();
  return getRatio(composition, ElementCore(a, table->GetAtomicNumber(a)), ElementCore(b, table->GetAtomicNumber(b)));
}

float SumFormulaProperties::getRatio(AtomComposition_t const& composition, std::uint64_t a, std::uint64_t b) {
  return getRatioByAtomicNumber(composition, byAtomicNumber(a), byAtomicNumber(b));
}

float SumFormulaProperties::getRatioByAtomicNumber(AtomComposition_t const& composition, ElementCore const& a,
                                                   ElementCore const& b) {
  float const countA = getAtomCount(composition, static_cast<std::uint64_t>(a.atomicNumber));
  float const countB = getAtomCount(composition, static_cast<std::uint64_t>(b.atomicNumber));
  return static_cast<float>(ratioOf(countA, countB));
}

float SumFormulaProperties::getRatioByAtomicNumber(AtomComposition_t const& composition, std::string const& a,
                                                   std::string const& b) {
  auto const table = SingletonPeriodicTable::GetPerioTabPtr();
  return getRatio(composition, static_cast<std::uint64_t>(table->GetAtomicNumber(a)),
                  static_cast<std::uint64_t>(table->GetAtomicNumber(b)));
}

std::uint64_t SumFormulaProperties::DNumber(AtomComposition_t const& composition) {
  std::vector<double> const counts = getAtomCounts(composition, {ElementCore("D", 1), ElementCore("^2H", 1)});
  double const total = counts[0] + counts[1] + 0.5;
  return total > 0.0 ? truncatedUnsigned(total) : 0;
}

boost::shared_ptr<SumFormulaProperties::ElementalAnalysis> SumFormulaProperties::getElementalAnalysis(
    AtomComposition_t const& composition) {
  auto analysis = boost::make_shared<ElementalAnalysis>();
  analysis->reserve(composition.size());
  double total = 0.0;
  for (auto const& [element, count] : composition) {
    double const part = count * element->aveMass;
    analysis->emplace_back(element->symbol, part);
    total += part;
  }
  for (auto& entry : *analysis) entry.second = entry.second / total * 100.0;
  return analysis;
}

// --- plausibility rules ----------------------------------------------------------------------------

double SumFormulaProperties::doubleBondEquivalents(AtomComposition_t const& composition, int z) {
  constexpr std::size_t nitrogen = 7;
  double s = 0.0;
  for (auto const& [element, count] : composition) {
    s += element->atomicNumber == nitrogen ? count : count * (element->valency - 2);
  }
  return (z + s) * 0.5 + 1.0;
}

bool SumFormulaProperties::evenElectronConfig(double d) {
  return truncatedUnsigned(std::abs(d) * 2.0 + 0.5) % 2 == 0;
}

bool SumFormulaProperties::seniorRule(AtomComposition_t const& composition, std::uint64_t z) {
  if (composition.empty()) return false;
  auto const charge = static_cast<double>(z);
  double valenceSum = 0.0;
  double atoms = 0.0;
  int largestValency = composition.front().first->valency;
  for (auto const& [element, count] : composition) {
    valenceSum += count * element->valency;
    atoms += count;
    largestValency = std::max(largestValency, element->valency);
  }
  valenceSum -= charge;
  return evenElectronConfig(doubleBondEquivalents(composition, static_cast<int>(z))) &&
         valenceSum >= 2.0 * largestValency && valenceSum >= 2.0 * (atoms - charge - 1.0);
}

bool SumFormulaProperties::nitrogenRule(bool expectEven, std::uint64_t a, std::uint64_t b, std::uint64_t c,
                                        std::uint64_t d) {
  bool const odd = (a + b + c + d) % 2 == 1;
  return expectEven ? !odd : odd;
}

bool SumFormulaProperties::isValid(AtomComposition_t const& composition) {
  if (composition.empty()) return false;
  return std::none_of(composition.begin(), composition.end(), [](auto const& entry) { return entry.second <= 0.0; });
}

}  // namespace qarn::algorithm
