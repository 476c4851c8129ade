#pragma once

#include <chemicaltools/element.hpp>

#include <boost/shared_ptr.hpp>

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <map>
#include <shared_mutex>
#include <string>
#include <vector>

namespace qarn::algorithm {

/// An element table: element symbols mapped to shared `Element` objects, in byte order of the
/// symbols, plus the fixed isotope mass-difference range.
///
/// Thread safety: the table has a reader/writer lock. Lookups, printouts and copies take it
/// shared; insertions, removals, redefinitions, normalisation and the initialisation steps take it
/// exclusively, so elements may be entered while other threads look elements up. The lock guards
/// the map, not the element objects: an edit that rewrites an element in place
/// (`setValuesForElement`, an extension file appending an isotope) is seen by every holder of that
/// element and must not run while other threads read that element.
class PerioTab {
public:
  using ElementPtr = boost::shared_ptr<Element>;
  using ConstElementPtr = boost::shared_ptr<const Element>;
  using AtomsMap = std::map<std::string, ElementPtr>;

  /// The record one extension stream is read into; it carries values from line to line.
  struct eleminfo {
    std::string symbol;
    std::string comment;
    std::size_t atomicNumber = 0;
    double mass = 0.0;
    double abundance = 0.0;
    std::int32_t massNumber = 0;
    std::vector<int> valences;
  };

  /// An empty table; both isotope mass differences 0.
  PerioTab();
  /// The copy shares the element objects (same keys, same pointers) and the two differences.
  PerioTab(PerioTab const& other);
  PerioTab& operator=(PerioTab const& other);
  virtual ~PerioTab();

  // --- lookups by symbol (exact, case-sensitive) -----------------------------------------------
  /// The stored element, empty when the symbol is unknown.
  ElementPtr GetElement(std::string const& symbol);
  /// `out` becomes `GetElement(symbol)`; true when found.
  bool GetAtom(std::string const& symbol, ElementPtr& out);
  ConstElementPtr GetConstElement(std::string const& symbol) const;
  ConstElementPtr GetAtomConst(std::string const& symbol) const;
  /// Throws `NoSuchAtomException` carrying the symbol when unknown; `out` then stays as it was.
  void GetAtomConst(std::string const& symbol, ConstElementPtr& out) const;
  /// 0 when the symbol is unknown.
  std::size_t GetAtomicNumber(std::string const& symbol) const;
  /// `name` becomes the symbol as given; masses, abundances and `Valency()` are copied. Throws
  /// `NoSuchAtomException` for an unknown symbol (outputs unchanged).
  void GetValuesForAtom(std::string const& symbol, std::string& name, std::vector<double>& masses,
                        std::vector<double>& abundances, std::size_t& valency);
  /// `name` and `atomicNumber` come from the element. Throws `NoSuchAtomException` for an unknown
  /// symbol (outputs unchanged).
  void GetValuesForAtom(std::string const& symbol, std::string& name, std::size_t& atomicNumber,
                        std::vector<double>& masses, std::vector<double>& abundances, std::size_t& valency);

  // --- lookups by atomic number (scan in key order) --------------------------------------------
  /// Every entry with that atomic number; `AtomicNumberMissingException` when there is none.
  std::vector<ElementPtr> GetElementsForAtomicNumber(std::size_t z) const;
  void GetAtomsForAtomicNumber(std::size_t z, std::vector<ElementPtr>& out) const;
  /// As `GetElementsForAtomicNumber`, except that for 1 the entries "D" and "T" are left out.
  std::vector<ConstElementPtr> GetConstElementsForAtomicNumber(std::size_t z) const;
  void GetAtomsForAtomicNumberConst(std::size_t z, std::vector<ConstElementPtr>& out) const;
  /// Appends every hydrogen entry but "D" and "T" (the list is not cleared); throws
  /// `AtomicNumberMissingException` when the list is empty afterwards.
  void GetAtomsForH(std::vector<ConstElementPtr>& out) const;

  // --- whole table -----------------------------------------------------------------------------
  /// A snapshot of the map (shared element objects), safe to iterate while others insert.
  AtomsMap GetAtomsMap() const;
  std::size_t size() const;
  double GetMinIsotopeMassDifference() const;
  double GetMaxIsotopeMassDifference() const;
  /// The data-source header, then every entry's record and an empty line, with precision 14.
  void PrintOut(std::ostream& os) const;
  /// The user-defined entries only, after their own header line, with precision 14.
  void PrintOutModified(std::ostream& os) const;
  /// `Element::CheckAbundances` on every entry, in key order.
  void checkAbundances();
  /// Sets the fixed isotope mass-difference range.
  void initIsotopeDistanceValues();

  // --- editing ---------------------------------------------------------------------------------
  /// Enters the element under its symbol; an existing entry of that symbol wins (no error).
  void AddNewElement(ElementPtr const& element);
  void AddNewAtom(ElementPtr const& element);
  /// As `AddNewElement`, and returns the element that the table holds under that symbol afterwards:
  /// the given one, or the one that was there first. The lookup and the insertion are one step
  /// under the exclusive lock, so threads that race to enter the same symbol all get one object.
  /// An empty pointer enters nothing and is returned.
  ElementPtr AddOrGetElement(ElementPtr const& element);
  /// Builds an element from a user definition text (`Element::CreateUserDefinedElement`, which
  /// reads this table), stores it in `out` and enters it with `AddNewElement`; an entry of that
  /// symbol already present stays, yet `out` holds the new element. When the creation throws, `out`
  /// and the table are unchanged.
  virtual void AddUserDefinedAtom(std::string const& definition, ElementPtr& out);
  void AddUserDefinedAtom(std::string const& definition);
  /// Erases the entry keyed by the element's symbol; an absent symbol is no error.
  void removeElement(ElementCore const& element);
  void removeAtom(ElementCore const& element);
  /// Empties the table, enters the built-in data, normalises, adds the pure-isotope atoms and
  /// sets the isotope mass-difference range.
  void InitPerioTab();
  /// Enters "^<nominal mass><symbol>" for every isotope of every entry (existing keys win).
  void addIsotopeAtoms();

  // --- extension file --------------------------------------------------------------------------
  /// Reads a user extension from an open stream, then normalises and sets the difference range.
  /// `PeriotabInitException` for a null stream or one in a fail or bad state; any standard
  /// exception while reading becomes `std::runtime_error` "Error while reading periodic table
  /// stream." (entries made before stay).
  void InitPerioTabStream(std::istream* stream, bool userDefined);
  /// Applies every line of the stream to the table (no normalisation).
  void initFromStream(std::istream* stream, bool userDefined);
  /// Parses one line into the record; true only for an isotope line. Throws
  /// `std::invalid_argument` for an element line with a negative valence count.
  static bool scanline(eleminfo* record, std::string line);

private:
  friend void setValuesForElement(PerioTab& table, std::string const& symbol, std::size_t atomicNumber,
                                  std::vector<double> const& masses, std::vector<double> const& abundances,
                                  std::vector<int> const& valences);

  ElementPtr findLocked(std::string const& symbol) const;
  void addLocked(ElementPtr const& element);
  void checkAbundancesLocked();
  void initIsotopeDistanceValuesLocked();
  void addIsotopeAtomsLocked();
  void initFromStreamLocked(std::istream& stream, bool userDefined);
  std::vector<ElementPtr> elementsForAtomicNumberLocked(std::size_t z) const;
  void appendHydrogenLocked(std::vector<ConstElementPtr>& out) const;

  mutable std::shared_mutex mutex_;
  AtomsMap atoms;
  double lowestIsotopeMassDifference = 0.0;
  double highestIsotopeMassDifference = 0.0;
};

/// Defines or redefines one element from parallel mass and abundance sequences and one valency.
/// An existing element object is overwritten in place (every holder sees the new definition);
/// with atomic number 0 it keeps its old atomic number. A new symbol is entered.
void setValuesForElement(PerioTab& table, std::string const& symbol, std::size_t atomicNumber,
                         std::vector<double> const& masses, std::vector<double> const& abundances,
                         std::size_t valency);
void setValuesForElement(PerioTab& table, std::string const& symbol, std::size_t atomicNumber,
                         std::vector<double> const& masses, std::vector<double> const& abundances,
                         std::vector<int> const& valences);

}  // namespace qarn::algorithm
