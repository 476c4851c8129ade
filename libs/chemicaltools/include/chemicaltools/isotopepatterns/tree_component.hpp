#pragma once

#include <chemicaltools/isotopepatterns/isotope.hpp>

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace qarn::algorithm::chemicaltools_detail {

/// A node of the isotope-cluster tree, always held by shared pointer. Depending on how it was
/// built it is one isotope combination of one element (a leaf holding the element's isotopes and
/// how many atoms are of each), a group of combinations merged because the resolution cannot
/// separate them, a molecule (one combination per element, flagged as a peak), or a group of
/// merged molecules (a peak whose first child is a peak).
///
/// A component is a *group* when it has children and either is not a peak or its first child is a
/// peak; every other component is *plain*.
///
/// Components share their children and isotopes; a node may be referenced from several lists. No
/// locking: a tree is built and read by one thread at a time.
class TreeComponent {
public:
  using Ptr = boost::shared_ptr<TreeComponent>;
  using IsotopePtr = boost::shared_ptr<Isotope>;
  using List = std::vector<Ptr>;

  /// Mass 0, probability 1, multiplicity 1, intensity 1, not a peak.
  TreeComponent() = default;
  /// Multiplicity 1, intensity = probability, not a peak. A negative mass or probability throws
  /// `std::runtime_error` "TreeComponent constructor: Masses and probabilities must be >= 0.0!".
  TreeComponent(double mass, double probability);
  /// An element combination: the element's isotopes and the atom count of each; mass, probability
  /// and intensity 0 until `calcProperties`.
  TreeComponent(std::vector<IsotopePtr> isotopes, std::vector<std::uint64_t> counts);
  /// Shares children and isotopes, copies counts, values and flag.
  TreeComponent(TreeComponent const&) = default;
  TreeComponent& operator=(TreeComponent const&) = default;
  virtual ~TreeComponent() = default;

  /// For a component without children: mass += sum of count x isotope mass, probability = product
  /// of abundance^count (from `powers[count][isotope index]`, or by pow when the table does not
  /// reach), intensity = probability x multiplicity. A component with children is left as it is.
  void calcProperties(std::vector<std::vector<double>> const& powers);
  /// Adds a child to a molecule: mass += child mass, intensity = probability = intensity x child
  /// intensity, multiplicity 1, child appended, and each count of this component increased by the
  /// child's count at that position. An empty pointer changes nothing.
  void add(Ptr const& child);
  /// Combines two chunks of one element (the two halves of a split element): mass adds up,
  /// intensity = probability = the product, multiplicity the product of both (the arrangements of
  /// the joined state), counts add up position by position. Either one a peak throws
  /// `std::runtime_error` "CTreeComponten::joinWithElement can only be called on non-peak nodes!";
  /// an empty pointer changes nothing.
  void joinWithElement(Ptr const& other);
  void normalizeIntensity(double divisor) { intensity /= divisor; }

  bool isGroup() const { return !children.empty() && (!isPeak || children.front()->isPeak); }

  /// Flattens the tree below this node into (formula, intensity, neutral mass) entries, one per
  /// isotopologue, extending the entries already in the three parallel lists; the node is not
  /// changed. Formulas read "^12C5^13C^1H12^16O6": per element combination, per isotope of count
  /// c > 0 in isotope order, `Isotope::getFormula` followed by c when c is not 1.
  void getChildProperties(std::vector<std::string>& formulas, std::vector<double>& intensities,
                          std::vector<double>& masses) const;
  /// The formula of the most intense flattened entry (the first of equal ones); empty when there is
  /// none. A standard exception while flattening is swallowed; the entries found so far count.
  std::string getTopFormula() const;

  /// A new list in ascending mass: each component (flagged `isPeak`, the input component itself
  /// changed) is merged into the nearest entry closer than its mass / resolution (the first of
  /// equally near ones; the merged entry is flagged too and stays in place), or inserted before
  /// the first entry of equal or greater mass. Components whose intensity is not above 0 are
  /// dropped.
  static List mergeComponents(List const& components, double resolution, bool peakFlag);
  /// Intensity-weighted mean mass and summed intensity (= probability), multiplicity 1. A plain `a`
  /// becomes the first child of a new group node; a group `a` is updated and returned (a negative
  /// mass or probability of it throws the constructor's error). A plain `b` is appended as child,
  /// a group `b` contributes its children. Empty when either is empty.
  static Ptr mergeNodes(Ptr const& a, Ptr const& b);
  /// Orders the list by decreasing intensity (equal intensities in no fixed order; NaN last) and
  /// removes every entry whose intensity is not above the threshold. A negative threshold throws
  /// the constructor's error after the ordering.
  static void applyIntensityThreshold(List& components, double threshold);
  /// As above with one permutation applied to both lists; the companion must be exactly as long
  /// (else `std::out_of_range` "Argument length differs from reference length: ...", the components
  /// left ordered, neither list cut), and loses the entries at the removed positions.
  static void applyIntensityThreshold(List& components, List& companion, double threshold);
  /// Appends a copy of every input component to the output, then divides the intensity of every
  /// output entry (earlier ones included) by the largest input intensity (the first of equal
  /// ones). An empty input changes nothing.
  static void normalizeTopLevel(List const& input, List& output);

  /// True when a's intensity is greater than b's, and when either is empty.
  static bool probabilityDescCompare(Ptr const& a, Ptr const& b);
  /// True when b's mass is greater than a's, and when either is empty.
  static bool massAscCompare(Ptr const& a, Ptr const& b);

  List children;
  std::vector<IsotopePtr> isotopes;
  std::vector<std::uint64_t> isotopeCounts;
  double mass = 0.0;
  double probability = 1.0;
  double multiplicity = 1.0;
  double intensity = 1.0;
  bool isPeak = false;
};

}  // namespace qarn::algorithm::chemicaltools_detail
