// The pieces of one precursor meet again inside "Msms" even when precursors overtake one
// another: a recording deconvolution, slowed differently per precursor, reports which peak list
// and which parameters it got, and every output item must carry the record of that precursor.

#include "msms_run_fixture.hpp"

#include <pelta/tims_msms_workflow_impl.hpp>

#include <datastructures/tags.hpp>
#include <ms-deconvolution/ms_deconvolution_parameters.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <numeric>
#include <string>
#include <thread>

namespace {

using namespace pelta_test;
using qarn::algorithm::MsDeconvolutionCompoundList;
using qarn::algorithm::MsDeconvolutionParameters;
using qarn::zvx::pelta::SplitQuelfData;

/// Writes the sum of the peak list's m/z into `adductMass` and "<spectrum number>/<isolation m/z>"
/// of its parameters into `adductName`. The precursor numbered `held` waits until three others
/// have been deconvoluted (at most 10 s), so later precursors overtake it whatever the speed of
/// the reader.
struct RecordingDeconvolution {
  using input_typelist = boost::mpl::vector<SplitQuelfData::PeakList, MsDeconvolutionParameters>;
  using output_typelist = boost::mpl::vector<MsDeconvolutionCompoundList>;
  static void getParameterDefinition(IParameterSet&) {}
  static void getEventList(std::set<std::string>&) {}
  void setParameters(IParameterSet const&) {}
  void process(SplitQuelfData::PeakList const& peaks, MsDeconvolutionParameters const& params, MsDeconvolutionCompoundList& out) const {
    if (params.spectrumNumber == held.load()) {
      auto const until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (others.load() < 3 && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    auto const& mz = peaks.getColumn<qarn::algorithm::tags::MZ>();
    out.adductMass = std::accumulate(mz.begin(), mz.end(), 0.0);
    out.adductName = std::to_string(params.spectrumNumber) + "/" + std::to_string(params.precursorIsolationMass);
    if (params.spectrumNumber != held.load()) others.fetch_add(1);
  }
  static inline std::atomic<int> held{-1};
  static inline std::atomic<int> others{0};
};

using RecordingMsms = qarn::zvx::pelta::BasicTimsMsmsWorkflow<TimsQuelfInputAlgo, RecordingDeconvolution>;

/// Precursor number -> sum of the m/z of its summed peak list, as the reader body reads it alone.
std::map<unsigned long, double> readDirectly(MsInputInfo const& info) {
  TimsQuelfInputAlgo body;
  ParameterSet p("MsmsSource");
  TimsQuelfInputAlgo::getParameterDefinition(p);
  p.setParameterValue("useAreaAsIntensity", true);
  body.setParameters(p);
  std::map<unsigned long, double> sums;
  for (int k = 0; k < 1000 && !body.isFinished(); ++k) {
    TimsQuelfInputAlgo::QuelfData data;
    body.process(info, readAll(), data);
    if (!body.deliveredPrecursor()) continue;
    auto const& mz = data.peaklist.getColumn<qarn::algorithm::tags::MZ>();
    sums[data.precursor.number] = std::accumulate(mz.begin(), mz.end(), 0.0);
  }
  return sums;
}

TEST(MsmsWorkflow, PrecursorsThatOvertakeOneAnotherKeepTheirOwnPeaksParametersAndRecord) {
  Store store;
  MsInputInfo const info = describe(store);
  std::map<unsigned long, double> const expected = readDirectly(info);
  ASSERT_EQ(expected.size(), store.precursorCount());

  RecordingDeconvolution::held.store(static_cast<int>(expected.begin()->first));
  RecordingDeconvolution::others.store(0);
  BasicMsmsRun<RecordingMsms> run({msmsInput(info)});
  run.configure();
  run.run();
  ASSERT_FALSE(run.top.wasAborted());
  auto const items = run.out.items();
  ASSERT_EQ(items.size(), expected.size());
  std::vector<std::size_t> indicesInArrivalOrder;
  for (auto const& item : items) {
    auto const& [compounds, precursor] = item.getData();
    EXPECT_DOUBLE_EQ(compounds->adductMass, expected.at(precursor->number)) << "peak list of precursor " << precursor->number;
    EXPECT_EQ(compounds->adductName, std::to_string(static_cast<int>(precursor->number)) + "/" + std::to_string(precursor->isolationMz))
        << "parameters of precursor " << precursor->number;
    indicesInArrivalOrder.push_back(run.chunkOf(item).chunkIndex);
  }
  EXPECT_FALSE(std::is_sorted(indicesInArrivalOrder.begin(), indicesInArrivalOrder.end())) << "the held precursor is overtaken";
}

}  // namespace
