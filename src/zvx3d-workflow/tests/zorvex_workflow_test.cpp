// The 3D feature-finder workflow: its graph as built (children in order, generated names,
// policies, accessors, time tag) and runs of it on generated older-format acquisitions inside a
// small top-level workflow (one compound per MS/MS spectrum, none without, the limit of spectra in
// flight, an unsuitable acquisition aborting the run).

#include <zvx3d/msms_data_source.hpp>
#include <zvx3d/zorvex_ms_nodes.hpp>
#include <zvx3d/zorvex_ms_workflow.hpp>
#include <zvx3d/zorvex_workflow.hpp>

#include <zorvex/zorvex_compound.hpp>

#include <qdxsynth/generator.hpp>
#include <qdxsynth/options.hpp>

#include <mavo/nodes/add_new_child.hpp>
#include <mavo/nodes/chunk_producer_algorithm_node.hpp>
#include <mavo/nodes/event_policy.hpp>
#include <mavo/nodes/ports.hpp>
#include <mavo/nodes/top_level_workflow.hpp>
#include <mavo/nodes/worker_thread_initializer.hpp>
#include <parameters/parameter_set.hpp>
#include <qarn/test_support/flow_test_nodes.hpp>
#include <qarn/test_support/log_capture.hpp>
#include <qarn/test_support/temp_dir.hpp>
#include <sqlite/cppsqlite3.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <omp.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace qarn::mavo;
using qarn::io::mavo::MsInputInfo;
using qarn::zvx::MSMSDataSource;
using qarn::zvx::ZorvexCompound;
using qarn::zvx::ZorvexWorkflow;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;
using Description = boost::mpl::vector<MsInputInfo>;
using Compounds = boost::mpl::vector<ZorvexCompound>;

// Takes the names in the order getChildNodes() hands the children out, so comparing the result by
// index also checks that order.
std::vector<std::string> childNames(Workflow const& workflow) {
  std::vector<std::string> names;
  for (Node* child : workflow.getChildNodes()) names.push_back(child->getNodeName());
  return names;
}

TEST(ZorvexWorkflow, ChildrenInTheirOrderWithTheSourcePoliciesAndTheAccessors) {
  TopLevelWorkflow top("Top");
  auto& zvx = addNewChild<ZorvexWorkflow>(top, "ZvxWorkflow");
  std::vector<std::string> const names = childNames(zvx);
  // An entry left empty marks a child whose name is generated. For it the loop below checks just
  // the leading "<", since the rest of the name is not fixed here; the other entries must match
  // exactly. Inserting or moving a child in the workflow means changing this table at the same
  // position.
  std::vector<std::string> const named = {"EntryTimeRecorder", "Ms", "ExtractCalibrationStateSelector", "MsmsSource",
                                          "MsmsNumberer", "RepeatInputData", "", "RepeatedMsmsNumberer", "", "MakePeaklistInfo",
                                          "MSMSDeisotoping", "", "MSMSDeisotopingAlgo", "RepeatClusters", "", "", "",
                                          "FeatureMsmsAssignment", "ExitTimeRecorder"};
  // Fatal on purpose: the loop indexes names with the positions of named, so a shorter list would
  // be read past its end.
  ASSERT_EQ(names.size(), named.size()) << testing::PrintToString(names);
  for (std::size_t i = 0; i < named.size(); ++i) {
    if (named[i].empty()) {
      EXPECT_THAT(names[i], StartsWith("<")) << "generated name of child " << i + 1;
    } else {
      EXPECT_EQ(names[i], named[i]);
    }
  }
  // A set drops duplicates, so equal sizes mean that no two children share a name, the fixed names
  // included.
  std::set<std::string> const generated(names.begin(), names.end());
  EXPECT_EQ(generated.size(), names.size()) << "every generated name is its own";

  for (std::string const event : {"FileDoesntExist", "FileCannotOpen", "FileCannotWriteCache", "DataCorrupt", "LineSpectraMissing",
                                  "UnsuitableData", "MsmsReaderError"}) {
    EXPECT_EQ(zvx.getEventPolicy("MsmsSource." + event), EventPolicy::AbortWorkflow) << event;
  }
  // Both sides are brought to the same base type before their addresses are compared, because
  // different base subobjects of one object can lie at different addresses.
  EXPECT_EQ(&dynamic_cast<Node&>(zvx.getMsWorkflow()), &zvx.getChildByName("Ms"));
  // Two casts: the first proves the child's concrete type, the second reaches its limiter
  // interface. A reference dynamic_cast throws std::bad_cast on a mismatch, so a child of another
  // type ends the test here.
  EXPECT_EQ(&zvx.getMsmsLimiterNode(),
            &dynamic_cast<ILimiterNode&>(dynamic_cast<ChunkProducerAlgorithmNode<MSMSDataSource>&>(zvx.getChildByName("MsmsSource"))));

  // The tag holds the object's address, taken from the ZorvexWorkflow itself and not from one of
  // its bases. That is what tells apart two workflows of the same name, as the second one below
  // shows; both are alive at that point, so their addresses differ.
  std::ostringstream tag;
  tag << "ZorvexWorkflow #" << static_cast<void const*>(&zvx);
  EXPECT_EQ(zvx.getTimeTagName(), tag.str());
  TopLevelWorkflow other("Other");
  EXPECT_NE(addNewChild<ZorvexWorkflow>(other, "ZvxWorkflow").getTimeTagName(), zvx.getTimeTagName());
}

TEST(ZorvexWorkflow, OwnParametersSetTheSpectrumCountOfTheProgress) {
  TopLevelWorkflow top("Top");
  auto& zvx = addNewChild<ZorvexWorkflow>(top, "ZvxWorkflow");
  ParameterSet parameters = top.getParameterDefinition();
  parameters.setParameterValue("ZvxWorkflow.numberMsmsSpectra", 123);
  // The workflow gets just its own sub-set, in which the key no longer has the "ZvxWorkflow."
  // prefix. The pointer is dereferenced unchecked, so the name must match the one given to
  // addNewChild.
  zvx.setOwnParameters(*parameters.findParameterSet("ZvxWorkflow"));
  EXPECT_EQ(zvx.getNumberMsmsSpectra(), 123u);
}

/// A generated acquisition and its description as the input source gives it.
struct Acquisition {
  qarn::test_support::TempDir dir{"zvx3d"};
  qdxsynth::GenerationResult generated;
  MsInputInfo info;

  // The options are taken by value, so forcing one thread leaves the caller's copy as it was.
  explicit Acquisition(qdxsynth::Options options) {
    options.threads = 1;
    generated = qdxsynth::generate(options, std::filesystem::path(dir.path().string()) / "run.d");
    info.fileName = (generated.dDirectory / qdxsynth::kMainFileName).string();
    info.analysisName = "run.d";
    info.dataFormat = qarn::io::DataFormat::qdx;
    info.polarity = "positive";
    info.instrumentFamily = options.instrumentFamily;
    // The counts come from the spectra actually generated, not from the options. Type 0 counts as
    // MS and everything else as MS/MS; WorkflowRun::run derives the numbers of copies from the
    // second count.
    for (auto const& spectrum : generated.truth.frames) {
      if (spectrum.msmsType == 0) ++info.numberMsSpectra;
      else ++info.numberMsmsSpectra;
    }
  }
  std::string cacheFile() const { return (generated.dDirectory / "analysis.sqlite").string(); }
};

/// source -> "ZvxWorkflow" -> collector, with the values the top-level workflow derives.
struct WorkflowRun {
  // Must stay ahead of zvx and collector: members are initialised in declaration order, and both
  // references are bound to children created in this workflow.
  TopLevelWorkflow top{"Top"};
  std::vector<ItemOf<Description>> inputs;
  ZorvexWorkflow& zvx = addNewChild<ZorvexWorkflow>(top, "ZvxWorkflow");
  qarn::test_support::Collector<Compounds>& collector = addNewChild<qarn::test_support::Collector<Compounds>>(top, "Collector");
  // Path names of the queued events, read after the run has been joined. They add up over several
  // runs of one object, whereas log is replaced each time.
  std::vector<std::string> events;
  /// The log of the last run.
  std::string log;

  explicit WorkflowRun(MsInputInfo const& info) {
    omp_set_num_threads(1);
    // omp_set_num_threads acts on the calling thread's own setting, so the call above does not
    // reach the workflow's workers; each has to make it for itself.
    setWorkerThreadInitializer([] { omp_set_num_threads(1); });
    inputs.emplace_back(std::make_tuple(std::make_shared<MsInputInfo>(info)));
    auto& source = addNewChild<qarn::test_support::ItemSource<Description>>(top, "InputInfoSource", inputs);
    ports_details::makeEdge<0, 0>(&source, &zvx);
    ports_details::makeEdge<0, 0>(&zvx, &collector);
  }
  // The initializer is set through a free function, not per workflow, so destroying one
  // WorkflowRun also clears it for another still alive. Keep their lifetimes apart, as the abort
  // test does with its inner block.
  ~WorkflowRun() { setWorkerThreadInitializer({}); }

  void run(MsInputInfo const& info, std::function<void(ParameterSet&)> const& adjust = {}) {
    ParameterSet parameters = top.getParameterDefinition();
    // Gives required parameters that are still unset their own current value explicitly, so that
    // they count as set. The specific values below come afterwards and replace these.
    for (std::string const& key : parameters.getKeys()) {
      Parameter const* parameter = parameters.getParameterObject(key);
      if (parameter->isRequired() && !parameter->isSet()) parameters.setParameterValue(key, parameter->getValue());
    }
    int const count = static_cast<int>(info.numberMsmsSpectra);
    parameters.setParameterValue("ZvxWorkflow.numberMsmsSpectra", count);
    // As the top-level workflow derives them: one copy per MS/MS spectrum, no MS/MS path without.
    parameters.setParameterValue("ZvxWorkflow.RepeatClusters.N", count);
    parameters.setParameterValue("ZvxWorkflow.RepeatInputData.N", count);
    if (count == 0) parameters.setParameterValue("ZvxWorkflow.MsmsSource.enable", false);
    parameters.setParameterValue("ZvxWorkflow.MsmsSource.filename", info.fileName);
    parameters.setParameterValue("ZvxWorkflow.MSMSDeisotoping.instrumentType", std::string("oTOF"));
    parameters.setParameterValue("ZvxWorkflow.Ms.Calibration.DecideCalibrationPath.enableRecalibration", false);
    // Runs last, so a test can override whatever was derived above, such as the two repeat counts.
    if (adjust) adjust(parameters);
    top.setParameters(parameters);
    // The join lies inside the capture, so messages logged by workers up to the end of the run are
    // included. An exception rethrown by the join leaves run() before the events are collected.
    log = qarn::test_support::capturedLog([this] {
      top.startExecution();
      top.joinAndMaybeRethrow();
    });
    while (auto event = top.tryPopEventQueue()) events.push_back(event->getPathName());
  }
  // A multiset keeps duplicates, so a spectrum that gave two compounds would not compare equal to
  // the list from msmsSpectraOf.
  std::multiset<std::uint64_t> precursorNumbers() const {
    std::multiset<std::uint64_t> numbers;
    for (auto const& item : collector.items()) numbers.insert(std::get<0>(item.getData())->precursorInfo.number);
    return numbers;
  }
};

/// The MS/MS spectra the source reads (scan mode 2 with a parent), by spectrum id.
std::multiset<std::uint64_t> msmsSpectraOf(Acquisition const& a) {
  // Call this after a run, since the run creates the cache. The check is not fatal: with the file
  // missing, the function still goes on to open the path.
  EXPECT_TRUE(std::filesystem::exists(a.cacheFile())) << "the run built the cache";
  CppSQLite3DB db;
  db.open(a.cacheFile().c_str());
  CppSQLite3Query q = db.execQuery(
      "SELECT Spectra.Id FROM Spectra JOIN AcquisitionKeys ON Spectra.AcquisitionKey = AcquisitionKeys.Id WHERE MsLevel = 1 AND "
      "ScanMode = 2 AND LineIndexId NOT NULL AND Parent NOT NULL");
  std::multiset<std::uint64_t> ids;
  for (; !q.eof(); q.nextRow()) ids.insert(static_cast<std::uint64_t>(q.getInt64Field(0)));
  return ids;
}

qdxsynth::Options smallRun() {
  qdxsynth::Options o;
  o.spectra = 60;
  o.features = 6;
  return o;
}

TEST(ZorvexWorkflowRun, EveryMsmsSpectrumGivesOneCompoundAndNoneGivesNone) {
  for (std::uint32_t const perCycle : {2u, 0u}) {
    SCOPED_TRACE(perCycle);
    qdxsynth::Options options = smallRun();
    options.msmsPerCycle = perCycle;
    Acquisition const a(options);
    WorkflowRun run(a.info);
    run.run(a.info);
    EXPECT_FALSE(run.top.wasAborted());
    EXPECT_EQ(run.precursorNumbers(), msmsSpectraOf(a));
    // Keeps the equality above from passing on two empty sets when MS/MS spectra were asked for.
    if (perCycle > 0) {
      EXPECT_GT(run.precursorNumbers().size(), 3u);
    }
    // Nothing is left unmatched, and without MS/MS the source reads nothing.
    EXPECT_THAT(run.log, Not(HasSubstr("unmatched"))) << run.log;
    EXPECT_THAT(run.log, Not(HasSubstr("QDX does not contain MS^2 line spectra"))) << run.log;
  }
}

// A description and an MS result repeated for a spectrum that never comes are a real loss: the
// joins that hold them say so.
TEST(ZorvexWorkflowRun, ACopyWithoutItsSpectrumIsLeftUnmatchedWithAWarning) {
  qdxsynth::Options options = smallRun();
  Acquisition const a(options);
  WorkflowRun run(a.info);
  int const count = static_cast<int>(a.info.numberMsmsSpectra);
  // With 12 MS/MS spectra, for example, both repeaters make 13 copies, and the thirteenth finds no
  // partner. Both counts go up together, so the description and the MS result are each left over
  // once.
  run.run(a.info, [count](ParameterSet& parameters) {
    parameters.setParameterValue("ZvxWorkflow.RepeatClusters.N", count + 1);
    parameters.setParameterValue("ZvxWorkflow.RepeatInputData.N", count + 1);
  });
  EXPECT_THAT(run.log, HasSubstr("1 unmatched item was never sent: the run ended before its partners arrived")) << run.log;
}

TEST(ZorvexWorkflowRun, WithoutReleasesTheSourceLetsFiftySpectraThrough) {
  qdxsynth::Options options = smallRun();
  // Larger than smallRun() so that there are more MS/MS spectra than the limit lets through.
  options.spectra = 200;
  options.features = 90;
  options.msmsPerCycle = 3;
  Acquisition const a(options);
  WorkflowRun run(a.info);
  run.run(a.info);
  // The premise of the test: with no more spectra than the limit, the count below would say
  // nothing about the limiter.
  ASSERT_GT(msmsSpectraOf(a).size(), ZorvexWorkflow::kSpectraInFlight);
  EXPECT_EQ(run.collector.items().size(), ZorvexWorkflow::kSpectraInFlight);
}

TEST(ZorvexWorkflowRun, AnUnsuitableAcquisitionAbortsTheRun) {
  Acquisition const a(smallRun());
  {
    // The cache as the source opens it, with one MS/MS acquisition range 2 Da wider.
    WorkflowRun first(a.info);
    first.run(a.info);
    CppSQLite3DB db;
    db.open(a.cacheFile().c_str());
    // The subquery picks a single row, the highest matching Id, so one spectrum alone disagrees
    // with the others: an upper bound of 1000 would become 1002. The second run has to open this
    // cache as it stands, because rebuilding it would undo the change.
    db.execDML("UPDATE Spectra SET MzAcqRangeUpper = MzAcqRangeUpper + 2 WHERE Id = (SELECT MAX(Spectra.Id) FROM Spectra JOIN "
               "AcquisitionKeys ON Spectra.AcquisitionKey = AcquisitionKeys.Id WHERE MsLevel = 1)");
  }
  WorkflowRun run(a.info);
  // The abort shows in wasAborted() and in the event queue; an exception out of run() would fail
  // the test before these checks.
  run.run(a.info);
  EXPECT_TRUE(run.top.wasAborted());
  EXPECT_TRUE(run.collector.items().empty());
  EXPECT_THAT(run.events, testing::Contains(testing::HasSubstr("MsmsSource.UnsuitableData")));
}

}  // namespace
