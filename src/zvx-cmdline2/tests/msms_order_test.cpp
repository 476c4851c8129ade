// The MS/MS outputs of a run are written in the order of the precursors, whatever order their
// concurrent work finishes in: the MGF file and the MS/MS rows of the ".features" file are the
// same bytes and rows on one thread and on all of them, so that users can compare runs by a diff.

#include "child_run.hpp"
#include "example_run.hpp"
#include "one_core.hpp"
#include "result_content.hpp"

#include <qdxsynth/generator.hpp>
#include <qdxsynth/options.hpp>
#include <sqlite/cppsqlite3_db.hpp>
#include <sqlite/cppsqlite3_query.hpp>

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace zvx_test {
namespace {

struct Outputs {
  std::string mgf;
  std::string msms;
};

/// One run of the finder `ff` ("4d" or "3d"), on one core or on all; its MGF bytes and MS/MS rows.
Outputs runOnce(TempDir const& dir, std::string const& ff, std::string const& config, std::string const& stem, bool oneCore) {
  RunResult r;
  if (oneCore) {
    OneCore const pinned;
    r = runChild(ZVX_PROGRAM, dir, {"--ff", ff, "--readconfig", config});
  } else {
    r = runChild(ZVX_PROGRAM, dir, {"--ff", ff, "--readconfig", config});
  }
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  return {readFile(stem + ".mgf"), msmsRows(stem + ".d.features")};
}

/// The record numbers ending the TITLE lines ("... #N"), in file order; -1 for a title without.
std::vector<long> recordNumbers(std::string const& mgf) {
  std::vector<long> numbers;
  std::string const title = "\nTITLE=";
  for (std::size_t at = mgf.find(title); at != std::string::npos; at = mgf.find(title, at + 1)) {
    std::size_t const end = mgf.find('\n', at + 1);
    std::size_t const hash = mgf.rfind(" #", end);
    numbers.push_back(hash == std::string::npos || hash < at ? -1 : std::stol(mgf.substr(hash + 2, end - hash - 2)));
  }
  return numbers;
}

/// Runs on all cores, on one core and on all cores again write the same MGF bytes and MS/MS rows,
/// and both follow the precursors in the order the MS/MS source reads them.
void expectOutputsInPrecursorOrder(TempDir const& dir, std::string const& ff, std::string const& config, std::string const& stem,
                                   std::size_t minRecords) {
  Outputs const all = runOnce(dir, ff, config, stem, false);
  Outputs const one = runOnce(dir, ff, config, stem, true);
  Outputs const again = runOnce(dir, ff, config, stem, false);

  std::vector<long> const numbers = recordNumbers(all.mgf);
  ASSERT_GE(numbers.size(), minRecords) << "enough precursors for several to be in flight at once";
  EXPECT_TRUE(all.mgf == one.mgf) << "the MGF of the run on all cores differs from the one-core run's";
  EXPECT_TRUE(all.mgf == again.mgf) << "two runs on all cores wrote different MGF files";
  EXPECT_EQ(all.msms, one.msms);
  EXPECT_EQ(all.msms, again.msms);
  // The records follow the precursors (their numbers end the TITLE lines; a precursor assigned
  // to several features writes a record for each, one after the other).
  for (std::size_t i = 1; i < numbers.size(); ++i) EXPECT_LE(numbers[i - 1], numbers[i]) << "records " << i << " and " << i + 1;

  // So do the peak lists (by the precursors they belong to).
  CppSQLite3DB db;
  db.open(stem + ".d.features", CppSQLite3DB::OpenMode::ReadOnly);
  std::vector<long long> precursors;
  for (CppSQLite3Query q = db.execQuery("SELECT MIN(PrecursorId) FROM MsmsPeaklistToPrecursor GROUP BY MsmsPeaklistId ORDER BY MsmsPeaklistId");
       !q.eof(); q.nextRow()) {
    precursors.push_back(q.getInt64Field(0));
  }
  ASSERT_GE(precursors.size(), minRecords);
  for (std::size_t i = 1; i < precursors.size(); ++i) {
    EXPECT_LE(precursors[i - 1], precursors[i]) << "peak lists " << i << " and " << i + 1;
  }
}

TEST(MsmsOutputOrder, FourDimensionalRunsWriteTheSameOutputsInPrecursorOrderOnOneThreadAndOnAll) {
  TempDir dir;
  auto const generated = generateRun(dir, "order");
  std::string const directory = generated.dDirectory.string();
  expectOutputsInPrecursorOrder(dir, "4d", writeConfig(dir, directory), directory + "/order", 20);
}

TEST(MsmsOutputOrder, ThreeDimensionalRunsWriteTheSameOutputsInPrecursorOrderOnOneThreadAndOnAll) {
  TempDir dir;
  qdxsynth::Options options;
  options.threads = 1;
  auto const generated = qdxsynth::generate(options, dir.path().string() + "/order.d");
  std::string const directory = generated.dDirectory.string();
  expectOutputsInPrecursorOrder(dir, "3d", writeConfigFrom(ZVX_EXAMPLE_3D_CONFIG, dir, directory), directory + "/order", 10);
}

}  // namespace
}  // namespace zvx_test
