#pragma once

#include <chemicaltools/isotopepatterns/isotope.hpp>
#include <chemicaltools/isotopepatterns/tree_component.hpp>

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace qarn::algorithm::chemicaltools_detail {

/// All isotope combinations of n atoms of one element: every way to distribute the n atoms over
/// the element's k isotopes is one combination (a `TreeComponent` leaf) with its mass, its
/// probability and its number of arrangements n! / prod(c_i!). `calc` builds them, merges those
/// the resolution cannot separate and drops those below the intensity limit.
///
/// Copies share the isotopes and the combinations. Not locked: one thread at a time builds and
/// calculates an element.
class ClusterElement {
public:
  /// The most combinations one element may enumerate; beyond it `calc` throws `std::length_error`
  /// instead of exhausting memory (the pattern calculation falls back to emass before that).
  static constexpr std::uint64_t maxCombinations = std::uint64_t{1} << 22;
  /// The most atoms one element may hold for `calc` (the abundance power table has a row per atom).
  static constexpr std::uint64_t maxAtoms = std::uint64_t{1} << 20;

  /// No isotopes, no combinations; threshold and resolution -1.
  ClusterElement(std::string symbol, std::uint64_t atomCount);
  ClusterElement(ClusterElement const&) = default;
  ClusterElement& operator=(ClusterElement const&) = default;
  virtual ~ClusterElement() = default;

  /// Appends an isotope whose index is the number of isotopes held before.
  void addIsotope(std::uint64_t nominalMass, double mass, double abundance, std::string const& symbol);

  /// C(n + k - 1, n), the number of distinct combinations: 1 for n = 0, 0 without isotopes (n > 0).
  /// Coefficients of rows up to 1027 come from the shared Pascal triangle, larger ones from
  /// log-gamma (arguments taken as unsigned 32-bit values).
  double UniqueCombinations() const;
  /// k^n, the ordered assignments of n atoms to k isotopes.
  double TotalNumbersOfCombinations() const;
  /// True when `threshold` lies within 2^-52 of the threshold of the last `calc`.
  bool calculatedAt(double threshold) const;

  /// Stores threshold and resolution; without isotopes returns. Otherwise builds all combinations,
  /// values them, merges those closer than mass / resolution and keeps, strongest first, those
  /// above min(0.0001, threshold). A resolution of 0 or below throws `std::runtime_error`
  /// "Resolution can not be <= 0.0, but is <value, 17 significant digits>" (combinations
  /// unchanged); a negative threshold throws the tree component's error with the merged
  /// combinations left ordered but not pruned; too many atoms or combinations throw
  /// `std::length_error`.
  void calc(double threshold, double resolution);
  /// One combination per count vector (c_0 .. c_k-1) summing to n, for 1 to 11 isotopes (none
  /// otherwise). Order: the last isotope's count runs from n down to 0 outermost, then the one
  /// before it from what is left down to 0, ..., isotope 0 takes the remainder; for k = 3, n = 2:
  /// (0,0,2), (0,1,1), (1,0,1), (0,2,0), (1,1,0), (2,0,0). Multiplicity n! / prod(c_i!) as a
  /// product of binomial coefficients (0 when that exceeds the largest double).
  void createCombinations();
  /// The abundance power table (rows 0 .. n, by repeated multiplication) and every combination's
  /// mass, probability and intensity.
  void calculateProperties();

  /// The combination at `index`; an index not below the count throws `std::runtime_error`
  /// "ClusterElement::componentAt(...): Index out of range: <index>".
  TreeComponent::Ptr componentAt(std::uint64_t index) const;
  std::uint64_t componentCount() const { return components.size(); }

  std::string const& getSymbol() const { return symbol; }
  std::uint64_t getAtomCount() const { return atomCount; }
  double getThreshold() const { return threshold; }
  double getResolution() const { return resolution; }
  std::vector<boost::shared_ptr<Isotope>> const& getIsotopes() const { return isotopes; }

  /// Binomial coefficient B(a, b) as the combinations count it: 1 for b = 0 or b = a, a for b = 1,
  /// 0 for a < b, the triangle up to row 1027, log-gamma beyond (`std::overflow_error` "numeric
  /// overflow" when a log-gamma value is not finite).
  static double binomial(std::uint32_t a, std::uint32_t b);

private:
  std::string symbol;
  std::uint64_t atomCount;
  double threshold = -1.0;
  double resolution = -1.0;
  std::vector<boost::shared_ptr<Isotope>> isotopes;
  TreeComponent::List components;
};

}  // namespace qarn::algorithm::chemicaltools_detail
