// "MakeSubsetRanges" as the node of "Ms" runs it: every acquisition gets the configured box
// whatever its description says, reversed bounds are passed on as they are, and the zero
// retention-time window that switches feature finding off leaves no spectrum in the subset.
#include <zvx3d/zorvex_ms_nodes.hpp>

#include <mavo/nodes/add_new_child.hpp>
#include <mavo/nodes/ports.hpp>
#include <mavo/nodes/top_level_workflow.hpp>
#include <parameters/parameter_set.hpp>
#include <qarn/test_support/flow_test_nodes.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace qarn::mavo;
using qarn::algorithm::ClosedInterval;
using qarn::io::mavo::MsInputInfo;
namespace n = qarn::zvx::zvx3d_ms_nodes;
namespace tags = qarn::algorithm::tags;

// Three closed intervals, so both bounds belong to the range. Only m/z is held in double
// precision; retention time and intensity are single precision, which is why a retention-time
// bound set as a double arrives here narrowed.
struct Box {
  ClosedInterval<double> mz;
  ClosedInterval<float> rt;
  ClosedInterval<float> intensity;
};

/// Runs two differently described acquisitions through a "MakeSubsetRanges" node configured by
/// `change`; returns the box of each output item.
std::vector<Box> boxesFor(std::function<void(ParameterSet&)> const& change) {
  TopLevelWorkflow top("Top");
  MsInputInfo first;
  first.fileName = "/data/a.d/analysis.qdx";
  first.analysisName = "a.d";
  first.numberMsSpectra = 10;
  MsInputInfo second;
  second.fileName = "/data/b.d/analysis.qdx";
  second.analysisName = "b.d";
  second.numberMsSpectra = 900;
  second.polarity = "negative";
  std::vector<ItemOf<n::Description>> items;
  // Each item is a one-element tuple holding a shared pointer to its own copy of the description,
  // matching the single input port that edge 0 feeds.
  for (MsInputInfo const& info : {first, second}) items.emplace_back(std::make_tuple(std::make_shared<MsInputInfo>(info)));
  auto& source = addNewChild<qarn::test_support::ItemSource<n::Description>>(top, "Input", items);
  auto& ranges = addNewChild<n::SubsetRangesNode>(top, "MakeSubsetRanges");
  auto& out = addNewChild<qarn::test_support::Collector<n::SubsetRanges>>(top, "Out");
  // Both edges join port 0 to port 0, giving the chain source, ranges, collector. They have to be
  // in place before execution starts.
  ports_details::makeEdge<0, 0>(&source, &ranges);
  ports_details::makeEdge<0, 0>(&ranges, &out);
  // Taken from the top workflow after the children were added, so that the definition covers the
  // node's parameters under the prefix "MakeSubsetRanges.".
  ParameterSet parameters = top.getParameterDefinition();
  // An empty function stands for the defaults case; calling it would throw std::bad_function_call.
  if (change) change(parameters);
  top.setParameters(parameters);
  top.startExecution();
  // The collector is read only after this call, when the run is over; an error raised in a node
  // surfaces here and not as a missing item.
  top.joinAndMaybeRethrow();
  std::vector<Box> boxes;
  for (auto const& item : out.items()) {
    // The item carries three pointers, one for each interval; the values are copied into the box,
    // so it outlives the workflow.
    auto const& [mz, rt, intensity] = item.getData();
    boxes.push_back(Box{*mz, *rt, *intensity});
  }
  return boxes;
}

/// Three spectra at 1, 2 and 3 s with two peaks each.
qarn::algorithm::LCMSMap threeSpectra() {
  qarn::algorithm::LCMSMap map;
  for (unsigned long s = 0; s < 3; ++s) {
    qarn::algorithm::Peaklist peaks;
    peaks.push_back(qarn::algorithm::Peaklist::row_type(400.0, 1000.0, 50.0f));
    peaks.push_back(qarn::algorithm::Peaklist::row_type(800.0, 2000.0, 500.0f));
    // The time is s + 1, so s = 0 gives 1 s. No spectrum lies at 0 s, which the case with the zero
    // window relies on.
    map.push_back(qarn::algorithm::LCMSMap::row_type(static_cast<float>(s + 1), s, s + 1, peaks, nullptr));
  }
  return map;
}

// Sums the lengths of the peak lists over all spectra: the full map of three spectra with two
// peaks each gives 6, an empty map gives 0.
std::size_t peaksOf(qarn::algorithm::LCMSMap const& map) {
  std::size_t count = 0;
  for (auto const& list : map.getColumn<tags::Peaklist>()) count += list.size();
  return count;
}

TEST(LcmsMsSubsetRanges, EveryAcquisitionGetsTheConfiguredBoxAsItIs) {
  constexpr double maxDouble = std::numeric_limits<double>::max();
  constexpr float maxFloat = std::numeric_limits<float>::max();
  constexpr float infinity = std::numeric_limits<float>::infinity();
  // One configuration with the box it must produce, and the spectra and peaks that remain once
  // that box is applied to the map of three spectra.
  struct Case {
    char const* name;
    std::function<void(ParameterSet&)> change;
    Box box;
    std::size_t spectraKept;
    std::size_t peaksKept;
  };
  std::vector<Case> const cases = {
      // The largest double narrowed to single precision is +infinity, never undefined.
      {"defaults", {}, {{0.0, maxDouble}, {0.0f, infinity}, {0.0f, maxFloat}}, 3, 6},
      {"reversed bounds",
       [](ParameterSet& p) {
         // No time satisfies both >= 50 and <= 10, so the subset is empty. The bounds must still
         // come out in this order: a node that swapped them would give 10 to 50 and fail the box
         // comparison.
         p.setParameterValue("MakeSubsetRanges.rtLower", 50.0);
         p.setParameterValue("MakeSubsetRanges.rtUpper", 10.0);
         p.setParameterValue("MakeSubsetRanges.mzLower", 900.0);
         p.setParameterValue("MakeSubsetRanges.mzUpper", 100.0);
         p.setParameterValue("MakeSubsetRanges.intensityLower", 1000.0f);
         p.setParameterValue("MakeSubsetRanges.intensityUpper", 10.0f);
       },
       {{900.0, 100.0}, {50.0f, 10.0f}, {1000.0f, 10.0f}},
       0,
       0},
      // What the top-level workflow sets when feature finding is switched off.
      {"no feature finding",
       [](ParameterSet& p) {
         // The closed interval from 0 to 0 holds just the time 0 s, and the map starts at 1 s, so
         // nothing is kept.
         p.setParameterValue("MakeSubsetRanges.rtLower", 0.0);
         p.setParameterValue("MakeSubsetRanges.rtUpper", 0.0);
       },
       {{0.0, maxDouble}, {0.0f, 0.0f}, {0.0f, maxFloat}},
       0,
       0},
      {"narrow box",
       [](ParameterSet& p) {
         // Of the times 1, 2 and 3 s, the last two lie in 1.5 to 3.0, the upper bound being
         // included. In each of them the peak of intensity 50 falls below 100 and the one of 500
         // stays, which leaves two spectra with two peaks in all.
         p.setParameterValue("MakeSubsetRanges.rtLower", 1.5);
         p.setParameterValue("MakeSubsetRanges.rtUpper", 3.0);
         p.setParameterValue("MakeSubsetRanges.intensityLower", 100.0f);
       },
       {{0.0, maxDouble}, {1.5f, 3.0f}, {100.0f, maxFloat}},
       2,
       2},
  };
  qarn::algorithm::LCMSMap const map = threeSpectra();
  for (Case const& c : cases) {
    std::vector<Box> const boxes = boxesFor(c.change);
    // Stops the test on a wrong count, since boxes[0] is used further down.
    ASSERT_EQ(boxes.size(), 2u) << c.name;
    for (Box const& box : boxes) {
      // Exact comparison is right here: the bounds used are either representable in both
      // precisions or the limits themselves, and infinity equals infinity.
      EXPECT_EQ(box.mz.lower, c.box.mz.lower) << c.name;
      EXPECT_EQ(box.mz.upper, c.box.mz.upper) << c.name;
      EXPECT_EQ(box.rt.lower, c.box.rt.lower) << c.name;
      EXPECT_EQ(box.rt.upper, c.box.rt.upper) << c.name;
      EXPECT_EQ(box.intensity.lower, c.box.intensity.lower) << c.name;
      EXPECT_EQ(box.intensity.upper, c.box.intensity.upper) << c.name;
    }
    // The box as "ExtractLCMSMapSubset" applies it to the map.
    qarn::algorithm::LCMSMap subset;
    // The first box is enough, as the loop above has compared both boxes with the same expected
    // values.
    qarn::algorithm::ExtractLCMSMapSubset().process(map, boxes[0].mz, boxes[0].rt, boxes[0].intensity, subset);
    EXPECT_EQ(subset.size(), c.spectraKept) << c.name;
    EXPECT_EQ(peaksOf(subset), c.peaksKept) << c.name;
  }
}

}  // namespace
