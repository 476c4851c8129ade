// Precursor assignment and the final selection on hand-made isotope clusters: the assignment
// conditions at their bounds, intensity candidates and multi-assignment, shared clusters, and the
// final selection's conflicts.
#include <cluster-deisotoping/assignment/precursor_assignment.hpp>
#include <cluster-deisotoping/isotp_cluster_tree.hpp>
#include <cluster-deisotoping/parameters/deisotoping_parameters.hpp>

#include "deisotoping2015_test_support.hpp"
#include "input_test_support.hpp"

#include <gtest/gtest.h>

#include <oneapi/tbb/task_arena.h>

#include <algorithm>
#include <map>
#include <tuple>

namespace qarn::algorithm::cluster_deisotoping {
namespace {

using qarn::logging::Level;

/// A member cluster whose intensity in any window is its apex intensity (capped).
class WindowCluster : public test::FixedCluster {
public:
  using FixedCluster::FixedCluster;
  float intensityInWindow(Box3D const& window, float cap) const override {
    return window.mz.contains(centroid) ? std::min(cap, apexIntensity) : 0.0f;
  }
};

/// An LC-MS input whose precursor window is the precursor's retention time and isolation window.
class WindowInput : public test::FixedInput {
public:
  Box3D getWindow(PrecursorInfo const& p, float) const override {
    auto const rt = static_cast<float>(p.rt);
    return Box3D{{rt, rt}, {p.isolationWindowLower, p.isolationWindowUpper}, std::nullopt};
  }
  /// A member at m/z `mz` with intensity `intensity`, eluting from rt 9 to 11.
  std::uint64_t member(double mz, float intensity) {
    return add(std::make_unique<WindowCluster>(mz, intensity, Point2D{10.0f, std::nullopt}, Point2D2{mz, intensity}));
  }
};

/// A cluster of given members; better than another when its `rank` is larger; overlap by shared
/// members (smaller intensity), as the searches measure it.
class StubCluster : public IsotopeClusterBase {
public:
  StubCluster(std::uint64_t id, std::vector<SimpleIsotope> members, double rank) : members(std::move(members)), rank(rank) {
    m_id = id;
  }
  void print(std::shared_ptr<InputDataBase const> const&, std::ostream& os, int) override { os << "stub " << m_id; }
  PeakCluster const* getMaxIsotope(std::shared_ptr<InputDataBase const> const& input) const override {
    return input->clusters[members.front().id];
  }
  std::vector<SimpleIsotope> getIsotopes() override { return members; }
  bool betterThan(IsotopeClusterBase const& other, DeisotopingParameters const&, std::ostream*, int) override {
    return rank > dynamic_cast<StubCluster const&>(other).rank;
  }
  void computeOverlap(IsotopeClusterBase const& otherBase, double& first, double& second) override {
    auto const& other = dynamic_cast<StubCluster const&>(otherBase);
    std::map<std::uint64_t, float> byId;
    double otherTotal = 0.0, total = 0.0, shared = 0.0;
    for (auto const& m : other.members) {
      byId[m.id] = m.intensity;
      otherTotal += m.intensity;
    }
    for (auto const& m : members) {
      total += m.intensity;
      if (byId.count(m.id)) shared += std::min(m.intensity, byId[m.id]);
    }
    first = shared / total;
    second = shared / otherTotal;
  }

  std::vector<SimpleIsotope> members;
  double rank;
};

/// A tree that answers every query with all entries in insertion order (the final selection's
/// order of remaining entries and hits is the tree's).
class OrderedTree : public IsotpClusterTreeBase {
public:
  void insert(std::shared_ptr<IsotopeClusterBase> cluster, Box3D const& box) override {
    entries.push_back({box.box2d(), std::nullopt, std::move(cluster)});
  }
  void remove(IsotpClusterTreeValue const&) override {}
  std::vector<IsotpClusterTreeValue> getIntersecting(BgBox2D const&) const override { return entries; }
  std::vector<IsotpClusterTreeValue> getIntersecting(Box3D const&) const override { return entries; }
  std::vector<IsotpClusterTreeValue> getIntersecting(IsotpClusterTreeValue const&) const override { return entries; }
  std::vector<IsotpClusterTreeValue> getAll() const override { return entries; }
  std::vector<IsotpClusterTreeValue> entries;
};

struct Fixture {
  /// A cluster on members of the given m/z values (one new input cluster each, intensity
  /// `intensity`), monoisotopic at the first, FWHM retention times [9.5, 10.5], in the tree.
  std::shared_ptr<StubCluster> add(std::uint64_t id, std::vector<double> const& mzs, float intensity, double rank,
                                   std::vector<std::uint64_t> const& shared = {}) {
    std::vector<SimpleIsotope> members;
    for (std::uint64_t s : shared) members.emplace_back(s, false, intensity);
    for (double mz : mzs) members.emplace_back(input->member(mz, intensity), false, intensity);
    auto c = std::make_shared<StubCluster>(id, members, rank);
    c->m_monoisotopicComponent = members.front().id;
    c->m_monoMz = mzs.empty() ? 0.0 : mzs.front();
    if (mzs.empty()) c->m_monoisotopicComponent.reset();
    c->m_mzInterval = {c->m_monoMz, c->m_monoMz + 2.0};
    c->m_fwhmRtInterval = {9.5f, 10.5f};
    tree->insert(c, Box3D{{9.0f, 11.0f}, {c->m_monoMz, c->m_monoMz + 2.0}, std::nullopt});
    return c;
  }

  /// Reading 1, charge 2 at m/z 500 (two peaks of 60), and its rival reading 0, charge 2 at 499.5
  /// with a peak of its own (100) besides both of reading 1's; returns the rival.
  std::shared_ptr<StubCluster> addNamedIonAndRival() {
    auto const ion = add(1, {500.0, 500.5}, 60.0f, 1.0);
    ion->m_charge = 2;
    auto const rival = add(0, {499.5}, 100.0f, 2.0, {ion->members[0].id, ion->members[1].id});
    rival->m_charge = 2;
    rival->m_monoisotopicComponent = rival->members.back().id;
    return rival;
  }

  static PrecursorInfo precursor(unsigned long number, double rt, double lower, double upper) {
    PrecursorInfo p;
    p.number = number;
    p.rt = rt;
    p.isolationWindowLower = lower;
    p.isolationWindowUpper = upper;
    return p;
  }

  std::shared_ptr<WindowInput> input = std::make_shared<WindowInput>();
  std::shared_ptr<IsotpClusterTreeBase> tree = std::make_shared<IsotpClusterTree<Cluster3D>>();
  DeisotopingParameters params;
  test::RecordingLogger log{Level::WARN};
};

TEST(PrecursorAssignment, EveryConditionIncludesItsBounds) {
  struct Case {
    char const* name;
    double rt, lower, upper;
    bool centreInFwhm, mzInInterval, fwhm;
    bool expected;
  } const cases[] = {
      {"monoisotopic m/z on the window's upper bound", 10.0, 499.0, 500.0, false, false, false, true},
      {"monoisotopic m/z on the window's lower bound", 10.0, 500.0, 501.0, false, false, false, true},
      {"monoisotopic m/z beside the window", 10.0, 500.001, 501.0, false, false, false, false},
      {"retention time on the member's interval bound", 11.0, 499.0, 501.0, false, false, false, true},
      {"retention time beside the member's interval", 11.01, 499.0, 501.0, false, false, false, false},
      {"retention time on the FWHM bound", 10.5, 499.0, 501.0, true, false, true, true},
      {"retention time beside the FWHM", 10.6, 499.0, 501.0, true, false, false, false},
      {"FWHM overlap alone", 10.6, 499.0, 501.0, false, false, true, false},
      {"window centre on the m/z interval bound", 10.0, 499.0, 501.0, false, true, false, true},
      {"window centre beside the m/z interval", 10.0, 498.0, 501.0, false, true, false, false},
  };
  for (Case const& c : cases) {
    Fixture f;
    auto const cluster = f.add(0, {500.0, 500.5, 501.0}, 100.0f, 1.0);
    cluster->m_mzInterval = {500.0, 502.0};
    f.params.isolationCenterInFwhm = c.centreInFwhm;
    f.params.isolationMzInFeatureInterval = c.mzInInterval;
    f.params.assignmentFwhm = c.fwhm;
    Box3D const window = f.input->getWindow(Fixture::precursor(1, c.rt, c.lower, c.upper), 0.0f);
    EXPECT_EQ(assignmentConditions(*cluster, *f.input, window, f.params), c.expected) << c.name;
  }
  Fixture f;
  auto const noMono = f.add(0, {500.0}, 100.0f, 1.0);
  noMono->m_monoisotopicComponent.reset();
  EXPECT_FALSE(monoisotopicOverlap(*f.input, *noMono, Box3D{{10.0f, 10.0f}, {499.0, 501.0}, std::nullopt}));
}

TEST(PrecursorAssignment, MultiAssignmentTakesCandidatesDownToTheFractionOfTheStrongest) {
  struct Case {
    bool multi;
    double fraction;
    std::vector<std::uint64_t> expected;
  } const cases[] = {
      {true, 0.6, {0, 1}}, {true, 1.0, {0}}, {true, 1.1, {}}, {false, 0.6, {0}}, {true, 0.0, {0, 1, 2}},
  };
  for (Case const& c : cases) {
    Fixture f;
    f.add(2, {500.2}, 50.0f, 1.0);
    f.add(0, {500.0}, 100.0f, 1.0);
    f.add(1, {500.1}, 80.0f, 1.0);
    f.add(3, {500.3}, 1e-6f, 1.0);  // never assigned: nothing in the window
    f.params.multiAssignment = c.multi;
    f.params.assignment_minFraction = c.fraction;
    ClusterList const chosen =
        selectClustersForPrecursor(f.input, f.tree, f.params, f.log.logger, Fixture::precursor(1, 10.0, 499.0, 501.0));
    std::vector<std::uint64_t> ids;
    for (auto const& ch : chosen) ids.push_back(ch->m_id);
    EXPECT_EQ(ids, c.expected) << c.multi << " " << c.fraction;
  }
}

TEST(PrecursorAssignment, AClusterChosenByTwoPrecursorsIsListedOnceWithBothPositions) {
  Fixture f;
  f.add(5, {600.0}, 100.0f, 1.0);
  f.add(6, {700.0}, 100.0f, 1.0);
  ClusterList result;
  PrecursorMap precursors;
  ClusterPositionMap positions;
  std::vector<PrecursorInfo> const list{Fixture::precursor(1, 10.0, 699.0, 701.0), Fixture::precursor(2, 10.0, 599.0, 601.0),
                                        Fixture::precursor(3, 10.0, 699.5, 700.5), Fixture::precursor(4, 50.0, 599.0, 601.0)};
  selectAssignedClusters(f.input, list, f.tree, result, precursors, positions, f.params, f.log.logger);
  ASSERT_EQ(result.size(), 2u);
  EXPECT_EQ(result[0]->m_id, 6u);
  EXPECT_EQ(result[1]->m_id, 5u);
  EXPECT_EQ(precursors, (PrecursorMap{{1, {0}}, {2, {1}}, {3, {0}}}));  // 4 found nothing: no entry
  EXPECT_EQ(positions, (ClusterPositionMap{{6, 0}, {5, 1}}));
}

TEST(PrecursorAssignment, ChoicesMadeOnThePoolListClustersAndPositionsInPrecursorOrder) {
  // Clusters every 1.5 m/z with rivals sharing a member; precursors whose windows take in one to
  // four of them, in an order unrelated to the m/z, several choosing the same clusters.
  Fixture f;
  for (std::uint64_t i = 0; i < 40; ++i) {
    double const mz = 500.0 + 1.5 * static_cast<double>(i);
    auto const c = f.add(i, {mz, mz + 0.5}, 50.0f + static_cast<float>((i * 29) % 50), static_cast<double>((i * 7) % 11));
    if (i % 4 == 3) f.add(100 + i, {mz + 0.25}, 80.0f, static_cast<double>(i % 5), {c->members[1].id});
  }
  std::vector<PrecursorInfo> list;
  for (unsigned long k = 0; k < 120; ++k) {
    double const lower = 499.0 + 1.5 * static_cast<double>((k * 17) % 40);
    list.push_back(Fixture::precursor(k + 1, 10.0, lower, lower + 0.5 + static_cast<double>(k % 4) * 1.5));
  }
  auto const run = [&](int threads) {
    ClusterList result;
    PrecursorMap precursors;
    ClusterPositionMap positions;
    tbb::task_arena(threads).execute(
        [&] { selectAssignedClusters(f.input, list, f.tree, result, precursors, positions, f.params, f.log.logger); });
    std::vector<std::uint64_t> ids;
    for (auto const& c : result) ids.push_back(c->m_id);
    return std::make_tuple(ids, precursors, positions);
  };
  auto const one = run(1);
  EXPECT_GT(std::get<0>(one).size(), 20u);
  EXPECT_EQ(run(4), one);
  EXPECT_EQ(run(8), one);
}

TEST(PrecursorAssignment, RivalReadingsOfTheSamePeaksAreNotAssignedTogether) {
  // Candidates of one precursor by intensity in the window: 0 (200), 1 (135), 2 (130). Cluster 1
  // holds `shared` members of 0 besides its own and, with `sameMono`, 0's monoisotopic peak
  // cluster; 2 is apart. Cluster 0 has rank 1: 1 is better when its rank is larger.
  struct Case {
    char const* name;
    bool sameMono;
    std::size_t shared;
    double rank1;
    std::vector<std::uint64_t> expected;
  } const cases[] = {
      {"one ion read with two charges: the stronger reading alone", true, 2, 5.0, {0, 2}},
      {"an overlapping better rival takes the place of the stronger", false, 2, 5.0, {1, 2}},
      {"an overlapping rival that is not better is left out", false, 2, 0.5, {0, 2}},
      {"no shared peaks: no rivals", false, 0, 5.0, {0, 1, 2}},
  };
  for (Case const& c : cases) {
    Fixture f;
    auto const strong = f.add(0, {500.0, 500.5}, 100.0f, 1.0);
    std::vector<std::uint64_t> shared;
    for (std::size_t i = 0; i < c.shared; ++i) shared.push_back(strong->members[i].id);
    auto const rival = f.add(1, {500.2}, 45.0f, c.rank1, shared);
    rival->m_monoisotopicComponent = c.sameMono ? strong->members[0].id : rival->members.back().id;
    for (double mz : {500.3, 500.4}) {  // without shared members the same strength from own ones
      if (c.shared == 0) rival->members.emplace_back(f.input->member(mz, 45.0f), false, 45.0f);
    }
    f.add(2, {500.8, 500.9}, 65.0f, 9.0);
    ClusterList result;
    PrecursorMap precursors;
    ClusterPositionMap positions;
    selectAssignedClusters(f.input, {Fixture::precursor(1, 10.0, 499.0, 501.0)}, f.tree, result, precursors, positions,
                           f.params, f.log.logger);
    std::vector<std::uint64_t> ids;
    for (auto const& r : result) ids.push_back(r->m_id);
    EXPECT_EQ(ids, c.expected) << c.name;
    std::vector<std::uint64_t> expectedPositions;
    for (std::uint64_t i = 0; i < c.expected.size(); ++i) expectedPositions.push_back(i);
    EXPECT_EQ(precursors[1], expectedPositions) << c.name;
  }
}

TEST(PrecursorAssignment, AReadingOfTheIonTheAcquisitionNamesIsRecognisedByChargeAndMonoisotopicMz) {
  struct Case {
    char const* name;
    int clusterCharge;
    double clusterMono;
    int precursorCharge;
    double precursorMono;
    bool ppm;
    bool expected;
  } const cases[] = {
      {"same charge, m/z on the tolerance", 2, 500.0078125, 2, 500.0, false, true},
      {"same charge, m/z beside the tolerance", 2, 500.0079, 2, 500.0, false, false},
      {"another charge at the same m/z", 4, 500.0, 2, 500.0, false, false},
      {"negative charges compare by magnitude", -2, 500.0, -2, 500.0, false, true},
      {"the precursor gives no charge", 2, 500.0, 0, 500.0, false, false},
      {"the precursor gives no monoisotopic m/z", 2, 0.0, 2, 0.0, false, false},
      {"ppm tolerance at the precursor's m/z", 2, 512.00390625, 2, 512.0, true, true},
      {"ppm tolerance, beside it", 2, 512.004, 2, 512.0, true, false},
  };
  for (Case const& c : cases) {
    Fixture f;
    auto const cluster = f.add(0, {c.clusterMono}, 100.0f, 1.0);
    cluster->m_charge = c.clusterCharge;
    PrecursorInfo p = Fixture::precursor(1, 10.0, 499.0, 501.0);
    p.charge = c.precursorCharge;
    p.monoisotopicMz = c.precursorMono;
    // Tolerances of 2^-7 Da and of 2^-8 Da at m/z 512, exact in binary, so the bounds hold exactly.
    f.params.massTolerance = c.ppm ? 7.62939453125 : 0.0078125;
    f.params.massToleranceUnit = c.ppm ? MassToleranceUnit::ppm : MassToleranceUnit::Da;
    EXPECT_EQ(readsThePrecursorsIon(*cluster, p, f.params), c.expected) << c.name;
  }
}

TEST(PrecursorAssignment, ARivalOfTheNamedIonsReadingDoesNotPushItUnderTheFraction) {
  // The precursor names charge 2 at m/z 500. Reading 0 (charge 2 at 499.5) takes in a neighbour's
  // peak besides the two peaks of reading 1 (charge 2 at 500, the named ion), so it has more
  // intensity in the window (220 against 120, under the fraction 0.6 of 220); reading 2 (charge 1
  // at 500.8, 140) shares nothing. `rivalReads`: reading 0 reads the named ion too.
  struct Case {
    char const* name;
    int precursorCharge;
    double precursorMono;
    bool rivalReads;
    std::vector<std::uint64_t> expected;
  } const cases[] = {
      {"the named ion's reading wins over its stronger rival", 2, 500.0, false, {2, 1}},
      {"the precursor names no charge: the strongest reading", 0, 500.0, false, {0, 2}},
      {"the precursor names another ion: the strongest reading", 3, 500.0, false, {0, 2}},
      {"both rivals read the named ion: the strongest reading", 2, 500.0, true, {0, 2}},
  };
  for (Case const& c : cases) {
    Fixture f;
    auto const rival = f.addNamedIonAndRival();
    if (c.rivalReads) rival->m_monoMz = 500.0;
    auto const apart = f.add(2, {500.8, 500.9}, 70.0f, 1.0);
    apart->m_charge = 1;
    PrecursorInfo p = Fixture::precursor(1, 10.0, 499.0, 501.0);
    p.charge = c.precursorCharge;
    p.monoisotopicMz = c.precursorMono;
    ClusterList result;
    PrecursorMap precursors;
    ClusterPositionMap positions;
    selectAssignedClusters(f.input, {p}, f.tree, result, precursors, positions, f.params, f.log.logger);
    std::vector<std::uint64_t> ids;
    for (auto const& r : result) ids.push_back(r->m_id);
    EXPECT_EQ(ids, c.expected) << c.name;
  }
}

TEST(PrecursorAssignment, AnIonNamedByAnotherPrecursorIsNotReadAwayByItsRival) {
  // Precursor 2 names charge 2 at m/z 500 (window 499.9 to 500.6); precursor 1 (window 499 to
  // 501, handled first) names an ion no cluster reads. The rival (charge 2 at 499.5, 220 in the
  // window) takes in the two peaks of the named ion's reading (120): without the other
  // precursor's name it would be precursor 1's only cluster. `named`: precursor 2 names its ion.
  for (bool const named : {true, false}) {
    Fixture f;
    auto const rival = f.addNamedIonAndRival();
    PrecursorInfo first = Fixture::precursor(1, 10.0, 499.0, 501.0);
    first.charge = 3;
    first.monoisotopicMz = 700.0;
    PrecursorInfo second = Fixture::precursor(2, 10.0, 499.9, 500.6);
    second.charge = named ? 2 : 0;
    second.monoisotopicMz = 500.0;
    ClusterList result;
    PrecursorMap precursors;
    ClusterPositionMap positions;
    selectAssignedClusters(f.input, {first, second}, f.tree, result, precursors, positions, f.params, f.log.logger);
    std::vector<std::uint64_t> ids;
    for (auto const& r : result) ids.push_back(r->m_id);
    if (named) {
      EXPECT_EQ(ids, (std::vector<std::uint64_t>{1}));
      EXPECT_EQ(precursors, (PrecursorMap{{1, {0}}, {2, {0}}}));
    } else {
      EXPECT_EQ(ids, (std::vector<std::uint64_t>{0, 1}));
      EXPECT_EQ(precursors, (PrecursorMap{{1, {0}}, {2, {1}}}));
    }
  }
}

TEST(PrecursorAssignment, FinalSelectionChainEnforcedAndAssignedClusters) {
  auto const idsOf = [](ClusterList const& list) {
    std::vector<std::uint64_t> ids;
    for (auto const& r : list) ids.push_back(r->m_id);
    return ids;
  };
  // The chain: A overlaps B, B overlaps C, A better than B better than C, in that order: A is
  // appended and B decided as its conflict; C then meets only the decided B and stays.
  {
    Fixture f;
    f.tree = std::make_shared<OrderedTree>();
    auto const a = f.add(0, {500.0, 500.5}, 100.0f, 3.0);
    auto const b = f.add(1, {501.0}, 100.0f, 2.0, {a->members[0].id, a->members[1].id});
    f.add(2, {}, 100.0f, 1.0, {b->members[2].id});
    ClusterList result;
    selectClusters(f.tree, result, f.params, {});
    EXPECT_EQ(idsOf(result), (std::vector<std::uint64_t>{0, 2}));
  }
  // An enforced cluster is never appended, yet as the better one it makes its rival lose; an
  // assigned cluster always wins an overlap; an overlap of exactly maxClusterOverlap is none.
  {
    Fixture f;
    f.tree = std::make_shared<OrderedTree>();
    auto const enforced = f.add(0, {500.0, 500.5}, 100.0f, 9.0);
    enforced->m_enforced = true;
    f.add(1, {501.0}, 100.0f, 1.0, {enforced->members[0].id, enforced->members[1].id});
    auto const assigned = f.add(2, {600.0, 600.5}, 100.0f, 0.0);
    f.add(3, {601.0}, 100.0f, 5.0, {assigned->members[0].id, assigned->members[1].id});
    auto const half = f.add(4, {700.0, 700.5}, 100.0f, 1.0);
    f.add(5, {701.0}, 100.0f, 2.0, {half->members[0].id});
    ClusterList result{assigned};
    selectClusters(f.tree, result, f.params, {{2, 0}});
    EXPECT_EQ(idsOf(result), (std::vector<std::uint64_t>{2, 4, 5}));
  }
}

}  // namespace
}  // namespace qarn::algorithm::cluster_deisotoping
