#include <chemicaltools/chem_tools_exceptions.hpp>
#include <chemicaltools/perio_tab.hpp>
#include <chemicaltools/populate_perio_tab.hpp>

#include <boost/make_shared.hpp>

#include <mutex>
#include <utility>

namespace qarn::algorithm {

namespace {

using SharedLock = std::shared_lock<std::shared_mutex>;
using ExclusiveLock = std::unique_lock<std::shared_mutex>;

// The isotope mass-difference range of the table, fixed to the last bit.
constexpr double kLowestIsotopeMassDifference = 0.9970348934000004;
constexpr double kHighestIsotopeMassDifference = 1.0062767457300001;

}  // namespace

PerioTab::PerioTab() = default;

PerioTab::PerioTab(PerioTab const& other) {
  SharedLock const lock(other.mutex_);
  atoms = other.atoms;
  lowestIsotopeMassDifference = other.lowestIsotopeMassDifference;
  highestIsotopeMassDifference = other.highestIsotopeMassDifference;
}

PerioTab& PerioTab::operator=(PerioTab const& other) {
  if (this == &other) return *this;
  // Copy under the source's lock first, then install under ours: never both locks at once.
  AtomsMap copy;
  double lowest = 0.0;
  double highest = 0.0;
  {
    SharedLock const lock(other.mutex_);
    copy = other.atoms;
    lowest = other.lowestIsotopeMassDifference;
    highest = other.highestIsotopeMassDifference;
  }
  ExclusiveLock const lock(mutex_);
  atoms.swap(copy);
  lowestIsotopeMassDifference = lowest;
  highestIsotopeMassDifference = highest;
  return *this;
}

PerioTab::~PerioTab() = default;

// --- lookups by symbol ---------------------------------------------------------------------------

PerioTab::ElementPtr PerioTab::findLocked(std::string const& symbol) const {
  auto const it = atoms.find(symbol);
  return it == atoms.end() ? ElementPtr() : it->second;
}

PerioTab::ElementPtr PerioTab::GetElement(std::string const& symbol) {
  SharedLock const lock(mutex_);
  return findLocked(symbol);
}

bool PerioTab::GetAtom(std::string const& symbol, ElementPtr& out) {
  out = GetElement(symbol);
  return static_cast<bool>(out);
}

PerioTab::ConstElementPtr PerioTab::GetConstElement(std::string const& symbol) const {
  SharedLock const lock(mutex_);
  return findLocked(symbol);
}

PerioTab::ConstElementPtr PerioTab::GetAtomConst(std::string const& symbol) const { return GetConstElement(symbol); }

void PerioTab::GetAtomConst(std::string const& symbol, ConstElementPtr& out) const {
  ConstElementPtr found = GetConstElement(symbol);
  if (!found) throw NoSuchAtomException(symbol);
  out = std::move(found);
}

std::size_t PerioTab::GetAtomicNumber(std::string const& symbol) const {
  ConstElementPtr const element = GetConstElement(symbol);
  return element ? element->atomicNumber : 0;
}

void PerioTab::GetValuesForAtom(std::string const& symbol, std::string& name, std::vector<double>& masses,
                                std::vector<double>& abundances, std::size_t& valency) {
  ConstElementPtr const element = GetConstElement(symbol);
  if (!element) throw NoSuchAtomException(symbol);
  name = symbol;
  masses = element->isoMasses;
  abundances = element->abundances;
  valency = static_cast<std::size_t>(element->Valency());
}

void PerioTab::GetValuesForAtom(std::string const& symbol, std::string& name, std::size_t& atomicNumber,
                                std::vector<double>& masses, std::vector<double>& abundances,
                                std::size_t& valency) {
  ConstElementPtr const element = GetConstElement(symbol);
  if (!element) throw NoSuchAtomException(symbol);
  name = element->symbol;
  atomicNumber = element->atomicNumber;
  std::size_t const n = element->isotopeCount();
  masses.resize(n);
  abundances.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    masses[i] = element->IsoMasses(i);
    abundances[i] = element->Abundances(i);
  }
  valency = static_cast<std::size_t>(element->Valency());
}

// --- lookups by atomic number --------------------------------------------------------------------

std::vector<PerioTab::ElementPtr> PerioTab::elementsForAtomicNumberLocked(std::size_t z) const {
  std::vector<ElementPtr> result;
  for (auto const& [key, element] : atoms) {
    if (element->atomicNumber == z) result.push_back(element);
  }
  return result;
}

std::vector<PerioTab::ElementPtr> PerioTab::GetElementsForAtomicNumber(std::size_t z) const {
  std::vector<ElementPtr> result;
  {
    SharedLock const lock(mutex_);
    result = elementsForAtomicNumberLocked(z);
  }
  if (result.empty()) throw AtomicNumberMissingException();
  return result;
}

void PerioTab::GetAtomsForAtomicNumber(std::size_t z, std::vector<ElementPtr>& out) const {
  out = GetElementsForAtomicNumber(z);
}

std::vector<PerioTab::ConstElementPtr> PerioTab::GetConstElementsForAtomicNumber(std::size_t z) const {
  std::vector<ConstElementPtr> result;
  if (z == 1) {
    GetAtomsForH(result);
    return result;
  }
  for (ElementPtr const& element : GetElementsForAtomicNumber(z)) result.push_back(element);
  return result;
}

void PerioTab::GetAtomsForAtomicNumberConst(std::size_t z, std::vector<ConstElementPtr>& out) const {
  out = GetConstElementsForAtomicNumber(z);
}

void PerioTab::appendHydrogenLocked(std::vector<ConstElementPtr>& out) const {
  for (auto const& [key, element] : atoms) {
    if (element->atomicNumber == 1 && element->symbol != "D" && element->symbol != "T") out.push_back(element);
  }
}

void PerioTab::GetAtomsForH(std::vector<ConstElementPtr>& out) const {
  {
    SharedLock const lock(mutex_);
    appendHydrogenLocked(out);
  }
  if (out.empty()) throw AtomicNumberMissingException();
}

// --- whole table ---------------------------------------------------------------------------------

PerioTab::AtomsMap PerioTab::GetAtomsMap() const {
  SharedLock const lock(mutex_);
  return atoms;
}

std::size_t PerioTab::size() const {
  SharedLock const lock(mutex_);
  return atoms.size();
}

double PerioTab::GetMinIsotopeMassDifference() const {
  SharedLock const lock(mutex_);
  return lowestIsotopeMassDifference;
}

double PerioTab::GetMaxIsotopeMassDifference() const {
  SharedLock const lock(mutex_);
  return highestIsotopeMassDifference;
}

void PerioTab::checkAbundancesLocked() {
  for (auto const& [key, element] : atoms) element->CheckAbundances();
}

void PerioTab::checkAbundances() {
  ExclusiveLock const lock(mutex_);
  checkAbundancesLocked();
}

void PerioTab::initIsotopeDistanceValuesLocked() {
  lowestIsotopeMassDifference = kLowestIsotopeMassDifference;
  highestIsotopeMassDifference = kHighestIsotopeMassDifference;
}

void PerioTab::initIsotopeDistanceValues() {
  ExclusiveLock const lock(mutex_);
  initIsotopeDistanceValuesLocked();
}

// --- editing -------------------------------------------------------------------------------------

void PerioTab::addLocked(ElementPtr const& element) {
  if (!element) return;
  atoms.emplace(element->symbol, element);
}

void PerioTab::AddNewElement(ElementPtr const& element) {
  ExclusiveLock const lock(mutex_);
  addLocked(element);
}

void PerioTab::AddNewAtom(ElementPtr const& element) { AddNewElement(element); }

PerioTab::ElementPtr PerioTab::AddOrGetElement(ElementPtr const& element) {
  if (!element) return element;
  ExclusiveLock const lock(mutex_);
  return atoms.emplace(element->symbol, element).first->second;
}

void PerioTab::AddUserDefinedAtom(std::string const& definition, ElementPtr& out) {
  // Built outside the lock: the creation looks its components up in this table.
  ElementPtr created = Element::CreateUserDefinedElement(definition, *this);
  AddNewElement(created);
  out = std::move(created);
}

void PerioTab::AddUserDefinedAtom(std::string const& definition) {
  ElementPtr ignored;
  AddUserDefinedAtom(definition, ignored);
}

void PerioTab::removeElement(ElementCore const& element) {
  ExclusiveLock const lock(mutex_);
  atoms.erase(element.symbol);
}

void PerioTab::removeAtom(ElementCore const& element) { removeElement(element); }

void PerioTab::InitPerioTab() {
  ExclusiveLock const lock(mutex_);
  atoms.clear();
  populatePerioTab(atoms);
  checkAbundancesLocked();
  addIsotopeAtomsLocked();
  initIsotopeDistanceValuesLocked();
}

void PerioTab::addIsotopeAtomsLocked() {
  // Collect first: nothing enters the table unless every pure isotope could be made.
  AtomsMap pure;
  for (auto const& [key, element] : atoms) {
    for (std::size_t i = 0; i < element->isotopeCount(); ++i) {
      ElementPtr isotope = Element::CreatePureIsotopeElement(i, *element);
      pure.emplace(isotope->symbol, std::move(isotope));
    }
  }
  for (auto& entry : pure) atoms.insert(std::move(entry));
}

void PerioTab::addIsotopeAtoms() {
  ExclusiveLock const lock(mutex_);
  addIsotopeAtomsLocked();
}

void setValuesForElement(PerioTab& table, std::string const& symbol, std::size_t atomicNumber,
                         std::vector<double> const& masses, std::vector<double> const& abundances,
                         std::size_t valency) {
  setValuesForElement(table, symbol, atomicNumber, masses, abundances,
                      std::vector<int>{static_cast<int>(valency)});
}

void setValuesForElement(PerioTab& table, std::string const& symbol, std::size_t atomicNumber,
                         std::vector<double> const& masses, std::vector<double> const& abundances,
                         std::vector<int> const& valences) {
  std::vector<IsotopeBase> isotopes;
  isotopes.reserve(masses.size());
  for (std::size_t i = 0; i < masses.size(); ++i) {
    // A missing abundance counts as 0 rather than reading past the caller's sequence.
    isotopes.push_back(IsotopeBase{masses[i], i < abundances.size() ? abundances[i] : 0.0});
  }
  Element defined(symbol, atomicNumber, isotopes, valences);

  std::unique_lock<std::shared_mutex> const lock(table.mutex_);
  PerioTab::ElementPtr const existing = table.findLocked(symbol);
  if (!existing) {
    table.addLocked(boost::make_shared<Element>(std::move(defined)));
    return;
  }
  // The hash stays the one computed for atomic number 0 when the old number is taken over.
  if (atomicNumber == 0) defined.atomicNumber = existing->atomicNumber;
  *existing = defined;
}

}  // namespace qarn::algorithm
