/*
 * Checks which reported events the algorithm callback throws and which calibration segment is
 * picked from the input info.
 */
#include <zorvex/workflow/calibration_segment.hpp>
#include <zorvex/workflow/tlw_algorithm_callback.hpp>

#include <mavo/nodes/processing_event.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace zvx_workflow_test {
namespace {

using qarn::mavo::ProcessingEvent;

TEST(TlwAlgorithmCallback, OnlyAMissingReferenceTransformatorIsIgnored) {
  qarn::zvx::TlwAlgorithmCallback callback;
  EXPECT_FALSE(callback.cancellationRequested());
  callback.reportProgress(0.5);
  // This call stands outside any try block, so an exception here fails the test; the two names
  // below must throw instead.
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
  // The flagged segment stored first has the larger number and the later times, 3 and 9.0 against
  // 1 and 2.0, so a pick by number or by time would give segments[2].
  info.segments = {{5, 0.0, 1.0, false}, {3, 9.0, 10.0, true}, {1, 2.0, 3.0, true}};
  auto const segment = qarn::zvx::detectFirstCalibrationSegment(info);
  ASSERT_TRUE(segment);
  EXPECT_EQ(*segment, info.segments[1]);
}

}  // namespace
}  // namespace zvx_workflow_test
