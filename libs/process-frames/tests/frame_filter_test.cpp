/*
 * Tests cutting frames down to index windows, and turning m/z windows into such index windows.
 * Frames are built from plain lists and read back the same way, so the expectations show indices
 * only, while the second column is checked on the side.
 */
#include <calibration-core/factories/transformator_factories.hpp>
#include <datastructures/data_frame.hpp>
#include <process-frames/index_ranges_from_mz.hpp>
#include <process-frames/simple_filter_frame.hpp>

#include <gtest/gtest.h>

#include <boost/shared_ptr.hpp>

#include <cmath>
#include <utility>
#include <vector>

namespace {

using qarn::algorithm::DataFrame;
using Filter = qarn::algorithm::SimpleFilterFrame<DataFrame<int, int>>;
using Windows = std::vector<std::pair<int, int>>;

// Each y is ten times its x. xValues() relies on this to notice a filter that separates the two
// columns.
DataFrame<int, int> frameOf(std::vector<std::vector<int>> const& scans) {
  DataFrame<int, int> frame;
  for (auto const& xs : scans) {
    auto [x, y] = frame.startWriteScan(xs.size());
    for (std::size_t i = 0; i < xs.size(); ++i) {
      x[i] = xs[i];
      y[i] = xs[i] * 10;
    }
    frame.endWriteScan(xs.size());
  }
  return frame;
}

std::vector<std::vector<int>> xValues(DataFrame<int, int> const& frame) {
  std::vector<std::vector<int>> result;
  for (std::size_t s = 0; s < frame.numScans(); ++s) {
    auto const [x, y] = frame.getScan(s);
    result.emplace_back(x.begin(), x.end());
    for (std::size_t i = 0; i < x.size(); ++i) EXPECT_EQ(y[i], x[i] * 10);
  }
  return result;
}

TEST(SimpleFilterFrame, KeepsThePointsOfTheWindowInEveryScan) {
  DataFrame<int, int> const in = frameOf({{99, 100, 150, 200, 201}, {}, {5, 300}});
  DataFrame<int, int> out = frameOf({{1}, {2}, {3}, {4}});  // replaced, not appended to
  // Both window ends are inclusive: 100 and 200 stay, 99 and 201 go. Scans left without points
  // remain as empty scans, so scan numbers do not shift.
  Filter::simpleFilterFrame(in, out, {100, 200});
  EXPECT_EQ(xValues(out), (std::vector<std::vector<int>>{{100, 150, 200}, {}, {}}));
}

TEST(SimpleFilterFrame, ByRangesMergesChainsOfWindows) {
  DataFrame<int, int> const in = frameOf({{9, 10, 20, 21, 30, 31, 40, 50, 51}, {15, 45}});
  struct Case {
    char const* name;
    Windows windows;
    std::vector<std::vector<std::vector<int>>> expected;
  };
  // Windows that share an index become one, so 10-20 and 15-30 give 10-30. Windows 20 and 21 apart
  // by one index do not merge.
  Case const cases[] = {
      {"none", {}, {}},
      {"one", {{10, 20}}, {{{10, 20}, {15}}}},
      {"overlap merges", {{10, 20}, {15, 30}, {40, 50}}, {{{10, 20, 21, 30}, {15}}, {{40, 50}, {45}}}},
      {"adjacent stay apart", {{10, 20}, {21, 30}}, {{{10, 20}, {15}}, {{21, 30}, {}}}},
      {"sorted by last index first", {{40, 50}, {15, 30}, {10, 20}}, {{{10, 20, 21, 30}, {15}}, {{40, 50}, {45}}}},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts with three frames so that the size check below also proves that the output is resized
    // to the number of merged windows.
    std::vector<DataFrame<int, int>> out(3);
    Filter::simpleFilterFrameByRanges(in, out, c.windows);
    ASSERT_EQ(out.size(), c.expected.size());
    for (std::size_t i = 0; i < out.size(); ++i) EXPECT_EQ(xValues(out[i]), c.expected[i]);
  }
}

TEST(IndexRangesFromMZ, ConvertsTruncatesAndMergesTouchingWindows) {
  using qarn::io::mavo::helper::indexRangesFromMZ;
  // release() hands the object over to the boost::shared_ptr, which then owns it.
  boost::shared_ptr<qarn::calibration::ICalibrationTransformator const> const trafo(
      qarn::calibration::createTransformatorTof(2000.0, 0.25, 150.0, 4e5, 0.0).release());
  // Gives the m/z for a chosen, possibly fractional index, so the windows below can be written in
  // terms of indices.
  auto const mzAt = [&](double index) { return trafo->DIndexToMass(index); };
  int const k = 120000;

  // Filled beforehand to show that old content is removed even when there are no windows.
  Windows out{{1, 2}};
  indexRangesFromMZ<int>({}, trafo, out);
  EXPECT_TRUE(out.empty());

  // Touching at index k: merged; k and k + 1: apart.
  indexRangesFromMZ<int>({{mzAt(k - 5.5), mzAt(k + 0.2)}, {mzAt(k + 0.7), mzAt(k + 3.5)}}, trafo, out);
  // Fractions are cut off: k - 5.5 becomes k - 6, k + 0.2 and k + 0.7 both become k, so the two
  // windows share k and merge.
  EXPECT_EQ(out, (Windows{{k - 6, k + 3}}));
  indexRangesFromMZ<int>({{mzAt(k - 5.5), mzAt(k + 0.5)}, {mzAt(k + 1.5), mzAt(k + 3.5)}}, trafo, out);
  EXPECT_EQ(out, (Windows{{k - 6, k}, {k + 1, k + 3}}));

  // A bound whose index is zero or negative becomes 0.
  double const tiny = 1e-9;
  // The last case only means something if this mass really maps to an index at or below zero.
  ASSERT_LE(trafo->MassToDIndex(tiny), 0.0);
  indexRangesFromMZ<int>({{tiny, mzAt(k + 0.5)}}, trafo, out);
  EXPECT_EQ(out, (Windows{{0, k}}));
}

}  // namespace
