// The seed loop of the 2020 search: its log lines and progress, cancellation, the empty input,
// enforced seeds, negative polarity and the trace.
#include <cluster-deisotoping/deisotoping2020/deisotoping.hpp>
#include <cluster-deisotoping/deisotoping2020/isotope_cluster.hpp>
#include <cluster-deisotoping/isotp_cluster_tree.hpp>
#include <cluster-deisotoping/parameters/deisotoping_parameters.hpp>

#include "deisotoping2015_test_support.hpp"
#include "input_test_support.hpp"
#include "rasterize_test_support.hpp"

#include <gtest/gtest.h>

#include <string>

namespace qarn::algorithm::cluster_deisotoping::deisotoping2020 {
namespace {

using qarn::logging::Level;

// Keeps only the announcement and progress lines, so the tests can compare whole lists exactly
// whatever else the search logs.
std::vector<std::string> infoLines(test::RecordingLogger const& log) {
  return log.linesFrom({"Progress: ", "experimental deisotoping"});
}

DeisotopingParameters chargeOne() {
  DeisotopingParameters p;
  // The search reads both bounds as charges to try: the polarity test sets 1 and 3 and expects
  // charge 3 in its trace. Here 1 and 1 leave a single charge.
  p.chargeRange = boost::icl::discrete_interval<int>(1, 1);
  p.saturationFraction = 0.0f;
  return p;
}

TEST(Deisotoping2020Search, ThreeSeedsLogTheExperimentalLineOneProgressLineAndTheFinalLine) {
  auto const input = test::oneChargeOneFeature();
  IsotpClusterTree<Cluster3D> tree;
  test::RecordingLogger log(Level::INFO);
  test::ProgressCallback const callback;
  deisotoping(input, tree, chargeOne(), &callback, log.logger);
  // Three seeds give just two progress lines, one at the first seed and the closing one, so the
  // list also fails if a line is logged for the second seed.
  EXPECT_EQ(infoLines(log), (std::vector<std::string>{"experimental deisotoping algorithm \"deisotoping2020\"!",
                                                      "Progress: 0% (1/3)", "Progress: 100% (3/3)"}));
  EXPECT_EQ(callback.progress(), std::vector<double>{0.65});
  // All three peaks belong to one feature, so the two remaining seeds must not add a cluster of
  // their own. The assertion also guards the element access below.
  ASSERT_EQ(tree.size(), 1u);
  auto const& c = dynamic_cast<IsotopeCluster const&>(*tree.getAll()[0].m_cluster);
  EXPECT_EQ(c.m_charge, 1);
  EXPECT_NEAR(c.m_monoMz, 1000.0, 1e-9);
  // The order of the ids is checked too, and it differs from the order in which the input numbers
  // its clusters.
  EXPECT_EQ(c.getIsotopeIds(), (std::vector<std::uint64_t>{1, 0, 2}));

  // Without seeds the line for the first seed is missing, yet the closing line must still read
  // 100% for 0 of 0. The null callback shows that progress reporting is optional.
  auto const empty = std::make_shared<test::FixedInput>();
  test::RecordingLogger emptyLog(Level::INFO);
  deisotoping(empty, tree, chargeOne(), nullptr, emptyLog.logger);
  EXPECT_EQ(infoLines(emptyLog), (std::vector<std::string>{"experimental deisotoping algorithm \"deisotoping2020\"!",
                                                           "Progress: 100% (0/0)"}));
}

TEST(Deisotoping2020Search, CancellationBeforeASeedReturnsWithTheTreeAsItIs) {
  // The callback is polled before each seed. With 0 the search stops before the first one and the
  // tree stays empty; with 1 the first seed still inserts its cluster and the next poll stops the
  // loop, so the count doubles as the expected tree size.
  for (std::size_t pollsBeforeCancel : {0u, 1u}) {
    auto const input = test::oneChargeOneFeature();
    IsotpClusterTree<Cluster3D> tree;
    test::RecordingLogger log(Level::INFO);
    test::CountdownCallback const callback(pollsBeforeCancel);
    deisotoping(input, tree, chargeOne(), &callback, log.logger);
    EXPECT_EQ(tree.size(), pollsBeforeCancel) << pollsBeforeCancel;
    // A cancelled search must not claim completion.
    for (std::string const& line : infoLines(log)) EXPECT_NE(line, "Progress: 100% (3/3)");
  }
}

TEST(Deisotoping2020Search, TwoIsotopesMakeAClusterOnlyForAnEnforcedSeed) {
  for (bool enforced : {false, true}) {
    auto input = std::make_shared<test::FixedInput>();
    input->addPeak(1001.0025, 550.0f);
    input->addPeak(1000.0, 1000.0f);
    // Seeds are taken in this order, by falling intensity: id 1 with 1000 comes before id 0 with
    // 550, although it was added later.
    input->intensityOrder = {1, 0};
    input->maxApexIntensity = 1000.0f;
    input->cluster(1).enforce = enforced;
    IsotpClusterTree<Cluster3D> tree;
    test::RecordingLogger log(Level::WARN);
    deisotoping(input, tree, chargeOne(), nullptr, log.logger);
    ASSERT_EQ(tree.size(), enforced ? 1u : 0u) << enforced;
    if (enforced) {
      // Accepted below minNumClusters only for the enforced seed, and marked so.
      EXPECT_TRUE(tree.getAll()[0].m_cluster->m_enforced);
    }
  }
}

TEST(Deisotoping2020Search, NegativePolarityTriesTheHighestAbsoluteChargeFirstAndKeepsTheSign) {
  auto const input = test::oneChargeOneFeature();
  IsotpClusterTree<Cluster3D> tree;
  test::RecordingLogger log(Level::TRACE);
  DeisotopingParameters p = chargeOne();
  p.polarity = -1;
  // The range holds absolute charges; the sign comes from the polarity.
  p.chargeRange = boost::icl::discrete_interval<int>(1, 3);
  p.debugTraceRequested = true;
  // With charge 0 the trace covers every charge tried, as the three headings looked up below show.
  p.debugTraceCharge = 0;
  p.debugTraceMz = 1000.0;
  deisotoping(input, tree, p, nullptr, log.logger);
  ASSERT_EQ(tree.size(), 1u);
  auto const& c = dynamic_cast<IsotopeCluster const&>(*tree.getAll()[0].m_cluster);
  EXPECT_EQ(c.m_charge, -1);
  EXPECT_EQ(c.m_traceId, std::optional<std::uint64_t>(1));  // seed 1, |z| 1: 0 x 3 + 1
  std::string record;
  // The trace arrives as one log entry with embedded headings, so offsets within that string give
  // the order in which the charges were tried.
  for (std::string const& line : log.lines()) {
    if (line.find("[TRACE]") != std::string::npos && line.find(">>>>>>>>> isotopes for charge") != std::string::npos) {
      record = line;
    }
  }
  auto const minus3 = record.find(">>>>>>>>> isotopes for charge -3:");
  auto const minus2 = record.find(">>>>>>>>> isotopes for charge -2:");
  auto const minus1 = record.find(">>>>>>>>> isotopes for charge -1:");
  // Checked first because a missing heading yields npos, which would make the comparisons below
  // meaningless; the record is printed on failure.
  ASSERT_NE(minus3, std::string::npos) << record;
  EXPECT_LT(minus3, minus2);
  EXPECT_LT(minus2, minus1);
  EXPECT_NE(record.find("   saturation possible: 0"), std::string::npos);
  EXPECT_NE(record.find(">>>>>>>>> isotope candidates:"), std::string::npos);
  EXPECT_NE(record.find("   => ACCEPT (id "), std::string::npos);
  EXPECT_NE(record.find(">>>>>>>>> added traced isotope cluster "), std::string::npos);
}

}  // namespace
}  // namespace qarn::algorithm::cluster_deisotoping::deisotoping2020
