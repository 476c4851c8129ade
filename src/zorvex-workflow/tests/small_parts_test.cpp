#include <zorvex/workflow/calibration_segment.hpp>
#include <zorvex/algos/pelorin_msms_output.hpp>
#include <zorvex/workflow/tlw_algorithm_callback.hpp>

#include <mavo/datatypes/dummy_meta_data.hpp>
#include <mavo/nodes/processing_event.hpp>
#include <parameters/parameter_exception.hpp>
#include <parameters/parameter_set.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>

namespace zvx_workflow_test {
namespace {

using qarn::mavo::ParameterSet;
using qarn::mavo::ProcessingEvent;
using qarn::zvx::PelorinMsmsOutput;

TEST(TlwAlgorithmCallback, OnlyAMissingReferenceTransformatorIsIgnored) {
  qarn::zvx::TlwAlgorithmCallback callback;
  EXPECT_FALSE(callback.cancellationRequested());
  callback.reportProgress(0.5);
  callback.reportEvent(ProcessingEvent("ReferenceTransformatorMissing", "no reference"));
  for (std::string const name : {"UnsuitableData:Polarity", "DataCorrupt"}) {
    try {
      callback.reportEvent(ProcessingEvent(name, "analysis.tdf"));
      ADD_FAILURE() << name << " not thrown";
    } catch (ProcessingEvent const& e) {
      EXPECT_EQ(e.getName(), name);
      EXPECT_EQ(e.getInfo(), "analysis.tdf");
    }
  }
}

TEST(DetectFirstCalibrationSegment, TakesTheFirstCalibrationSegmentInStoredOrder) {
  qarn::io::mavo::MsInputInfo info;
  EXPECT_FALSE(qarn::zvx::detectFirstCalibrationSegment(info));
  info.segments = {{5, 0.0, 1.0, false}, {3, 9.0, 10.0, true}, {1, 2.0, 3.0, true}};
  auto const segment = qarn::zvx::detectFirstCalibrationSegment(info);
  ASSERT_TRUE(segment);
  EXPECT_EQ(*segment, info.segments[1]);
}

ParameterSet pelorinParameters() {
  ParameterSet set("MsmsPelorinOutput");
  PelorinMsmsOutput::getParameterDefinition(set);
  return set;
}

TEST(PelorinMsmsOutput, DeclaresTheResultServiceSinksParametersAndEvent) {
  ParameterSet set = pelorinParameters();
  EXPECT_EQ(set.getKeys(), (std::vector<std::string>{"chunkSize", "enable", "fillNonDeconvolutedValue", "fillStrategy", "taskId"}));
  EXPECT_TRUE(set.getParameterObject("enable")->isRequired());
  EXPECT_TRUE(set.getParameterObject("taskId")->isRequired());
  EXPECT_EQ(set.getParameterValue<int>("chunkSize"), 100);
  EXPECT_THROW(set.setParameterValue("chunkSize", 0), qarn::mavo::ParameterException);
  std::set<std::string> events;
  PelorinMsmsOutput::getEventList(events);
  EXPECT_EQ(events, (std::set<std::string>{"OutputMsmsError"}));
}

TEST(PelorinMsmsOutput, EnabledSinkNeedsATaskIdAndDisabledSinkTakesCompoundsWithoutEffect) {
  ParameterSet set = pelorinParameters();
  set.setParameterValue("enable", true);
  set.setParameterValue("taskId", std::string());
  PelorinMsmsOutput body;
  try {
    body.setParameters(set);
    ADD_FAILURE() << "empty task id accepted";
  } catch (std::runtime_error const& e) {
    EXPECT_STREQ(e.what(), "Can not accept empty taskId!");
  }
  set.setParameterValue("taskId", std::string("t\xc3\xa4sk"));
  body.setParameters(set);
  EXPECT_EQ(body.getTaskId(), L"t\u00e4sk");
  set.setParameterValue("enable", false);
  set.setParameterValue("taskId", std::string());
  body.setParameters(set);
  EXPECT_FALSE(body.isEnabled());
  qarn::mavo::DummyMetaData meta;
  body.consume(qarn::zvx::ZorvexCompound{}, meta);
}

}  // namespace
}  // namespace zvx_workflow_test
