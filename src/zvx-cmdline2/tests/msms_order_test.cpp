// The MS/MS outputs of a run are written in the order of the precursors, whatever order their
// concurrent work finishes in: the MGF file and the MS/MS rows of the ".features" file are the
// same bytes and rows on one thread and on all of them, so that users can compare runs by a diff.

#include "child_run.hpp"
#include "example_run.hpp"
#include "one_core.hpp"
#include "result_content.hpp"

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

Outputs runOnce(TempDir const& dir, std::string const& directory, std::string const& config, bool oneCore) {
  RunResult r;
  if (oneCore) {
    OneCore const pinned;
    r = runChild(ZVX_PROGRAM, dir, {"--ff", "4d", "--readconfig", config});
  } else {
    r = runChild(ZVX_PROGRAM, dir, {"--ff", "4d", "--readconfig", config});
  }
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  return {readFile(directory + "/order.mgf"), msmsRows(directory + "/order.d.features")};
}

/// The record numbers ending the TITLE lines ("... #N"), in file order.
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

TEST(MsmsOutputOrder, MgfAndMsmsRowsAreTheSameOnOneThreadAndOnAllAndFollowThePrecursors) {
  TempDir dir;
  auto const generated = generateRun(dir, "order");
  std::string const directory = generated.dDirectory.string();
  std::string const config = writeConfig(dir, directory);
  Outputs const all = runOnce(dir, directory, config, false);
  Outputs const one = runOnce(dir, directory, config, true);
  Outputs const again = runOnce(dir, directory, config, false);

  std::vector<long> const numbers = recordNumbers(all.mgf);
  ASSERT_GE(numbers.size(), 20u) << "enough precursors for several to be in flight at once";
  EXPECT_TRUE(all.mgf == one.mgf) << "the MGF of the run on all cores differs from the one-core run's";
  EXPECT_TRUE(all.mgf == again.mgf) << "two runs on all cores wrote different MGF files";
  EXPECT_EQ(all.msms, one.msms);
  EXPECT_EQ(all.msms, again.msms);
  // The records follow the precursors (their numbers end the TITLE lines).
  for (std::size_t i = 1; i < numbers.size(); ++i) EXPECT_LT(numbers[i - 1], numbers[i]) << "records " << i << " and " << i + 1;

  // The peak lists follow the precursors in the order the source reads them (by precursor id).
  CppSQLite3DB db;
  db.open(directory + "/order.d.features", CppSQLite3DB::OpenMode::ReadOnly);
  std::vector<long long> precursors;
  for (CppSQLite3Query q = db.execQuery("SELECT MIN(PrecursorId) FROM MsmsPeaklistToPrecursor GROUP BY MsmsPeaklistId ORDER BY MsmsPeaklistId");
       !q.eof(); q.nextRow()) {
    precursors.push_back(q.getInt64Field(0));
  }
  ASSERT_GE(precursors.size(), 20u);
  for (std::size_t i = 1; i < precursors.size(); ++i) {
    EXPECT_LE(precursors[i - 1], precursors[i]) << "peak lists " << i << " and " << i + 1;
  }
}

}  // namespace
}  // namespace zvx_test
