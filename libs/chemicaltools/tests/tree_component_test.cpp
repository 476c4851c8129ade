// Tree components: construction, molecules, joined halves, merging at a resolution, thresholds,
// normalisation and flattening into isotopologue formulas.

#include <chemicaltools/isotopepatterns/tree_component.hpp>

#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace qarn::algorithm {
namespace {

using chemicaltools_detail::TreeComponent;
using Ptr = TreeComponent::Ptr;

// Shared by the constructor tests and the negative threshold test, which expect the same text.
constexpr char const* negativeMessage = "TreeComponent constructor: Masses and probabilities must be >= 0.0!";

Ptr node(double mass, double intensity) { return boost::make_shared<TreeComponent>(mass, intensity); }

// Turns a throwing call into its message so that one comparison covers both outcomes: a call that
// does not throw yields "no error" and fails the comparison. Exceptions not derived from
// std::exception pass through.
std::string errorOf(std::function<void()> const& call) {
  try {
    call();
  } catch (std::exception const& e) {
    return e.what();
  }
  return "no error";
}

std::vector<double> massesOf(TreeComponent::List const& list) {
  std::vector<double> out;
  for (auto const& c : list) out.push_back(c->mass);
  return out;
}

std::vector<double> intensitiesOf(TreeComponent::List const& list) {
  std::vector<double> out;
  for (auto const& c : list) out.push_back(c->intensity);
  return out;
}

/// Carbon with isotopes 12 and 13 (abundances 0.9, 0.1 for round numbers).
std::vector<TreeComponent::IsotopePtr> carbon() {
  return {boost::make_shared<Isotope>(12.0, 0.9, 0, 12, "C"), boost::make_shared<Isotope>(13.0033548, 0.1, 1, 13, "C")};
}

TEST(TreeComponent, ConstructionAndNegativeValues) {
  TreeComponent const plain;
  EXPECT_EQ(plain.mass, 0.0);
  EXPECT_EQ(plain.probability, 1.0);
  EXPECT_EQ(plain.multiplicity, 1.0);
  EXPECT_EQ(plain.intensity, 1.0);
  EXPECT_FALSE(plain.isPeak);
  TreeComponent const valued(100.0, 0.3);
  EXPECT_EQ(valued.intensity, 0.3);
  EXPECT_EQ(errorOf([] { TreeComponent(-1.0, 0.5); }), negativeMessage);
  EXPECT_EQ(errorOf([] { TreeComponent(1.0, -0.5); }), negativeMessage);
  // The constructor taking counts leaves intensity and probability at 0.0 until calcProperties
  // runs, unlike the default constructor, which starts both at 1.0.
  TreeComponent const combination(carbon(), {1, 1});
  EXPECT_EQ(combination.intensity, 0.0);
  EXPECT_EQ(combination.probability, 0.0);
}

TEST(TreeComponent, ElementCombinationValuesAndFormula) {
  // Two carbons, one of each isotope: multiplicity 2.
  auto const c = boost::make_shared<TreeComponent>(carbon(), std::vector<std::uint64_t>{1, 1});
  c->multiplicity = 2.0;
  // Row k of the table holds the k-th power of each isotope's abundance. Counts {1, 1} read row 1
  // twice: 0.9 * 0.1 = 0.09 is the probability of one arrangement, and the multiplicity 2 makes
  // the intensity 0.18.
  c->calcProperties({{1.0, 1.0}, {0.9, 0.1}, {0.81, 0.01}});
  EXPECT_DOUBLE_EQ(c->mass, 12.0 + 13.0033548);
  EXPECT_DOUBLE_EQ(c->probability, 0.09);
  EXPECT_DOUBLE_EQ(c->intensity, 0.18);
  // Without a power table the powers come from pow.
  auto const twelve = boost::make_shared<TreeComponent>(carbon(), std::vector<std::uint64_t>{0, 12});
  twelve->calcProperties({});
  EXPECT_NEAR(twelve->probability, std::pow(0.1, 12), 1e-25);
  // A combination extends entries; inside a molecule it names the isotopologue.
  auto const topOf = [](Ptr const& combination) {
    TreeComponent molecule;
    molecule.isPeak = true;
    molecule.add(combination);
    return molecule.getTopFormula();
  };
  EXPECT_EQ(topOf(twelve), "^13C12");
  auto const one = boost::make_shared<TreeComponent>(carbon(), std::vector<std::uint64_t>{0, 1});
  EXPECT_EQ(topOf(one), "^13C");
  EXPECT_EQ(topOf(c), "^12C^13C");
  // Flattening yields nothing: no formula.
  EXPECT_EQ(c->getTopFormula(), "");
  TreeComponent emptyGroup;
  // The child is pushed directly and not through add, and isPeak stays false, so this group is
  // neither a peak nor an assembled molecule.
  emptyGroup.children.push_back(boost::make_shared<TreeComponent>(carbon(), std::vector<std::uint64_t>{1, 0}));
  EXPECT_EQ(emptyGroup.getTopFormula(), "");
}

TEST(TreeComponent, MoleculesAddChildrenAndHalvesJoin) {
  // Two carbon-12 and one carbon-13 can be arranged in 3 ways: intensity 3 * 0.9^2 * 0.1 = 0.243.
  // The partner b has 0.9^3 = 0.729, so both the molecule and the joined node end at about 0.1771.
  auto const a = boost::make_shared<TreeComponent>(carbon(), std::vector<std::uint64_t>{2, 1});
  a->multiplicity = 3.0;
  a->calcProperties({});
  auto const b = boost::make_shared<TreeComponent>(carbon(), std::vector<std::uint64_t>{3, 0});
  b->calcProperties({});

  TreeComponent molecule;
  molecule.add(a);
  // Adding a null pointer changes nothing: the sums below cover a and b only, and the molecule has
  // two children.
  molecule.add(Ptr());
  molecule.add(b);
  EXPECT_DOUBLE_EQ(molecule.mass, a->mass + b->mass);
  EXPECT_DOUBLE_EQ(molecule.intensity, a->intensity * b->intensity);
  EXPECT_EQ(molecule.probability, molecule.intensity);
  EXPECT_EQ(molecule.children.size(), 2u);
  // A molecule keeps its composition in its children, whereas joinWithElement folds the other
  // node's counts into its own.
  EXPECT_TRUE(molecule.isotopeCounts.empty());

  // Two halves of six carbons: counts add up; the arrangements of both halves multiply.
  auto const joined = boost::make_shared<TreeComponent>(*a);
  joined->joinWithElement(b);
  joined->joinWithElement(Ptr());
  EXPECT_EQ(joined->isotopeCounts, (std::vector<std::uint64_t>{5, 1}));
  EXPECT_DOUBLE_EQ(joined->intensity, a->intensity * b->intensity);
  // 3 * 1, the product of both halves. All six carbons together would allow 6 arrangements; this
  // node stands only for those with the carbon-13 in the first half.
  EXPECT_EQ(joined->multiplicity, 3.0);
  EXPECT_EQ(a->isotopeCounts, (std::vector<std::uint64_t>{2, 1}));  // the copy was joined, not a
  // Its flattened isotopologue carries the joint probability: 3 x 0.9^5 x 0.1.
  std::vector<std::string> f;
  std::vector<double> i;
  std::vector<double> m;
  TreeComponent holder;
  holder.isPeak = true;
  holder.add(joined);
  holder.getChildProperties(f, i, m);
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0], "^12C5^13C");
  EXPECT_DOUBLE_EQ(i[0], joined->intensity);
  EXPECT_DOUBLE_EQ(m[0], 5 * 12.0 + 13.0033548);

  auto const peak = boost::make_shared<TreeComponent>(*b);
  peak->isPeak = true;
  // Compared character for character, so a change of this text in the library has to be repeated
  // here.
  std::string const message = "CTreeComponten::joinWithElement can only be called on non-peak nodes!";
  // The peak flag is refused on either side of the join: first as the argument, then as the node
  // being extended.
  EXPECT_EQ(errorOf([&] { boost::make_shared<TreeComponent>(*a)->joinWithElement(peak); }), message);
  EXPECT_EQ(errorOf([&] { peak->joinWithElement(a); }), message);
}

TEST(TreeComponent, MergeComponentsAtAResolution) {
  // The tolerance comes from the later component: 100.09 / 1000 > 0.09.
  TreeComponent::List merged = TreeComponent::mergeComponents({node(100.0, 1.0), node(100.09, 1.0)}, 1000.0, false);
  ASSERT_EQ(merged.size(), 1u);
  // The merged mass is the mean weighted by intensity; with equal intensities it is the midpoint.
  EXPECT_DOUBLE_EQ(merged[0]->mass, 100.045);
  EXPECT_EQ(merged[0]->children.size(), 2u);
  EXPECT_FALSE(merged[0]->isPeak);

  // Here the distance 0.2 exceeds the tolerance of about 0.1, so both stay apart. The result is
  // ordered by mass although the input is not, and the entry of intensity 0 is gone.
  merged = TreeComponent::mergeComponents({node(100.2, 1.0), node(100.0, 2.0), node(99.0, 0.0)}, 1000.0, true);
  EXPECT_EQ(massesOf(merged), (std::vector<double>{100.0, 100.2}));
  EXPECT_TRUE(merged[0]->isPeak && merged[1]->isPeak);

  // The nearest of two candidates takes it; on equal distances the first one.
  merged = TreeComponent::mergeComponents({node(100.0, 1.0), node(100.3, 1.0), node(100.2, 2.0)}, 400.0, false);
  ASSERT_EQ(merged.size(), 2u);
  EXPECT_EQ(merged[0]->mass, 100.0);
  EXPECT_NEAR(merged[1]->mass, (100.3 + 2 * 100.2) / 3.0, 1e-12);
  merged = TreeComponent::mergeComponents({node(100.0, 1.0), node(100.4, 1.0), node(100.2, 2.0)}, 400.0, false);
  ASSERT_EQ(merged.size(), 2u);
  EXPECT_NEAR(merged[0]->mass, (100.0 + 2 * 100.2) / 3.0, 1e-12);

  // A component of intensity 0 is dropped even alone; the input components get the flag.
  TreeComponent::List const input{node(50.0, 0.0), node(60.0, 1.0)};
  merged = TreeComponent::mergeComponents(input, 1000.0, true);
  EXPECT_EQ(massesOf(merged), std::vector<double>{60.0});
  // The list holds shared pointers, so the flag reaches the caller's own nodes, even the one that
  // is dropped from the result.
  EXPECT_TRUE(input[0]->isPeak);
}

TEST(TreeComponent, MergeNodesMakesOrExtendsGroups) {
  Ptr const a = node(100.0, 3.0);
  Ptr const b = node(101.0, 1.0);
  Ptr const group = TreeComponent::mergeNodes(a, b);
  // Weighted by intensity: (3 * 100 + 1 * 101) / 4 = 100.25. The group's probability and intensity
  // are both the sum 4, with multiplicity 1.
  EXPECT_DOUBLE_EQ(group->mass, 100.25);
  EXPECT_EQ(group->probability, 4.0);
  EXPECT_EQ(group->intensity, 4.0);
  EXPECT_EQ(group->multiplicity, 1.0);
  ASSERT_EQ(group->children.size(), 2u);
  // The group refers to the very nodes passed in, not to copies.
  EXPECT_EQ(group->children[0], a);
  EXPECT_EQ(group->children[1], b);
  EXPECT_TRUE(group->isGroup());
  // If either side is null the result is null; the other node is not handed back.
  EXPECT_FALSE(TreeComponent::mergeNodes(a, Ptr()));
  EXPECT_FALSE(TreeComponent::mergeNodes(Ptr(), b));

  // A group a is extended in place; a group b gives its children.
  Ptr const c = node(102.0, 4.0);
  Ptr const extended = TreeComponent::mergeNodes(group, c);
  EXPECT_EQ(extended, group);
  // The old mass is written as the number 100.25 because group and extended are the same node,
  // whose mass has already been replaced by 101.125.
  EXPECT_DOUBLE_EQ(extended->mass, (4.0 * 100.25 + 4.0 * 102.0) / 8.0);
  EXPECT_EQ(extended->children.size(), 3u);
  Ptr const other = TreeComponent::mergeNodes(node(200.0, 1.0), node(201.0, 1.0));
  Ptr const both = TreeComponent::mergeNodes(node(199.0, 2.0), other);
  // The group's two children are taken over next to the new node, so groups stay flat instead of
  // nesting.
  EXPECT_EQ(both->children.size(), 3u);
  EXPECT_DOUBLE_EQ(both->intensity, 4.0);
}

TEST(TreeComponent, ThresholdsKeepOnlyWhatIsAbove) {
  TreeComponent::List list{node(1.0, 0.5), node(2.0, 0.6), node(3.0, 0.4), node(4.0, 0.9)};
  // The comparison is strict: 0.5 itself is dropped. What remains is ordered by falling intensity.
  TreeComponent::applyIntensityThreshold(list, 0.5);
  EXPECT_EQ(intensitiesOf(list), (std::vector<double>{0.9, 0.6}));

  TreeComponent::List negative{node(1.0, 0.1), node(2.0, 0.3)};
  // The list is sorted before the threshold is checked, so a rejected call has still reordered it.
  EXPECT_EQ(errorOf([&] { TreeComponent::applyIntensityThreshold(negative, -0.1); }), negativeMessage);
  EXPECT_EQ(intensitiesOf(negative), (std::vector<double>{0.3, 0.1}));  // ordered, not cut

  TreeComponent::List peaks{node(1.0, 0.2), node(2.0, 1.0), node(3.0, 0.05)};
  TreeComponent::List companion{node(10.0, 2.0), node(20.0, 10.0), node(30.0, 0.5)};
  // The companion follows the order and the cut of the first list, not its own intensities: its
  // third entry, 0.5, is above 0.1 but goes because its partner has 0.05.
  TreeComponent::applyIntensityThreshold(peaks, companion, 0.1);
  EXPECT_EQ(massesOf(peaks), (std::vector<double>{2.0, 1.0}));
  EXPECT_EQ(massesOf(companion), (std::vector<double>{20.0, 10.0}));

  TreeComponent::List shortCompanion{node(10.0, 1.0)};
  TreeComponent::List three{node(1.0, 0.2), node(2.0, 1.0), node(3.0, 0.05)};
  // Written out instead of using errorOf because the exception type matters here as well as the
  // message. The message gives the companion's length first.
  try {
    TreeComponent::applyIntensityThreshold(three, shortCompanion, 0.1);
    ADD_FAILURE();
  } catch (std::out_of_range const& e) {
    EXPECT_STREQ(e.what(), "Argument length differs from reference length: 1 != 3");
  }
  // Sorted but not cut: the entry with 0.05 is still present after the length mismatch.
  EXPECT_EQ(massesOf(three), (std::vector<double>{2.0, 1.0, 3.0}));
  EXPECT_EQ(shortCompanion.size(), 1u);
}

TEST(TreeComponent, NormalizeTopLevelCopiesAndDivides) {
  TreeComponent::List const input{node(1.0, 0.2), node(2.0, 0.5), node(3.0, 0.5)};
  TreeComponent::List output{node(9.0, 1.0)};
  TreeComponent::normalizeTopLevel(input, output);
  // The results are appended, and the divisor 0.5, the largest input intensity, is applied to the
  // whole output list. The entry that was already there therefore goes from 1.0 to 2.0.
  EXPECT_EQ(intensitiesOf(output), (std::vector<double>{2.0, 0.4, 1.0, 1.0}));
  EXPECT_EQ(intensitiesOf(input), (std::vector<double>{0.2, 0.5, 0.5}));
  // Only the intensity is scaled; the copy keeps its probability, and the input nodes are not
  // touched.
  EXPECT_EQ(output[1]->probability, 0.2);
  EXPECT_NE(output[1], input[0]);
  // An empty input has no maximum to divide by and leaves the output as it is.
  TreeComponent::normalizeTopLevel({}, output);
  EXPECT_EQ(output.size(), 4u);
}

TEST(TreeComponent, Orders) {
  Ptr const light = node(1.0, 0.9);
  Ptr const heavy = node(2.0, 0.1);
  EXPECT_TRUE(TreeComponent::massAscCompare(light, heavy));
  EXPECT_FALSE(TreeComponent::massAscCompare(heavy, light));
  EXPECT_TRUE(TreeComponent::probabilityDescCompare(light, heavy));
  EXPECT_FALSE(TreeComponent::probabilityDescCompare(heavy, light));
  // Null pointers are accepted by both orders: they come first by mass and last by probability.
  EXPECT_TRUE(TreeComponent::massAscCompare(Ptr(), light));
  EXPECT_TRUE(TreeComponent::probabilityDescCompare(light, Ptr()));
  EXPECT_EQ(Isotope(13.0, 0.01, 1, 13, "C").getFormula(), "^13C");
}

}  // namespace
}  // namespace qarn::algorithm
