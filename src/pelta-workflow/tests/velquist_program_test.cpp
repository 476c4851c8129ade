// The 4D workflow of the program ("PeltaWorkflow" with the real "Ms" and the assignment body):
// its nodes, the 4D keys against the real child keys, and a run over a generated acquisition.

#include "four_d_key_cases.hpp"
#include "pelta_test_support.hpp"

#include <pelta/velquist_ms_workflow.hpp>
#include <pelta/velquist_workflow.hpp>

#include <zorvex/trigger_precursor_assignment.hpp>

#include <io/mavo/algorithms/tims_quelf_input_algo.hpp>
#include <mavo/nodes/chunk_producer_algorithm_node.hpp>

#include <gtest/gtest.h>
#include <omp.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace pelta_test;
using qarn::zvx::ZorvexCompound;
using qarn::zvx::pelta::VelquistMsWorkflow;
using qarn::zvx::pelta::VelquistWorkflow;
using InfoTypes = boost::mpl::vector<MsInputInfo>;
using CompoundTypes = boost::mpl::vector<ZorvexCompound>;

// Builds the 4D workflow with its real children under a top-level workflow and checks it from
// three sides: structure, parameters and a full run. The first two tests only construct the
// workflow and read its children or its parameter definition; nothing is executed. The last one
// uses ProgramRun, which connects a source of analyses to the workflow and the workflow to a
// collector, sets the parameters and the releases, and then starts the graph and waits for its
// end. Results are read from the collector after that wait.
TEST(VelquistWorkflow, CarriesTheMsSubWorkflowWithLimitOneAndTheQuelfReadersLimiter) {
  TopLevelWorkflow top("Top");
  auto& pelta = addNewChild<VelquistWorkflow>(top, "PeltaWorkflow");
  auto& ms = dynamic_cast<VelquistMsWorkflow&>(pelta.getMsWorkflow());
  EXPECT_EQ(&ms, &dynamic_cast<VelquistMsWorkflow&>(pelta.getChildByName("Ms")));
  EXPECT_EQ(ms.getAnalysisLimit(), 1u);
  auto& msms = dynamic_cast<Workflow&>(pelta.getChildByName("Msms"));
  using Reader = ChunkProducerAlgorithmNode<qarn::io::mavo::TimsQuelfInputAlgo>;
  EXPECT_EQ(dynamic_cast<Node*>(&dynamic_cast<Reader&>(pelta.getMsmsLimiterNode())), &msms.getChildByName("MsmsSource"));
  EXPECT_NO_THROW(pelta.getChildByName("FeatureMsmsAssignment"));
}

// Every 4D key sets the keys of the real children, which are hidden and start from the 4D
// defaults; the fixed child keys are hidden with their values; the reader's area switch stays
// visible and true.
TEST(VelquistWorkflow, TheFourDKeysReachTheRealChildKeys) {
  // No parameters are set on the workflow here: the test works on definitions, where setting a 4D
  // key already changes the keys of the children.
  TopLevelWorkflow top("Top");
  addNewChild<VelquistWorkflow>(top, "PeltaWorkflow");
  ParameterSet const definition = top.getParameterDefinition();
  for (KeyCase const& c : keyCases()) {
    boost::any const ownDefault = definition.getParameterObject("PeltaWorkflow." + c.key)->getValue();
    // A fresh definition for each key, so a value set for one case cannot make a later case pass.
    ParameterSet set = top.getParameterDefinition();
    set.setParameterValue("PeltaWorkflow." + c.key, c.value);
    for (std::string const& target : c.targets) {
      Parameter const* before = definition.getParameterObject("PeltaWorkflow." + target);
      ASSERT_NE(before, nullptr) << "child key " << target << " of " << c.key;
      EXPECT_TRUE(before->isHidden()) << target;
      // Values are compared through their text form because boost::any has no equality operator.
      EXPECT_EQ(text(before->getValue()), text(ownDefault)) << target << " starts from the default of " << c.key;
      EXPECT_EQ(text(set.getParameterObject("PeltaWorkflow." + target)->getValue()), text(c.value)) << c.key << " -> " << target;
    }
  }
  struct Fixed {
    char const* key;
    boost::any value;
  };
  for (Fixed const& f : {Fixed{"Ms.Calibration.ReadTimsCalibrants.resolution", 15000.0},
                         Fixed{"Ms.Calibration.MassRecalibration.LockMassCalibration.minIntensity", 0},
                         Fixed{"Ms.Calibration.MassRecalibration.LockMassCalibration.massTolerance", 0.05},
                         Fixed{"Ms.Calibration.MassRecalibration.LockMassCalibration.massToleranceUnit", std::string("Da")}}) {
    Parameter const* p = definition.getParameterObject(std::string("PeltaWorkflow.") + f.key);
    ASSERT_NE(p, nullptr) << f.key;
    EXPECT_TRUE(p->isHidden()) << f.key;
    EXPECT_EQ(text(p->getValue()), text(f.value)) << f.key;
  }
  EXPECT_TRUE(definition.getParameterValue<bool>("PeltaWorkflow.Msms.MsmsSource.useAreaAsIntensity"));
  EXPECT_FALSE(definition.getParameterObject("PeltaWorkflow.Msms.MsmsSource.useAreaAsIntensity")->isHidden());
}

// One complete graph per object. The top-level workflow is declared first because the references
// after it are bound to children created inside it, in declaration order.
struct ProgramRun {
  TopLevelWorkflow top{"Top"};
  ItemSource<InfoTypes>& source;
  VelquistWorkflow& pelta;
  ReleasingCollector<CompoundTypes>& out;

  // The order matters: the children must exist before they are connected, and the definition is
  // taken once they are all added so that it contains their keys.
  explicit ProgramRun(std::vector<MsInputInfo> const& analyses)
      : source(addNewChild<ItemSource<InfoTypes>>(top, "Input", items(analyses))),
        pelta(addNewChild<VelquistWorkflow>(top, "PeltaWorkflow")),
        out(addNewChild<ReleasingCollector<CompoundTypes>>(top, "Out")) {
    // Limits the OpenMP parallel regions that this thread starts from now on to one thread; the
    // setting outlives this object.
    omp_set_num_threads(1);
    ports_details::makeEdge<0, 0>(&source, &pelta);
    ports_details::makeEdge<0, 0>(&pelta, &out);
    ParameterSet definition = top.getParameterDefinition();
    fillRequired(definition);
    definition.setParameterValue("PeltaWorkflow.Ms.IsotopeClustersOutput.enable", false);
    top.setParameters(definition);
    // Ties the collector to the limiter of the MS/MS reader, which otherwise stops at its
    // in-flight number of precursors. The budget of 2 to the 40th, about 1.1e12 releases, is far
    // beyond what a generated acquisition can use up.
    out.releaseInto(pelta.getMsmsLimiterNode().decrement_port(), 1L << 40);
  }
  // Static because it is called while the members are still being initialized. Each description is
  // copied into its own shared object, so the items do not depend on the caller's vector.
  static std::vector<ItemOf<InfoTypes>> items(std::vector<MsInputInfo> const& analyses) {
    std::vector<ItemOf<InfoTypes>> made;
    for (auto const& info : analyses) made.emplace_back(std::make_tuple(std::make_shared<MsInputInfo>(info)));
    return made;
  }
  void run() {
    // Returns only after the graph has finished; an exception kept from the run surfaces at the
    // join and fails the test there.
    top.startExecution();
    top.joinAndMaybeRethrow();
  }
};

// N precursors in the RT range give N compounds, each with its own precursor record; some carry
// the features that deisotoping assigned to them. Without precursors there is no compound.
TEST(VelquistWorkflow, AGeneratedAcquisitionGivesOneCompoundPerPrecursor) {
  Store store;
  MsInputInfo const info = describe(store);
  {
    ProgramRun run({info});
    run.run();
    // An aborted run would make the counts below meaningless, so the test stops here.
    ASSERT_FALSE(run.top.wasAborted()) << drainEvents(run.top).size();
    auto const items = run.out.items();
    EXPECT_EQ(items.size(), store.precursorCount());
    std::set<unsigned long> numbers;
    std::size_t withFeatures = 0;
    for (auto const& item : items) {
      ZorvexCompound const& compound = *std::get<0>(item.getData());
      numbers.insert(compound.precursorInfo.number);
      withFeatures += compound.assignedFeatures4d.empty() ? 0 : 1;
      EXPECT_TRUE(compound.assignedFeatures3d.empty());
    }
    // The set drops duplicates, so equal sizes mean that no two compounds carry the same precursor
    // number.
    EXPECT_EQ(numbers.size(), items.size());
    EXPECT_GT(withFeatures, 0u) << "deisotoping assigns features to planted precursors";
  }
  {
    MsInputInfo none = info;
    // The acquisition on disk still holds its precursors; only the count in the description is
    // zero. The empty result therefore shows that the description decides whether the MS/MS branch
    // is entered.
    none.numberPrecursors = 0;
    ProgramRun run({none});
    run.run();
    EXPECT_FALSE(run.top.wasAborted());
    EXPECT_TRUE(run.out.items().empty());
  }
}

}  // namespace
