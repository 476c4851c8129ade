// The rows of an LC-MS map meet the recalibrated transformations by exact retention time only;
// each matched spectrum gets one metadata entry with the shared transformation and nothing else.
#include <mavo-calibration-workflows/merge_calibration_data_non_tims.hpp>

#include "write_calibration_support.hpp"

#include <qarn/test_support/log_capture.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace qarn::mavo_calibration::test {
namespace {

using qarn::algorithm::LCMSMap;
using qarn::io::mavo::CalibrationMetaDataList;
using qarn::io::mavo::ScanMetaData;
using qarn::test_support::capturedLog;
using qarn::test_support::linesOf;
using Merge = lcms::MergeCalibrationDataNonTims<LCMSMap>;

constexpr char const* loggerName = "qarn.mavo_calibration.lcms.MergeCalibrationData";

/// A map of rows (retention time, spectrum id), each with a transformation of its own.
LCMSMap mapOf(std::vector<std::pair<float, std::uint64_t>> const& rows) {
  LCMSMap map;
  std::uint64_t index = 0;
  for (auto const& [rt, id] : rows) {
    map.push_back(LCMSMap::row_type(rt, index + 7, id, qarn::algorithm::Peaklist(), mzTrafo(900.0 + static_cast<double>(index))));
    ++index;
  }
  return map;
}

TEST(MergeCalibrationDataNonTims, EdgeCases) {
  float const nan = std::numeric_limits<float>::quiet_NaN();
  // A key one step above 3.3f widened to double: equal to six digits, yet no match.
  double const offByBits = std::nextafter(static_cast<double>(3.3F), 4.0);
  TransformationMap const three = {{1.5, mzTrafo(1.0)}, {static_cast<double>(3.3F), mzTrafo(2.0)}, {4.5, mzTrafo(3.0)}};
  struct Case {
    char const* label;
    TransformationMap transformations;
    std::vector<std::pair<float, std::uint64_t>> rows;
    std::map<std::uint64_t, double> expected;  ///< spectrum id -> key of its transformation
    std::string warnings;
  } const cases[] = {
      {"every retention time a key", three, {{1.5F, 10}, {3.3F, 11}, {4.5F, 12}}, {{10, 1.5}, {11, 3.3F}, {12, 4.5}}, ""},
      {"duplicate spectrum id: the first row stays", three, {{1.5F, 10}, {4.5F, 10}}, {{10, 1.5}}, ""},
      {"equal retention times, different ids", three, {{4.5F, 20}, {4.5F, 21}}, {{20, 4.5}, {21, 4.5}}, ""},
      {"unmatched rows", three, {{1.5F, 1}, {3.301F, 2}, {2.25F, 3}, {9.0F, 4}, {0.5F, 5}, {nan, 6}},
       {{1, 1.5}}, "No mass trafo at rt = 3.301\nNo mass trafo at rt = 2.25\nNo mass trafo at rt = 9\n"
                   "No mass trafo at rt = 0.5\nNo mass trafo at rt = nan\n"},
      {"a key off by the last bits", {{offByBits, mzTrafo(4.0)}}, {{3.3F, 1}}, {}, "No mass trafo at rt = 3.3\n"},
      {"empty transformation map", {}, {{1.5F, 1}, {3.0F, 2}}, {}, "No mass trafo at rt = 1.5\nNo mass trafo at rt = 3\n"},
      {"empty map", three, {}, {}, ""},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.label);
    LCMSMap const map = mapOf(c.rows);
    CalibrationMetaDataList merged;
    merged.emplace(99, ScanMetaData{});  // whatever the output held before
    Merge::MobilityCharacteristics mobility = mobilityCharacteristics(true);
    std::string const log = capturedLog([&] { Merge().process(c.transformations, map, merged, mobility); });

    EXPECT_FALSE(mobility.has_value());
    EXPECT_EQ(linesOf(log, "WARN ", loggerName), c.warnings);
    ASSERT_EQ(merged.size(), c.expected.size());
    for (auto const& [id, key] : c.expected) {
      ASSERT_EQ(merged.count(id), 1u) << id;
      ScanMetaData const& entry = merged.at(id);
      EXPECT_EQ(entry.scanId, id);
      EXPECT_EQ(entry.readIndex, 0u);
      EXPECT_EQ(static_cast<double>(entry.rt), key);
      // The transformation of the map itself, shared, and never the row's own.
      EXPECT_EQ(entry.mzTrafo, c.transformations.at(key));
      EXPECT_FALSE(entry.mobTrafo);
    }
  }
}

}  // namespace
}  // namespace qarn::mavo_calibration::test
