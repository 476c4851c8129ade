// Frame records meet the recalibrated transformations by exact retention time only.
#include <mavo-calibration-workflows/merge_calibration_data_tims.hpp>
#include <mavo-calibration-workflows/prepare_empty_metadata.hpp>

#include "write_calibration_support.hpp"

#include <qarn/test_support/log_capture.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qarn::mavo_calibration::test {
namespace {

using qarn::io::mavo::CalibrationMetaDataList;
using qarn::io::mavo::ScanMetaData;
using qarn::test_support::capturedLog;
using qarn::test_support::linesOf;

// Only WARN lines of this logger are compared below, so output from other loggers cannot upset the
// expected text.
constexpr char const* loggerName = "qarn.mavo_calibration.tims.MergeCalibrationData";

// Both transformations are derived from the id, so frames with different ids can be told apart: id
// 1 gives 501.0 and 0.301, id 3 gives 503.0 and 0.303.
ScanMetaData frame(std::uint64_t index, std::uint64_t id, float rt) {
  ScanMetaData record;
  record.readIndex = index;
  record.scanId = id;
  record.rt = rt;
  record.mzTrafo = mzTrafo(500.0 + static_cast<double>(id));
  record.mobTrafo = mobilityTrafo(0.3 + static_cast<double>(id) * 1e-3);
  return record;
}

TEST(MergeCalibrationDataTims, OnlyAnExactRetentionTimeGetsTheNewTransformation) {
  // 1.5, 3.0 and 4.5 are exact in both float and double, so a frame's float time widens to
  // precisely the key.
  TransformationMap const transformations = {{1.5, mzTrafo(1.0)}, {3.0, mzTrafo(2.0)}, {4.5, mzTrafo(3.0)}};
  std::vector<ScanMetaData> const frames = {
      frame(0, 1, 1.5F),       // exact
      frame(1, 2, 3.001F),     // 0.001 s from a key
      frame(2, 3, 4.5F),       // exact
      frame(3, 4, 2.25F),      // between two keys
      frame(4, 5, 9.0F),       // after the last key
      frame(5, 6, 0.5F),       // before the first key
      frame(6, 1, 3.0F),       // an id already merged: the first record stays
      frame(7, 7, std::numeric_limits<float>::quiet_NaN()),
  };
  CalibrationMetaDataList merged;
  std::string const log = capturedLog([&] { tims::MergeCalibrationDataTims().process(transformations, frames, merged); });

  // Of eight frames, five have no key and one repeats id 1, which leaves ids 1 and 3.
  ASSERT_EQ(merged.size(), 2u);
  ScanMetaData const& first = merged.at(1);
  EXPECT_EQ(first.mzTrafo, transformations.at(1.5));
  // Only the m/z transformation is replaced; the mobility transformation still comes from the
  // frame.
  EXPECT_EQ(first.mobTrafo, frames[0].mobTrafo);
  // The later frame with id 1 has read index 6 and time 3.0, so 0 here and 1.5 below show that the
  // first record was kept.
  EXPECT_EQ(first.readIndex, 0u);
  EXPECT_EQ(first.rt, 1.5F);
  ScanMetaData const& third = merged.at(3);
  EXPECT_EQ(third.mzTrafo, transformations.at(4.5));
  EXPECT_EQ(third.mobTrafo, frames[2].mobTrafo);
  EXPECT_EQ(third.readIndex, 2u);
  // The records given are untouched.
  EXPECT_NE(frames[0].mzTrafo, transformations.at(1.5));

  // Warnings follow the order of the frames. The repeated id at 3.0 causes none, since its time is
  // a key.
  EXPECT_EQ(linesOf(log, "WARN ", loggerName),
            "No mass trafo at rt = 3.001\nNo mass trafo at rt = 2.25\nNo mass trafo at rt = 9\nNo mass trafo at rt = 0.5\n"
            "No mass trafo at rt = nan\n");
}

TEST(MergeCalibrationDataTims, AnEmptyTransformationMapLeavesEveryFrameOut) {
  CalibrationMetaDataList merged;
  merged.emplace(42, frame(0, 42, 1.0F));  // whatever the output held before
  std::string const log =
      capturedLog([&] { tims::MergeCalibrationDataTims().process({}, {frame(0, 1, 1.0F), frame(1, 2, 2.0F)}, merged); });
  // Id 42 was put in beforehand, so an empty result shows that `process` drops old entries even
  // when nothing matches.
  EXPECT_TRUE(merged.empty());
  EXPECT_EQ(linesOf(log, "WARN ", loggerName), "No mass trafo at rt = 1\nNo mass trafo at rt = 2\n");
}

TEST(PrepareEmptyMetadata, GivesAnEmptyMap) {
  CalibrationMetaDataList metadata;
  qarn::io::mavo::MsInputInfo info;
  // A calibration state is selected, and the metadata still has to come out empty.
  info.calibrationStateSelector = qarn::io::calibration::CalibrationStateSelector::useByUUID("abc");
  tims::PrepareEmptyMetadata().process(info, metadata);
  EXPECT_TRUE(metadata.empty());
}

}  // namespace
}  // namespace qarn::mavo_calibration::test
