/*
 * Cuts small hand-made LCMSMaps to a box of m/z, retention time and intensity and compares what is
 * left, then checks how the three intervals of such a box are read from a parameter set. Most cut
 * tests start from the same three-spectrum map and pass the intervals in the order m/z, RT,
 * intensity. The parameter tests first declare the definitions on a set, optionally override
 * values, and hand the set to the body before asking it for intervals.
 */
#include "log_capture.hpp"
#include "test_tables.hpp"

#include <datastructures/extract_lcms_map_subset.hpp>
#include <datastructures/make_extract_lcms_subset_parameters.hpp>
#include <datastructures/subset.hpp>

#include <parameters/parameter_set.hpp>

#include <boost/any.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace qarn::io::mavo {
// Defined empty here so that a test can construct the argument that process takes; the intervals
// expected from that call depend on the parameters alone.
class MsInputInfo {};
}  // namespace qarn::io::mavo

namespace qarn::algorithm {
namespace {

using DI = ClosedInterval<double>;
using FI = ClosedInterval<float>;
constexpr double maxD = std::numeric_limits<double>::max();
constexpr float maxF = std::numeric_limits<float>::max();
constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// RT 10, 20, 30; peaks at m/z 100, 200, 300 with intensities 0, 5, 50 in the first two spectra.
LCMSMap map3() {
  // Spectrum 101 has a NaN intensity at m/z 200. A NaN fails every ordered comparison, so that
  // peak is expected to disappear even from the widest box. Spectrum 102 holds one peak at 250,
  // which lets a box such as m/z [100, 200] miss it.
  return LCMSMap({10.f, 20.f, 30.f}, {0, 1, 2}, {100, 101, 102},
                 {test::peaks({100.0, 200.0, 300.0}, {0.f, 5.f, 50.f}), test::peaks({100.0, 200.0}, {5.f, nan}),
                  test::peaks({250.0}, {1.f})},
                 {test::fakeTrafo(), test::fakeTrafo(), test::fakeTrafo()});
}

// Reduces a spectrum to its id and m/z values, so that expected results can be written as short
// literals and compared with ==.
struct Kept {
  unsigned long spectrum;
  std::vector<double> mz;
  bool operator==(Kept const&) const = default;
};

// A spectrum left without peaks still gives an entry with an empty m/z list, which keeps it
// distinguishable from a spectrum that was dropped.
std::vector<Kept> kept(LCMSMap const& m) {
  std::vector<Kept> out;
  for (auto row : m)
    out.push_back({row.get<tags::SpectrumId>(), row.get<tags::Peaklist>().getColumn<tags::MZ>()});
  return out;
}

TEST(ExtractLCMSMapSubset, CutsToTheBoxWithBoundsIncluded) {
  struct Case {
    char const* name;
    DI mz;
    FI rt;
    FI intensity;
    std::vector<Kept> expected;
  };
  // The RT interval alone decides which spectra stay; m/z and intensity only thin out their peaks.
  // With intensity [5, 5], spectrum 100 keeps its peak at 200, spectrum 101 the one at 100, and
  // spectrum 102, whose peak has intensity 1, stays with no peaks.
  Case const cases[] = {
      {"defaults keep everything but NaN intensities", {0, maxD}, {0, inf}, {0, maxF},
       {{100, {100, 200, 300}}, {101, {100}}, {102, {250}}}},
      {"RT bounds and m/z bounds are inside", {100, 200}, {10, 20}, {0, maxF}, {{100, {100, 200}}, {101, {100}}}},
      {"spectrum in RT range without peaks in range is kept empty", {260, 280}, {0, inf}, {0, maxF},
       {{100, {}}, {101, {}}, {102, {}}}},
      {"intensity bounds", {0, maxD}, {0, inf}, {5, 5}, {{100, {200}}, {101, {100}}, {102, {}}}},
      {"reversed RT bounds drop every spectrum", {0, maxD}, {30, 10}, {0, maxF}, {}},
  };
  for (auto const& c : cases) {
    LCMSMap const in = map3();
    LCMSMap out = map3();  // replaced, not appended to
    ExtractLCMSMapSubset().process(in, c.mz, c.rt, c.intensity, out);
    EXPECT_EQ(kept(out), c.expected) << c.name;
  }
}

TEST(ExtractLCMSMapSubset, KeptPeaksKeepEveryColumnWhereverTheBoxCutsTheList) {
  // m/z box [200, 400]: lists cut nowhere, at the start, in the middle, at the end, everywhere.
  auto list = [](std::vector<double> mz, std::vector<double> index, std::vector<float> intensity) {
    return Peaklist(std::move(mz), std::move(index), std::move(intensity));
  };
  std::vector<Peaklist> const lists = {
      list({200, 300, 400}, {1, 2, 3}, {1, 2, 3}),
      list({100, 300, 400}, {4, 5, 6}, {4, 5, 6}),
      list({200, 500, 400}, {7, 8, 9}, {7, 8, 9}),
      list({200, 300, 450}, {10, 11, 12}, {10, 11, 12}),
      list({150, 450}, {13, 14}, {13, 14}),
  };
  // Index and intensity number the peaks from 1 to 14, so a column cut at another place than m/z
  // would show. The third list is not ascending in m/z: 500 falls out between 200 and 400, leaving
  // 7 and 9, so finding the first and last match would not be enough.
  std::vector<Peaklist> const expected = {
      list({200, 300, 400}, {1, 2, 3}, {1, 2, 3}),
      list({300, 400}, {5, 6}, {5, 6}),
      list({200, 400}, {7, 9}, {7, 9}),
      list({200, 300}, {10, 11}, {10, 11}),
      list({}, {}, {}),
  };
  std::vector<float> rt;
  std::vector<unsigned long> index;
  std::vector<unsigned long> spectrum;
  std::vector<TrafoPtr> trafos;
  for (std::size_t i = 0; i < lists.size(); ++i) {
    rt.push_back(10.f * static_cast<float>(i + 1));
    index.push_back(i);
    spectrum.push_back(100 + i);
    trafos.push_back(test::fakeTrafo());
  }
  LCMSMap const in(std::move(rt), std::move(index), std::move(spectrum), lists, std::move(trafos));
  LCMSMap out;
  ExtractLCMSMapSubset().process(in, {200, 400}, {0, inf}, {0, maxF}, out);
  ASSERT_EQ(out.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(out.getRow(i).get<tags::Peaklist>(), expected[i]) << i;
}

TEST(ExtractLCMSMapSubset, KeptSpectraShareTheirTransformationAndKeepTheirCells) {
  LCMSMap const in = map3();
  LCMSMap out;
  // RT [15, 40] drops the spectrum at 10, so output row 0 is input row 1 and output row 1 is input
  // row 2. IndexRT must stay 2 there: cells are carried over, not renumbered.
  ExtractLCMSMapSubset().process(in, {150, 350}, {15, 40}, {0, maxF}, out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out.getRow(0).get<tags::Trafo>(), in.getRow(1).get<tags::Trafo>());
  EXPECT_EQ(out.getRow(1).get<tags::IndexRT>(), 2u);
  EXPECT_EQ(out.getRow(1).get<tags::RT>(), 30.f);
  EXPECT_EQ(out.getRow(1).get<tags::Peaklist>().getRow(0).get<tags::Index>(), 100.0);
}

TEST(ExtractLCMSMapSubset, LogsTheBoxAtDebug) {
  LCMSMap out;
  // The intervals go in as m/z, RT, intensity, but the message names RT first; the distinct
  // numbers expose a swap.
  std::string log = test::capturedLog([&] { ExtractLCMSMapSubset().process(map3(), {1, 2}, {3, 4}, {5, 6}, out); });
  EXPECT_THAT(log, testing::HasSubstr("[DEBUG] qarn.algorithm.ExtractLCMSMapSubset: Extracting view from LCMSMap: rt "
                                      "in [3, 4], mz in [1, 2], intensity in [5, 6]\n"));
}

TEST(ItemInside, WithoutABoxItRefusesToAnswer) {
  LCMSMap const in = map3();
  // Default construction leaves the functor without a box, and calling it must throw rather than
  // silently accept or reject the row.
  subset::itemInside<LCMSMapQueryBox> inside;
  try {
    inside(in.getRow(0));
    ADD_FAILURE() << "no error";
  } catch (std::runtime_error const& e) {
    EXPECT_STREQ(e.what(), "Trying to call operator() default-constructed itemInside.");
  }
}

TEST(MakeExtractLcmsSubsetParameters, DeclaresSixParametersWithFullRangeDefaults) {
  qarn::mavo::ParameterSet set("subset");
  MakeExtractLcmsSubsetParameters::getParameterDefinition(set);
  EXPECT_EQ(set.getParameterValue<double>("rtLower"), 0.0);
  EXPECT_EQ(set.getParameterValue<double>("rtUpper"), maxD);
  EXPECT_EQ(set.getParameterValue<double>("mzUpper"), maxD);
  EXPECT_EQ(set.getParameterValue<float>("intensityLower"), 0.f);
  EXPECT_EQ(set.getParameterValue<float>("intensityUpper"), maxF);
  // mzLower is held as a double, and boost::any_cast does not convert between arithmetic types, so
  // asking for a float throws.
  EXPECT_THROW(set.getParameterValue<float>("mzLower"), boost::bad_any_cast);

  MakeExtractLcmsSubsetParameters body;
  body.setParameters(set);
  DI mz;
  FI rt;
  FI intensity;
  body.process(qarn::io::mavo::MsInputInfo(), mz, rt, intensity);
  EXPECT_EQ(mz, DI(0, maxD));
  EXPECT_EQ(rt.lower, 0.f);
  // The rtUpper default is the largest double, which does not fit into the float interval, so the
  // upper RT bound becomes infinity instead.
  EXPECT_EQ(rt.upper, inf);
  EXPECT_EQ(intensity, FI(0, maxF));
}

TEST(MakeExtractLcmsSubsetParameters, ReadsTheConfiguredBounds) {
  qarn::mavo::ParameterSet set("subset");
  MakeExtractLcmsSubsetParameters::getParameterDefinition(set);
  // Each boost::any carries the exact type its parameter is read as: double for the RT and m/z
  // bounds, float for intensity. Bounds that are not set here keep their defaults, as the expected
  // intervals show.
  set.setParameterValue("rtLower", boost::any(12.5));
  set.setParameterValue("mzUpper", boost::any(900.0));
  set.setParameterValue("intensityLower", boost::any(3.f));
  MakeExtractLcmsSubsetParameters body;
  body.setParameters(set);
  EXPECT_EQ(body.rtInterval().lower, 12.5f);
  EXPECT_EQ(body.mzInterval(), DI(0, 900));
  EXPECT_EQ(body.intensityInterval(), FI(3, maxF));
}

}  // namespace
}  // namespace qarn::algorithm
