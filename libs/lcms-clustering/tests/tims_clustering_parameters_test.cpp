// The ion-mobility clustering body's parameters: what it declares (order, defaults, the one
// required key and the one constraint), how it reads and checks them (the DEBUG line, the unit
// errors, the keys it does not read), the clustering heuristics it applies to the clusterer, and
// the errors of a run before parameters or with the 3D clustering asked for.
#include "log_recorder.hpp"
#include "tims_clustering_test_support.hpp"

#include <clustering-testdata/frame_table_builder.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <boost/any.hpp>

#include <stdexcept>
#include <string>
#include <vector>

namespace qarn::algorithm::timsclustering {
namespace {

using clustering_test::Body;
using clustering_test::definition;
using clustering_test::OverridingSet;
using clustering_test::ScopedLog;
using logging::Level;
using qarn::testdata::FrameTable;

/// Records every declaration in order.
class RecordingSet : public mavo::IParameterSet {
public:
  // One addParameter call as it was made. The value stays a boost::any, so the test can tell an
  // int default from a double one.
  struct Declaration {
    std::string key;
    std::string description;
    boost::any value;
    bool required;
    // Says only that a constraint was passed, not which one. What the constraints admit is tested
    // by setting values.
    bool constrained;
  };
  // Appends without looking for duplicates, so a key declared twice would show up as an extra
  // entry and shift the positions that the test indexes directly.
  void addParameter(std::string const& key, std::string const& description, boost::any value, bool required,
                    std::shared_ptr<mavo::IConstraint const> constraint) override {
    declarations.push_back({key, description, std::move(value), required, constraint != nullptr});
  }
  // Declaring must not read values back. Both overloads throw, so a definition that tried to would
  // fail the test at once.
  boost::any const& getParameterValueAny(std::string const&) const override { throw std::logic_error("unused"); }
  boost::any const& getParameterValueAny(std::string const&) override { throw std::logic_error("unused"); }
  std::string toString() const override { return {}; }
  std::vector<Declaration> declarations;
};

// Puts the stored type in front of the value. The pointer form of any_cast gives null unless the
// type matches exactly, so a default changed from 20 to 20.0 turns "int:20" into "double:20" and
// is noticed. A type not listed here, such as a char pointer, becomes "?".
std::string valueText(boost::any const& v) {
  if (auto const* b = boost::any_cast<bool>(&v)) return *b ? "bool:true" : "bool:false";
  if (auto const* i = boost::any_cast<int>(&v)) return "int:" + std::to_string(*i);
  if (auto const* s = boost::any_cast<std::string>(&v)) return "string:" + *s;
  if (auto const* d = boost::any_cast<double>(&v)) {
    // A stream prints a double with six significant digits and no trailing zeros, so 1000000.0
    // becomes "1e+06" and 1.0 becomes "1". std::to_string would give "1.000000". Defaults that
    // differ only beyond the sixth digit look equal here.
    std::ostringstream os;
    os << "double:" << *d;
    return os.str();
  }
  return "?";
}

TEST(TimsClusteringParameters, TuningKeysThenNodeKeysInOrderWithTheirDefaults) {
  RecordingSet set;
  Body::getParameterDefinition(set);
  std::vector<std::string> declared;
  // Key, type and default go into one string, so a single vector comparison covers all three along
  // with the order and the number of keys.
  for (auto const& d : set.declarations) declared.push_back(d.key + "=" + valueText(d.value));
  std::vector<std::string> const expected = {
      "C3Dparallel=bool:true", "C3DnumGenerations=int:5", "C3DiterationsMultiplier=double:1",
      "C3DsamplingFactor=int:12", "C3DminQuality=double:1.1", "C3DminSumg=double:10", "C3DsumgyPow=double:1.5",
      "C3DinitRtSd=double:4", "C3DinitMobSd=double:0.014", "C3DinitMzSd=double:0.01", "C3DminRtSd=double:2",
      "C3DminMobSd=double:0.01", "C3DminMzSd=double:0.007", "C3DmaxMzSd=double:1e+06",
      "C3DconvergeDelta=double:0.03", "C3DinitConflictScaleSd=double:2", "C3DconflictScaleSd=double:1",
      "C3DscaleSd=double:2.5", "C3DscaleSdWide=double:3", "C3DqualityScale1=double:2",
      "C3DqualityScale2=double:10", "C3DqualityScaleMax=double:3", "C3DuseRtForQuality=bool:true",
      "C3DaggregateScale1=double:1.7", "C3DaggregateScale2=double:20", "C3DmaxDeltaFactor=double:3.5",
      "C3DparamFile=string:",
      "clustering3d=bool:false", "mzToleranceUnit=string:Da", "minClusterSize=int:20", "minClusterLength=int:1",
      "minMaxSplitFactor=double:1.3", "minMaxSplitDelta=double:0", "minMaxSplitDeltaFactor=double:2",
      "minClusterSizeSplitting=int:20", "calculateSplitDelta=bool:false", "doMzCleanup=bool:true",
      "doSplitting=bool:false", "dbscanSegmentation=bool:false", "checkSplitting=bool:true",
      "mzTolerance=double:0.03", "mzDistance=double:0.006", "mobilityDistance=double:2",
      "rtDistanceInFrames=double:2", "dbscanEps=double:0", "dbscanMinSize=int:3", "mzDbscanEps=double:0.006",
      "mobDbscanEps=double:3", "rtDbscanEps=double:2", "useIntensities=bool:false", "clusteringHeuristic=int:8",
      "writeClusters=bool:false", "mzSplitSeparation=double:4", "mzSplitMinDistance=double:0.003",
      "mzSplitMinShare=double:0.05", "mzSplitProfileSeparation=double:2.8", "mzSplitProfileShift=double:1",
      "mzSplitFarSeparation=double:6", "mzSplitFarMinShare=double:0.01",
      "halvesProfileMatch=double:0.5", "halvesMzWidthReach=double:4", "mzWidthReach=double:3.5", "mzReachLimit=double:100",
      "mzFlankRatio=double:1.25", "mzFlankShare=double:0.1", "elutionSplitSeparation=double:6", "elutionSplitMinDistance=double:0.0008",
      "elutionSplitValleyRatio=double:0.9", "elutionSplitMinShare=double:0.05",
      "mzWidthSplitFactor=double:0", "mzWidthSplitMinSeparation=double:1.5",
      "mzWidthSplitMinShare=double:0.15", "mzWidthSplitMisfitRatio=double:0.7", "mzWidthSplitProfileShift=double:1.5",
      "mzWidthSplitMinPeaks=int:50", "mzWidthSplitMinClusters=int:30"};
  EXPECT_EQ(declared, expected);
  for (auto const& d : set.declarations) {
    // minClusterSize is required even though it declares a default of 20. The comparison works
    // both ways: no other key may be required.
    EXPECT_EQ(d.required, d.key == "minClusterSize") << d.key;
    // The unit has its words; every number has its range.
    std::string const text = valueText(d.value);
    // rfind with position 0 can match only at the start, so this is a prefix test. Texts that
    // begin with "bool:" or "string:" are not numeric.
    bool const numeric = text.rfind("int:", 0) == 0 || text.rfind("double:", 0) == 0;
    // An equality, not an implication: a bool or a free string such as C3DparamFile must have no
    // constraint, and a new numeric key without a range fails here.
    EXPECT_EQ(d.constrained, d.key == "mzToleranceUnit" || numeric) << d.key;
    // The help says what each tuning key does.
    if (d.key.rfind("C3D", 0) == 0) {
      EXPECT_NE(d.description, "") << d.key;
    }
  }
  // Positions count from 0: the 27 C3D keys take 0 to 26, clustering3d is 27 and mzToleranceUnit
  // is 28. A key inserted before them moves this index and the next one.
  EXPECT_EQ(set.declarations[28].description, "unit for mzTolerance");
  // Position 50 is clusteringHeuristic. Its help has to mention 12, the highest number with a
  // heuristic of its own.
  EXPECT_THAT(set.declarations[50].description, ::testing::HasSubstr("12"));

  // The constraint admits "Da" and "ppm" only.
  auto params = definition();
  EXPECT_NO_THROW(params->setParameterValue("mzToleranceUnit", std::string("ppm")));
  EXPECT_ANY_THROW(params->setParameterValue("mzToleranceUnit", std::string("points")));

  // A tolerance near 0 would put every peak into one bin of the open-cluster table.
  for (double bad : {0.0, -0.03, 1e-300, 1e-5, 1000.0}) {
    // 1e-300 and 1e-5 are positive and still refused, so a check for "greater than 0" would not be
    // enough. The lower limit lies above 1e-5 and no higher than 1e-4, the upper one from 100 to
    // below 1000.
    EXPECT_THROW(params->setParameterValue("mzTolerance", bad), mavo::ParameterException) << bad;
  }
  for (double good : {1e-4, 0.01, 20.0, 100.0}) EXPECT_NO_THROW(params->setParameterValue("mzTolerance", good)) << good;
}

TEST(TimsClusteringParameters, TheDebugLineListsWhatWasRead) {
  Body body;
  // The recorder has to be in place before setParameters, which writes the line under test.
  ScopedLog log(body.logger(), Level::DEBUG);
  auto params = definition();
  body.setParameters(*params);
  // ElementsAre with one string asks for exactly one matching line with exactly this text, so a
  // change of wording, order or spacing in the log fails the test.
  EXPECT_THAT(log.messagesWith("setParameters:"),
              ::testing::ElementsAre(
                  "DEBUG TimsClustering::setParameters: {clustering3d=0, minClusterSize=20, minClusterLength=1, "
                  "mzTolerance=0.03, mzToleranceUnit=Da,mzDistance=0.006, mobilityDistance=2, rtDistanceInFrames=2, "
                  "clusteringHeuristic=8, doSplitting=false, dbscanSegmentation=false, writeClusters=false}"));

  // Without this the line of the first call would still be recorded, and the second check would
  // find two lines where it expects one.
  log.clear();
  params->setParameterValue("doSplitting", true);
  params->setParameterValue("dbscanSegmentation", true);
  params->setParameterValue("calculateSplitDelta", true);
  params->setParameterValue("minMaxSplitFactor", 1.5);
  params->setParameterValue("dbscanEps", 0.25);
  params->setParameterValue("useIntensities", true);
  // Below the minClusterSize of 20, so the cap leaves it alone and the line shows 12.
  params->setParameterValue("minClusterSizeSplitting", 12);
  params->setParameterValue("mzToleranceUnit", std::string("ppm"));
  params->setParameterValue("mzTolerance", 15.0);
  params->setParameterValue("writeClusters", true);
  body.setParameters(*params);
  EXPECT_THAT(log.messagesWith("setParameters:"),
              ::testing::ElementsAre(
                  "DEBUG TimsClustering::setParameters: {clustering3d=0, minClusterSize=20, minClusterLength=1, "
                  "mzTolerance=15, mzToleranceUnit=ppm,mzDistance=0.006, mobilityDistance=2, rtDistanceInFrames=2, "
                  "clusteringHeuristic=8, doSplitting=truesplitting parameters {minMaxSplitFactor=1.5,"
                  "minMaxSplitDelta=0,minMaxSplitDeltaFactor=2,calculateSplitDelta=1}, dbscanSegmentation=truedbScan "
                  "parameters {dbscanEps=0.25, dbscanMinSize=3, mzDbscanEps=0.006, mobDbscanEps=3, rtDbscanEps=2, "
                  "useIntensities=true}, minClusterSizeSplitting=12, writeClusters=true}"));
  // The tolerance is kept as given, 15, with a flag for the unit. It can't be turned into an m/z
  // width here because that depends on the peak: 15 ppm is 0.0075 at m/z 500 and 0.015 at m/z
  // 1000.
  EXPECT_TRUE(body.clusteringParameters().mzToleranceInPpm);
  EXPECT_EQ(body.clusteringParameters().mzTolerance, 15.0);
}

TEST(TimsClusteringParameters, KeysOfSwitchedOffStepsAreNotReadAndTheSplittingSizeIsCapped) {
  auto params = definition(20);
  // A value of the wrong type fails when it is read; these are not.
  OverridingSet unread(*params);
  unread.with("minMaxSplitFactor", std::string("x"))
      .with("calculateSplitDelta", std::string("x"))
      .with("dbscanEps", std::string("x"))
      .with("useIntensities", std::string("x"))
      .with("minClusterSizeSplitting", std::string("x"))
      .with("doMzCleanup", std::string("x"))
      .with("checkSplitting", std::string("x"));
  Body body;
  ScopedLog log(body.logger(), Level::DEBUG);
  // Both steps are off by default, so none of the overridden keys may be touched. Reading even one
  // of them would throw.
  EXPECT_NO_THROW(body.setParameters(unread));
  // An unread field holds 0, not the declared default (1.3 here, 20 for the size below). Code that
  // uses these fields has to look at the switch of its step first.
  EXPECT_EQ(body.parameters()->minMaxSplitFactor, 0.0);
  EXPECT_EQ(body.parameters()->minClusterSizeSplitting, 0);
  EXPECT_TRUE(log.messagesWith("minClusterSizeSplitting=").empty());

  struct Case {
    bool splitting;
    bool segmentation;
    int sizeSplitting;
    int expected;
  };
  // Either switch alone is enough for the size to be read. It is then limited to minClusterSize,
  // here 20: 30 becomes 20, while 7 stays 7.
  for (Case const c : {Case{true, false, 30, 20}, Case{false, true, 30, 20}, Case{true, true, 7, 7}}) {
    params->setParameterValue("doSplitting", c.splitting);
    params->setParameterValue("dbscanSegmentation", c.segmentation);
    params->setParameterValue("minClusterSizeSplitting", c.sizeSplitting);
    // The first two cases expect the same text, so without clearing, the second would count two
    // lines instead of one.
    log.clear();
    body.setParameters(*params);
    EXPECT_EQ(body.parameters()->minClusterSizeSplitting, c.expected);
    // The search text runs on into the next key, so an expected 20 can't match a longer number
    // such as 200.
    EXPECT_EQ(log.messagesWith("minClusterSizeSplitting=" + std::to_string(c.expected) + ", writeClusters").size(), 1u);
  }
}

TEST(TimsClusteringParameters, UnitErrors) {
  auto params = definition();
  Body body;
  ScopedLog log(body.logger(), Level::DEBUG);
  OverridingSet points(*params);
  // The override gets past the constraint, which refuses "points" when it is set on the parameter
  // set itself. Only so does the value reach the body's own check.
  points.with("mzToleranceUnit", std::string("points"));
  try {
    body.setParameters(points);
    ADD_FAILURE() << "points accepted";
  } catch (std::invalid_argument const& e) {
    EXPECT_STREQ(e.what(), "Unexpected mass-tolerance unit.");
  }
  EXPECT_THAT(log.messages(), ::testing::Contains("ERROR Unexpected mass-tolerance unit."));

  // Unit names are matched exactly: other case, a trailing blank and the empty text are all
  // unknown. They end in a runtime_error that names the text, unlike "points" above.
  for (std::string const unit : {"mDa", "", "da", "ppm "}) {
    OverridingSet other(*params);
    other.with("mzToleranceUnit", unit);
    try {
      body.setParameters(other);
      ADD_FAILURE() << unit << " accepted";
    } catch (std::invalid_argument const&) {
      // invalid_argument derives from logic_error, so the runtime_error handler below would not
      // catch it. This handler reports the wrong kind together with the unit.
      ADD_FAILURE() << unit << ": invalid_argument";
    } catch (std::runtime_error const& e) {
      EXPECT_EQ(std::string(e.what()), "ToleranceUnit::fromString: There is no tolerance unit " + unit);
    }
  }
  // A failed call leaves the parameters read so far, and the body can be configured again.
  ASSERT_TRUE(body.parameters().has_value());
  // The tolerance has its value while minClusterSize is still 0, so the unit is checked between
  // the two reads. That parameters() holds a value does not show that the last setParameters call
  // succeeded.
  EXPECT_EQ(body.parameters()->mzTolerance, 0.03);
  EXPECT_EQ(body.parameters()->minClusterSize, 0);
  body.setParameters(*params);
  EXPECT_EQ(body.parameters()->minClusterSize, 20);
}

// One heuristic number and the values the clusterer must hold after it. A field the heuristic does
// not name is expected at the clusterer's own default.
struct HeuristicCase {
  int heuristic;
  ClusterSelectionType selection;
  // 4 for heuristics 4 to 12, otherwise 0. The test derives from it whether the width reach and
  // flank values are expected.
  int windowMode;
  int mobilityCheckMode;
  // Heuristic 1 takes mobilityDistance, 1.5 here. The other rows keep 0.01.
  double mobilityTolerance;
  // Comes from one of three places: 0.001 is the clusterer's default, 0.007 the mzDistance key,
  // and 0.04 the mzTolerance key, which heuristic 8 alone uses.
  double mzDistance;
  double mzSigma;
  double mobilitySigma;
};

TEST(TimsClusteringParameters, HeuristicsConfigureTheClusterer) {
  // mzTolerance 0.04, mzDistance 0.007 and mobilityDistance 1.5 tell the sources apart.
  HeuristicCase const cases[] = {
      {0, MaxSumIntensity, 0, 3, 0.01, 0.001, 0.005, 0.005},
      {-1, MaxSumIntensity, 0, 3, 0.01, 0.001, 0.005, 0.005},
      {13, MaxSumIntensity, 0, 3, 0.01, 0.001, 0.005, 0.005},
      {1, MaxSumIntensity, 0, 0, 1.5, 0.001, 0.005, 0.005},
      {2, MaxMzDensity, 0, 3, 0.01, 0.001, 0.005, 5.0},
      {3, IntensityPrediction, 0, 3, 0.01, 0.001, 0.005, 5.0},
      {4, MaxSumIntensity, 4, 3, 0.01, 0.007, 0.005, 0.005},
      {5, MaxMzDensity, 4, 3, 0.01, 0.007, 0.005, 5.0},
      {6, MaxMzMobilityDensity, 4, 3, 0.01, 0.007, 0.005, 5.0},
      {7, IntensityPrediction, 4, 3, 0.01, 0.007, 0.005, 5.0},
      {8, MaxSumIntensity, 4, 3, 0.01, 0.04, 0.005, 0.005},
      {9, MaxMeanIntensity, 4, 3, 0.01, 0.007, 0.005, 0.005},
      {10, NearestNormalizedCentroid, 4, 3, 0.01, 0.007, 0.005, 0.005},
      {11, NearestNormalizedCentroidDensity, 4, 3, 0.01, 0.007, 0.005, 0.005},
      {12, NearestNormalizedCentroidHeight, 4, 3, 0.01, 0.007, 0.005, 0.005},
  };
  for (HeuristicCase const& c : cases) {
    auto params = definition(25);
    params->setParameterValue("clusteringHeuristic", c.heuristic);
    params->setParameterValue("mzTolerance", 0.04);
    params->setParameterValue("mzDistance", 0.007);
    params->setParameterValue("mobilityDistance", 1.5);
    params->setParameterValue("rtDistanceInFrames", 3.0);
    params->setParameterValue("minClusterLength", 4);
    // A new body for each case, because a body keeps settings from an earlier heuristic that the
    // next one does not name. With a shared body the rows would depend on their order.
    Body body;
    ScopedLog log(body.logger(), Level::DEBUG);
    body.setParameters(*params);
    std::string const what = "heuristic " + std::to_string(c.heuristic);
    // What the clusterer and its open-cluster table received.
    ClusteringParameters const& p = body.clusterer().parameters();
    EXPECT_EQ(p.selectionType, c.selection) << what;
    EXPECT_EQ(p.windowMode, c.windowMode) << what;
    EXPECT_EQ(p.mobilityCheckMode, c.mobilityCheckMode) << what;
    EXPECT_EQ(p.mobilityTolerance, c.mobilityTolerance) << what;
    EXPECT_EQ(p.mzDistance, c.mzDistance) << what;
    EXPECT_EQ(p.mzSigma, c.mzSigma) << what;
    EXPECT_EQ(p.mobilitySigma, c.mobilitySigma) << what;
    EXPECT_EQ(p.selectionLimit, 100.0) << what;
    EXPECT_EQ(p.mzTolerance, 0.04) << what;
    EXPECT_EQ(p.mobilityDistance, 1.5) << what;
    EXPECT_EQ(p.rtDistanceInFrames, 3.0) << what;
    EXPECT_EQ(p.minClusterSize, 25u) << what;
    EXPECT_EQ(p.minClusterLength, 4u) << what;
    EXPECT_TRUE(p.sortByIntensity) << what;
    EXPECT_FALSE(p.mzToleranceInPpm) << what;
    // The width reach and the drop of cut-off flanks go with the limits windows only.
    bool const limits = c.windowMode == 4;
    EXPECT_EQ(p.mzWidthReach, limits ? kDefaultMzWidthReach : 0.0) << what;
    EXPECT_EQ(p.mzReachLimitPpm, limits ? kDefaultMzReachLimit : 0.0) << what;
    EXPECT_EQ(p.flankRatio, limits ? kDefaultMzFlankRatio : 0.0) << what;
    // Unlike the three values above, the share does not drop to 0 with the other windows but stays
    // at 0.1.
    EXPECT_EQ(p.flankShare, limits ? kDefaultMzFlankShare : 0.1) << what;
    // The table holds parameters of its own, so they are checked besides the clusterer's. The cast
    // to a reference throws std::bad_cast if the manager is of another type.
    auto const& table = dynamic_cast<TimsUniqueTable<TimsCluster>&>(body.clusterer().openClusterManager());
    EXPECT_EQ(table.parameters().selectionType, c.selection) << what;
    EXPECT_EQ(table.parameters().mzDistance, c.mzDistance) << what;
    // 0, -1 and 13 lie outside 1 to 12. They are not errors: they fall back to the default
    // heuristic, and the log reports that at INFO instead of DEBUG.
    bool const known = c.heuristic >= 1 && c.heuristic <= 12;
    std::string const line =
        known ? "DEBUG TimsClustering<Map>::setClusteringParameters(): set heuristic " + std::to_string(c.heuristic)
              : "INFO TimsClustering<Map>::setClusteringParameters(): set default clustering heuristic";
    EXPECT_THAT(log.messagesWith("setClusteringParameters"), ::testing::ElementsAre(line)) << what;
  }
}

TEST(TimsClusteringParameters, ABodyConfiguredTwiceKeepsWhatTheSecondHeuristicDoesNotName) {
  auto params = definition();
  params->setParameterValue("clusteringHeuristic", 6);
  Body body;
  body.setParameters(*params);
  params->setParameterValue("clusteringHeuristic", 1);
  // Heuristic 1 does not use this key, so the new value must not reach the clusterer, which keeps
  // the 0.006 that heuristic 6 took from the default.
  params->setParameterValue("mzDistance", 0.002);
  body.setParameters(*params);
  ClusteringParameters const& p = body.clusterer().parameters();
  EXPECT_EQ(p.selectionType, MaxMzMobilityDensity);  // from 6
  EXPECT_EQ(p.windowMode, 4);                        // from 6
  EXPECT_EQ(p.mzDistance, 0.006);                    // from 6, not the new value
  EXPECT_EQ(p.mobilitySigma, 5.0);                   // from 6
  EXPECT_EQ(p.mobilityCheckMode, 0);                 // from 1
  EXPECT_EQ(p.mobilityTolerance, 2.0);               // from 1

  // A fresh body with heuristic 1 alone keeps the defaults of the others.
  Body fresh;
  // The same parameters as in the second call above give another selection and window here, so the
  // outcome of heuristic 1 depends on what the body was configured with before.
  fresh.setParameters(*params);
  EXPECT_EQ(fresh.clusterer().parameters().selectionType, MaxSumIntensity);
  EXPECT_EQ(fresh.clusterer().parameters().windowMode, 0);
}

TEST(TimsClusteringRun, BeforeParametersARunFails) {
  // A valid input with one peak, so that the missing parameters are the only reason to fail.
  FrameTable const input = qarn::testdata::FrameTableBuilder().frame().scan(1.0f).peak(500.0, 10.0f).build();
  TimsClusteringResultType out;
  Body body;
  ScopedLog log(body.logger(), Level::INFO);
  try {
    body.processMain(input, nullptr, out);
    ADD_FAILURE() << "ran without parameters";
  } catch (std::runtime_error const& e) {
    EXPECT_STREQ(e.what(), "Parameters not set.");
  }
  // The error is the only message, so the check comes before the line that announces the start of
  // a run.
  EXPECT_THAT(log.messages(), ::testing::ElementsAre("ERROR Parameters not set."));
}

// The 3D tuning values are checked only when the 3D path runs: a value it could not use (a zero
// deviation, a sampling modulus below 1) refuses that run by name and never a streaming run.
TEST(TimsClusteringRun, BadTuningValuesRefuseOnlyThe3dPath) {
  FrameTable const input = qarn::testdata::FrameTableBuilder().frame().scan(1.0f).peak(500.0, 10.0f).build();
  struct Case {
    char const* key;
    // boost::any because the type counts: the deviations are doubles (0.0), the sampling factor is
    // an int (0).
    boost::any value;
    char const* named;
  };
  for (Case const& c : {Case{"C3DinitRtSd", 0.0, "initRtSd"}, Case{"C3DminMobSd", 0.0, "minMobSd"},
                        Case{"C3DscaleSdWide", 0.0, "scaleSdWide"}, Case{"C3DsamplingFactor", 0, "samplingFactor"}}) {
    SCOPED_TRACE(c.key);
    // A minimum size of 1, so that the single peak of the input is enough for a cluster.
    auto params = definition(1);
    OverridingSet set(*params);
    set.with(c.key, c.value);
    Body streaming;
    streaming.setParameters(set);
    TimsClusteringResultType out;
    EXPECT_NO_THROW(streaming.processMain(input, nullptr, out));

    // Adds to the same set, so the bad value from above is still in it and only the choice of path
    // changes.
    set.with("clustering3d", true);
    Body body;
    // Stands outside the try block on purpose: setParameters has to accept the bad value, and an
    // exception here would fail the test. The refusal belongs to processMain.
    body.setParameters(set);
    try {
      body.processMain(input, nullptr, out);
      ADD_FAILURE() << "ran the 3D clustering with " << c.key;
    } catch (std::invalid_argument const& e) {
      EXPECT_THAT(e.what(), ::testing::HasSubstr(c.named));
    }
  }
}

TEST(TimsClusteringRun, With3dClusteringTheStreamingClustererStaysIdle) {
  FrameTable const input = qarn::testdata::FrameTableBuilder().frame().scan(1.0f).peak(500.0, 10.0f).build();
  auto params = definition(1);
  params->setParameterValue("clustering3d", true);
  Body body;
  body.setParameters(*params);
  // Attached after setParameters, so only messages of the run itself are recorded.
  ScopedLog log(body.logger(), Level::INFO);
  TimsClusteringResultType out;
  body.processMain(input, nullptr, out);
  EXPECT_THAT(log.messages(), ::testing::Contains("INFO Start Tims Clustering [3D] (6.9.2019 or newer): 1 frames."));
  EXPECT_THAT(log.messages(), ::testing::Contains("INFO Input: 1 raw data peaks"));
  // The streaming clusterer has counted no peaks although the log reports 1 raw peak, so with 3D
  // clustering that number does not come from this counter.
  EXPECT_EQ(body.clusterer().totalNumPeaks(), 0u);
}

}  // namespace
}  // namespace qarn::algorithm::timsclustering
