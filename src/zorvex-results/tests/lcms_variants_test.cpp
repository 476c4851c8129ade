// The LC-MS variants of the converter and the writer node: no mobility anywhere, so the file gets
// the fixed mobility of data without mobility.
#include <zorvex/feature_writer.hpp>
#include <zorvex/mini_features_converter.hpp>

#include "feature_writer_test_support.hpp"

#include <mavo/datatypes/dummy_meta_data.hpp>
#include <qarn/test_support/temp_dir.hpp>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <vector>

namespace {

namespace cd = qarn::algorithm::cluster_deisotoping;
namespace tags = qarn::algorithm::tags;
using qarn::algorithm::ClosedInterval;
using LcmsMap = cd::DeisotopedClusterMap<cd::LcmsInputClusterTable>;

/// One feature over two LC-MS component clusters (ids 10 and 11), the first monoisotopic.
LcmsMap lcmsResult() {
  LcmsMap map;
  // The table has to exist before the rows are added and before the cluster is built, since the
  // handles below refer to it by table pointer and row index.
  map.m_componentTable = boost::make_shared<cd::LcmsComponentTable>();
  for (std::uint64_t i = 0; i < 2; ++i) {
    double const mz = 400.0 + static_cast<double>(i);
    // For i = 1 this gives id 11, m/z 401 and the interval 400.99 to 401.01. The peak list is
    // empty, which is why the writer test expects a RawPeakCount of 0 although raw peaks are
    // switched on.
    map.m_componentTable->push_back(cd::LcmsComponentTable::row_type(
        10 + i, mz, 30.0f, 100.0f, ClosedInterval<double>(mz - 0.01, mz + 0.01), ClosedInterval<float>(29.0f, 31.0f),
        cd::LcmsPeakList()));
  }
  LcmsMap::cluster_type c;
  c.m_charge = 1;
  c.m_monoMz = 400.0;
  c.m_compoundRt = 30.0f;
  c.m_rtInterval = ClosedInterval<float>(29.0f, 31.0f);
  // Spans both members: 400 - 0.01 up to 401 + 0.01.
  c.m_mzInterval = ClosedInterval<double>(399.99, 401.01);
  c.m_peakIntensity = 100.0f;
  c.m_rtFwhm = 1.0f;
  for (std::size_t m = 0; m < 2; ++m) {
    // Each member gets its own isotope intensity in the same pass, which keeps the two lists
    // equally long and matched by index.
    c.m_components.push_back(LcmsMap::cluster_type::handle_type(map.m_componentTable, m));
    c.m_isotopeIntensities.push_back(10.0f);
  }
  // A new handle to row 0 of the same table, equal to the first member's handle. This is what
  // yields the flags true, false in the converter test.
  c.m_monoisotopicComponent = LcmsMap::cluster_type::handle_type(map.m_componentTable, 0);
  map.m_clusters.push_back(std::move(c));
  return map;
}

TEST(LcmsVariants, ConverterFillsTheTableWithoutMobility) {
  qarn::zvx::MiniFeatures3d features;
  qarn::zvx::TriggerPrecursorAssignmentMap assignments;
  qarn::zvx::MiniFeaturesConverter<qarn::zvx::FeatureFinder3d, cd::LcmsInputClusterTable>().process(lcmsResult(), features,
                                                                                                    assignments);
  // Stops the test here if the table is empty, because getRow(0) below needs a row.
  ASSERT_EQ(features.size(), 1u);
  auto const& info = features.getRow(0).get<qarn::zvx::FeatureInfoTag>();
  EXPECT_EQ(info.isotopes.getColumn<tags::MZ>(), (std::vector<double>{400.0, 401.0}));
  EXPECT_EQ(info.isotopes.getColumn<qarn::zvx::MonoisotopicFlag>(), (std::vector<bool>{true, false}));
}

TEST(LcmsVariants, WriterGivesClustersAndFeaturesTheFixedMobility) {
  qarn::test_support::TempDir dir("zorvex-lcms");
  qarn::io::mavo::MsInputInfo info;
  // The output is later read from the folder of this input file, under the analysis name plus
  // ".features", so both fields decide where the test finds it.
  info.fileName = dir.file("analysis.qdx");
  info.analysisName = "lc.d";
  using Body = qarn::zvx::FeatureWriter<cd::LcmsInputClusterTable>;
  Body body = zorvex_test::makeWriterBody<Body>(true, true);
  qarn::mavo::DummyMetaData meta;
  // Consumes one result without precursor assignments. The commit has to follow before the file is
  // queried under its final name.
  body.consume(info, lcmsResult(), {}, meta);
  body.commit();
  std::string const file = dir.file("lc.d.features");
  using Rows = std::vector<std::vector<double>>;
  // ClusterId holds the component ids 10 and 11 rather than row numbers. Sorting by Id fixes the
  // row order, which SQL would otherwise leave open.
  EXPECT_EQ(zorvex_test::queryNumbers(file, "SELECT ClusterId, Mobility, Mobility_lower, Mobility_upper, RawPeakCount "
                                            "FROM LcTimsMsCluster ORDER BY Id"),
            (Rows{{10, 0.05, 0.0, 0.1, 0}, {11, 0.05, 0.0, 0.1, 0}}));
  // The numbers are compared exactly. The upper bound 0.10000000149011612 is the float nearest to
  // 0.1 widened to double, whereas the cluster table above gives the double 0.1.
  EXPECT_EQ(zorvex_test::queryNumbers(file, "SELECT Mobility, Mobility_lower, Mobility_upper FROM LcTimsMsFeature"),
            (Rows{{0.05, 0.0, 0.10000000149011612}}));
}

}  // namespace
