// How the writer node hands features and clusters to the ".features" writer: chunk boundaries of
// the feature pass and of the unassigned pass, seen through a writer that only counts rows.
#include <zorvex/feature_writer.hpp>

#include "deisotoping_result_fixture.hpp"
#include "feature_writer_test_support.hpp"

#include <mavo/datatypes/dummy_meta_data.hpp>
#include <qarn/test_support/temp_dir.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace zorvex_test;
namespace tf = qarn::io::timsfeature;

/// The calls a RecordingWriter received, as "<call> <rows>".
std::vector<std::string> g_calls;

/// Stands in for the ".features" writer: records each call with its row count and creates the
/// file it is given, so that the node can move it into place.
class RecordingWriter {
public:
  RecordingWriter(boost::filesystem::path const& path, std::string const&) {
    qarn::test_support::writeFile(path.string(), "");
  }
  void insertTimsClusters(tf::ClusterTable const& clusters, bool) { record("clusters", clusters.size()); }
  void insertFeature(tf::FeatureTable const& features) { record("features", features.size()); }
  void insertPrecursorInformation(std::vector<qarn::algorithm::PrecursorInfo> const& p) { record("precursors", p.size()); }
  void insertPrecursorFeatureMapping(tf::PrecursorFeatureAssignment const& a) { record("assignment", a.size()); }
  void insertProcessingParameters(std::vector<tf::ProcessingParameter> const& p, bool) { record("parameters", p.size()); }
  void close() { record("close", 0); }

private:
  static void record(char const* call, std::size_t rows) { g_calls.push_back(std::string(call) + " " + std::to_string(rows)); }
};

using Body = qarn::zvx::FeatureWriter<cd::TimsInputClusterTable, RecordingWriter>;

std::vector<std::string> callsFor(std::size_t features, std::size_t components) {
  qarn::test_support::TempDir dir("zorvex-chunks");
  qarn::io::mavo::MsInputInfo info;
  info.fileName = dir.file("analysis.tdf");
  info.analysisName = "run.d";
  g_calls.clear();
  Body const body = makeWriterBody<Body>(true, false);
  qarn::mavo::DummyMetaData meta;
  body.consume(info, makeManyClusters(features, components), {}, meta);
  return g_calls;
}

/// The calls expected for feature chunks of the given sizes (each feature with one new cluster)
/// and unassigned chunks of the given sizes.
std::vector<std::string> expected(std::vector<std::size_t> const& featureChunks,
                                  std::vector<std::size_t> const& unassignedChunks) {
  std::vector<std::string> calls;
  for (std::size_t n : featureChunks) {
    calls.push_back("clusters " + std::to_string(n));
    calls.push_back("features " + std::to_string(n));
  }
  for (std::size_t n : unassignedChunks) calls.push_back("clusters " + std::to_string(n));
  for (char const* tail : {"precursors 0", "assignment 0", "parameters 0", "close 0"}) calls.push_back(tail);
  return calls;
}

TEST(FeatureWriterChunks, AFullChunkHoldsOneMoreThanTheLimitInBothPasses) {
  struct Case {
    std::size_t features;
    std::size_t components;
    std::vector<std::size_t> featureChunks;
    std::vector<std::size_t> unassignedChunks;
  };
  Case const cases[] = {
      {25000, 25000, {10001, 10001, 4998}, {0, 0, 0}},
      {10001, 10001, {10001, 0}, {0, 0}},
      {0, 3, {0}, {3}},
      // Unassigned chunks close after 10001 and 20002 examined rows, whatever they hold: ids 20000
      // and 20001 fall into the second, the rest into the last.
      {20000, 25000, {10001, 9999}, {0, 2, 4998}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(std::to_string(c.features) + " features, " + std::to_string(c.components) + " components");
    EXPECT_EQ(callsFor(c.features, c.components), expected(c.featureChunks, c.unassignedChunks));
  }
}

TEST(FeatureWriterChunks, ResultWithoutComponentTableHasNoUnassignedPass) {
  qarn::test_support::TempDir dir("zorvex-chunks");
  qarn::io::mavo::MsInputInfo info;
  info.fileName = dir.file("analysis.tdf");
  info.analysisName = "run.d";
  TimsMap map;
  g_calls.clear();
  Body const body = makeWriterBody<Body>(true, false);
  qarn::mavo::DummyMetaData meta;
  body.consume(info, map, {}, meta);
  EXPECT_EQ(g_calls, expected({0}, {}));
}

}  // namespace
