/*
 * Tests a view that presents the nested peak lists of an LCMSMap as one flat sequence of peaks,
 * each item also giving access to the cells of its spectrum. The iterators pass over spectra
 * without peaks, can be wrapped for standard algorithms, and can be limited by a query box on
 * nested and outer attributes together.
 */
#include "test_tables.hpp"

#include <datastructures/row_functors.hpp>
#include <datastructures/zoomed_table_view.hpp>

#include <boost/iterator/transform_iterator.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace qarn::algorithm {
namespace {

using View = ZoomedTableView<LCMSMap, tags::Peaklist>;

// Spectra 0 and 1 and 3 have no peaks; 2 and 4 have some.
LCMSMap sparseMap() {
  // Two empty spectra come before the first peak and one lies between the peaks, so both the start
  // and the step across spectra have to skip.
  return LCMSMap({1.f, 2.f, 3.f, 4.f, 5.f}, {0, 1, 2, 3, 4}, {10, 11, 12, 13, 14},
                 {test::peaks({}, {}), test::peaks({}, {}), test::peaks({300.0, 301.0}, {7.f, 3.f}),
                  test::peaks({}, {}), test::peaks({500.0}, {9.f})},
                 {test::fakeTrafo(), test::fakeTrafo(), test::fakeTrafo(), test::fakeTrafo(), test::fakeTrafo()});
}

// The Peaklist attribute itself is absent from the item, because the item is one of its peaks.
TEST(ZoomedView, ItemsCarryNestedThenOuterAttributes) {
  static_assert(std::is_same_v<View::attributes,
                               AttributeList<Attribute<tags::MZ, double>, Attribute<tags::Index, double>,
                                             Attribute<tags::Intensity, float>, Attribute<tags::RT, float>,
                                             Attribute<tags::IndexRT, unsigned long>,
                                             Attribute<tags::SpectrumId, unsigned long>,
                                             Attribute<tags::Trafo, TrafoPtr>>>);
}

TEST(ZoomedView, WalksAllPeaksSkippingEmptySpectra) {
  LCMSMap const map = sparseMap();
  View const view(map);
  std::vector<std::string> seen;
  for (auto it = view.begin(); it != view.end(); ++it) {
    auto item = *it;
    EXPECT_TRUE(it.isInsideQuery());
    EXPECT_EQ(item.get<tags::Trafo>(), map.getRow(item.outerIndex()).get<tags::Trafo>());
    seen.push_back(std::to_string(int(item.get<tags::MZ>())) + "@" + std::to_string(int(item.get<tags::RT>())) + "#" +
                   std::to_string(item.get<tags::SpectrumId>()));
  }
  EXPECT_THAT(seen, testing::ElementsAre("300@3#12", "301@3#12", "500@5#14"));

  // A map whose only spectrum is empty and a map without spectra must both give begin equal to
  // end, so that a loop over them does nothing.
  LCMSMap const none({1.f}, {0}, {0}, {test::peaks({}, {})}, {TrafoPtr()});
  EXPECT_TRUE(View(none).begin() == View(none).end());
  EXPECT_TRUE(View(LCMSMap()).begin() == View(LCMSMap()).end());
}

TEST(ZoomedView, ColumnIteratorsOverAllPeaks) {
  LCMSMap const map = sparseMap();
  View const view(map);
  GetConstRefFromRow<View::attributes, tags::MZ> mz;
  GetConstRefFromRow<View::attributes, tags::Intensity> intensity;
  // The algorithm remembers iterators to earlier positions while another advances, so copies of a
  // view iterator must be independent and remain dereferenceable.
  auto const [mzMin, mzMax] = std::minmax_element(boost::make_transform_iterator(view.begin(), mz),
                                                  boost::make_transform_iterator(view.end(), mz));
  EXPECT_EQ(*mzMin, 300.0);
  EXPECT_EQ(*mzMax, 500.0);
  auto const high = std::max_element(boost::make_transform_iterator(view.begin(), intensity),
                                     boost::make_transform_iterator(view.end(), intensity));
  EXPECT_EQ(*high, 9.f);
}

TEST(ZoomedView, QueryBoxFiltersItems) {
  LCMSMap const map = sparseMap();
  View const view(map);
  using Box = TableRow<AttributeList<Attribute<tags::RT, ClosedInterval<float>>,
                                     Attribute<tags::Intensity, ClosedInterval<float>>>>;
  // RT [0, 4] admits the spectrum at 3, and intensity [5, 100] keeps its peak with 7 but not the
  // one with 3. The peak at m/z 500 has intensity 9 but is lost because its spectrum lies at RT 5.
  Box const box(ClosedInterval<float>(0.f, 4.f), ClosedInterval<float>(5.f, 100.f));
  std::vector<double> seen;
  for (auto it = view.begin(box); it != view.endFor(box); ++it) seen.push_back((*it).get<tags::MZ>());
  EXPECT_THAT(seen, testing::ElementsAre(300.0));
}

TEST(ZoomedView, AdvancingWithoutAQueryBoxIsRefused) {
  LCMSMap const map = sparseMap();
  View const view(map);
  // Built from the view alone, the iterator already stands on the first peak and can be read.
  // Advancing has to test items against a box, and since none was given, the increment must throw.
  zoom::Iterator<View> it(view);
  EXPECT_EQ((*it).get<tags::MZ>(), 300.0);
  try {
    ++it;
    ADD_FAILURE() << "no error";
  } catch (std::runtime_error const& e) {
    EXPECT_STREQ(e.what(), "Trying to call operator() default-constructed isItemInsideBox.");
  }
}

}  // namespace
}  // namespace qarn::algorithm
