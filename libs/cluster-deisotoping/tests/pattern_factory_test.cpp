// The process-wide cache of pattern sources: one source per parameter set, distinct clones, the
// key's order, failing constructions, the small-molecule source read once, and many threads at once.
#include <cluster-deisotoping/averagine_pattern_source.hpp>
#include <cluster-deisotoping/pattern_factory.hpp>
#include <cluster-deisotoping/small_molecules_pattern_source.hpp>

#include <deisotoping-testdata/isotope_pattern_files.hpp>
#include <qarn/test_support/temp_dir.hpp>

#include <mavo/nodes/processing_event.hpp>

#include "parameter_test_support.hpp"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace qarn::algorithm::cluster_deisotoping {
namespace {

using test::messageOf;

/// A cheap parameter set (two prebuilt buckets) that no other test uses: the cache lives as long
/// as the test program, so each test keys its own sources by `mzRangesStart`, which the averagine
/// source does not read.
PatternParameters cheap(float tag) {
  PatternParameters p;
  p.chargeRange = boost::icl::discrete_interval<int>(1, 2);
  p.mzRangesEnd = 50.0f;
  p.mzRangesStart = tag;
  return p;
}

std::shared_ptr<AveraginePatternSource2> averagine(std::shared_ptr<PatternSource> const& source) {
  auto cast = std::dynamic_pointer_cast<AveraginePatternSource2>(source);
  EXPECT_NE(cast, nullptr);
  return cast;
}

/// The bucket object of index 0: shared by all clones of one cached source, different for sources
/// built apart.
PatternBucket const* firstBucket(std::shared_ptr<PatternSource> const& source) {
  return averagine(source)->buckets().at(0).get();
}

TEST(PatternFactory, EqualParametersBuildOneSourceAndHandOutDistinctClones) {
  auto const a = PatternFactory::get(cheap(1001.0f));
  auto const b = PatternFactory::get(cheap(1001.0f));
  EXPECT_NE(a, b);
  EXPECT_EQ(firstBucket(a), firstBucket(b));
  EXPECT_EQ(averagine(a)->parameters(), cheap(1001.0f));
  // A clone adds buckets to its own map only.
  averagine(a)->getBucket(5000.0, 1);
  EXPECT_EQ(averagine(a)->buckets().size(), 3u);
  EXPECT_EQ(averagine(PatternFactory::get(cheap(1001.0f)))->buckets().size(), 2u);

  PatternParameters changed = cheap(1001.0f);
  changed.elementsUpper = "Cl1";
  auto const c = PatternFactory::get(changed);
  EXPECT_NE(firstBucket(c), firstBucket(a));
  EXPECT_TRUE(c->additionalElementsAvailable());
  EXPECT_EQ(firstBucket(PatternFactory::get(changed)), firstBucket(c));
}

TEST(PatternFactory, EveryClassButSmallMoleculesGetsTheAveragineSource) {
  for (auto substanceClass : {SubstanceClass::Peptides, SubstanceClass::Glycans, SubstanceClass::Oligonucleotides}) {
    PatternParameters p = cheap(1002.0f);
    p.substanceClass = substanceClass;
    auto const source = averagine(PatternFactory::get(p));
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->parameters().substanceClass, substanceClass);
  }
}

TEST(PatternFactory, ChargeRangesWithTheSameChargesShareOneSource) {
  PatternParameters rightOpen = cheap(1003.0f);
  rightOpen.chargeRange = boost::icl::discrete_interval<int>(1, 3);  // 1 and 2
  PatternParameters closed = rightOpen;
  closed.chargeRange = boost::icl::discrete_interval<int>::closed(1, 2);
  EXPECT_EQ(firstBucket(PatternFactory::get(rightOpen)), firstBucket(PatternFactory::get(closed)));
  PatternParameters wider = rightOpen;
  wider.chargeRange = boost::icl::discrete_interval<int>::closed(1, 3);
  EXPECT_NE(firstBucket(PatternFactory::get(wider)), firstBucket(PatternFactory::get(rightOpen)));
}

TEST(PatternFactory, TheKeyOrdersByFieldsWithChargeRangesByTheirCharges) {
  PatternFactory::KeyLess const less;
  auto const equivalent = [&](PatternParameters const& a, PatternParameters const& b) {
    return !less(a, b) && !less(b, a);
  };
  PatternParameters const base;
  PatternParameters emptyA = base;
  emptyA.chargeRange = boost::icl::discrete_interval<int>(3, 3);
  PatternParameters emptyB = base;
  emptyB.chargeRange = boost::icl::discrete_interval<int>(7, 2);
  EXPECT_TRUE(equivalent(emptyA, emptyB));
  EXPECT_TRUE(less(emptyA, base));  // empty ranges first
  PatternParameters fromTwo = base;
  fromTwo.chargeRange = boost::icl::discrete_interval<int>(2, 5);
  EXPECT_TRUE(less(base, fromTwo));  // smallest charge 1 before 2
  PatternParameters toThree = base;
  toThree.chargeRange = boost::icl::discrete_interval<int>(1, 4);
  EXPECT_TRUE(less(toThree, base));  // then the largest charge

  // One differing field decides, in declaration order; the substance class comes first.
  PatternParameters glycans = base;
  glycans.substanceClass = SubstanceClass::Glycans;
  glycans.patternMzStep = 1.0f;
  EXPECT_TRUE(less(base, glycans));
  PatternParameters elements = base;
  elements.elementsUpper = "Br1";
  EXPECT_TRUE(less(base, elements));
  PatternParameters lowerFirst = base;
  lowerFirst.elementsLower = "Z";
  EXPECT_TRUE(less(elements, lowerFirst));
  EXPECT_TRUE(equivalent(base, PatternParameters()));
}

TEST(PatternFactory, AFailingConstructionCachesNothingAndFailsAgainTheSameWay) {
  PatternParameters invalid = cheap(1004.0f);
  invalid.elementsUpper = "O1";
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      PatternFactory::get(invalid);
      FAIL() << attempt;
    } catch (qarn::mavo::ProcessingEvent const& e) {
      EXPECT_EQ(e.getName(), "invalidAdditionalElement") << attempt;
    }
  }
  // The lock was released and other parameters still work.
  EXPECT_NE(PatternFactory::get(cheap(1004.0f)), nullptr);
}

TEST(PatternFactory, SmallMoleculesReadTheirFileOnceAndAFailedReadIsNotKept) {
  qarn::test_support::TempDir dir("qarn-patterns");
  PatternParameters p = cheap(1005.0f);
  p.substanceClass = SubstanceClass::SmallMolecules;
  p.isotopePatternsFile = dir.file("patterns.txt");
  // Missing: the event, and nothing cached.
  try {
    PatternFactory::get(p);
    ADD_FAILURE() << "no event";
  } catch (qarn::mavo::ProcessingEvent const& e) {
    EXPECT_EQ(e.getName(), "IsotopePatternFileNotFound");
  }
  // (Windows start at the tag, 1005.)
  testdata::writeTextFile(p.isotopePatternsFile, testdata::isotopePatternLine(std::vector<double>{1010, 1011},
                                                                               std::vector<double>{1, 0.5}));
  auto const first = PatternFactory::get(p);
  ASSERT_NE(dynamic_cast<SmallMoleculesPatternSource*>(first.get()), nullptr);
  // Later requests clone the source built from the first reading.
  testdata::writeTextFile(p.isotopePatternsFile, "not a pattern\n");
  auto const second = PatternFactory::get(p);
  EXPECT_NE(second, first);
  std::vector<float> const q{1.0f, 0.5f};
  EXPECT_EQ(second->getPattern(1010.0, 0, &q, false).masses, (std::vector<double>{1010, 1011}));
}

TEST(PatternFactory, ManyThreadsAtOnceShareOneSourcePerParameterSet) {
  constexpr int kThreads = 16;
  constexpr int kCalls = 12;
  constexpr int kSets = 4;
  std::vector<std::vector<std::shared_ptr<PatternSource>>> got(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &got] {
      for (int i = 0; i < kCalls; ++i) {
        auto source = PatternFactory::get(cheap(2000.0f + static_cast<float>((t + i) % kSets)));
        // Each thread uses its clone at once, as a search would.
        source->getPattern(700.0 + t, 1 + i % 3, nullptr, false);
        got[static_cast<std::size_t>(t)].push_back(std::move(source));
      }
    });
  }
  for (auto& thread : threads) thread.join();

  std::set<PatternSource const*> clones;
  std::vector<std::set<PatternBucket const*>> bucketsPerSet(kSets);
  for (int t = 0; t < kThreads; ++t) {
    for (auto const& source : got[static_cast<std::size_t>(t)]) {
      clones.insert(source.get());
      int const set = static_cast<int>(averagine(source)->parameters().mzRangesStart - 2000.0f);
      bucketsPerSet[static_cast<std::size_t>(set)].insert(firstBucket(source));
    }
  }
  EXPECT_EQ(clones.size(), static_cast<std::size_t>(kThreads * kCalls));
  std::set<PatternBucket const*> sources;
  for (auto const& buckets : bucketsPerSet) {
    EXPECT_EQ(buckets.size(), 1u);  // built once per set
    sources.insert(buckets.begin(), buckets.end());
  }
  EXPECT_EQ(sources.size(), static_cast<std::size_t>(kSets));
}

}  // namespace
}  // namespace qarn::algorithm::cluster_deisotoping
