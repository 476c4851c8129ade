// The process-wide table. Each case runs in a fresh child process (a death test that exits 0 on
// success), so it sees the table's first build whatever ran before it in this program.
#include <chemicaltools/singleton_periodic_table.hpp>

#include "log_capture.hpp"

#include <qarn/test_support/temp_dir.hpp>

#include <gtest/gtest.h>

#include <barrier>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace qarn::algorithm {
namespace {

using test::capturedLog;
using test::countOf;

// Serves as a build counter: a table built without a user file logs this line, so the number of
// occurrences tells how often that happened.
char const* const kNoExtension =
    "[INFO ] qarn.algorithm.PerioTab.InitPerioTabStream: User-defined periodic table extension is empty or file "
    "could not be opened. Proceeding with standard elements.";

// Runs `check` in the child; it returns an empty text on success, else what went wrong.
[[noreturn]] void runChecks(std::function<std::string()> const& check) {
  std::string problem;
  try {
    problem = check();
  } catch (std::exception const& e) {
    // Turned into text so that an unexpected exception ends the child with status 1 and a readable
    // reason instead of terminating it.
    problem = std::string("exception: ") + e.what();
  }
  // Status 0 is what each EXPECT_EXIT below asks for. The function must not return, since a death
  // test whose statement returns counts as failed.
  if (problem.empty()) std::exit(0);
  // The problem goes to stderr because that is the stream a death test collects from the child and
  // shows when the exit status is not the expected one.
  std::fprintf(stderr, "%s\n", problem.c_str());
  std::fflush(stderr);
  std::exit(1);
}

class SingletonPeriodicTableDeathTest : public ::testing::Test {
protected:
  // The "threadsafe" style starts the test program anew for the child. The "fast" style only
  // forks, so the child would inherit a table that an earlier test had already built.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(SingletonPeriodicTableDeathTest, ManyThreadsGetOneTableBuiltOnce) {
  EXPECT_EXIT(runChecks([] {
                constexpr int kThreads = 16;
                std::vector<boost::shared_ptr<PerioTab>> pointers(kThreads);
                std::vector<PerioTab*> references(kThreads);
                std::string const log = capturedLog([&] {
                  // Holds the threads back until all 16 have arrived, so that their first requests
                  // compete for the first build.
                  std::barrier start(kThreads);
                  std::vector<std::thread> threads;
                  for (int i = 0; i < kThreads; ++i) {
                    // The index is captured by value because the loop goes on changing i while the
                    // threads run. Each thread writes only element i of the two vectors, which
                    // therefore need no lock.
                    threads.emplace_back([&, i] {
                      start.arrive_and_wait();
                      // Even threads ask for the pointer first and odd ones for the reference, so
                      // both entry points take part in the race for the build.
                      if (i % 2 == 0) {
                        pointers[i] = SingletonPeriodicTable::GetPerioTabPtr();
                        references[i] = pointers[i].get();
                      } else {
                        references[i] = &SingletonPeriodicTable::GetPerioTab();
                        pointers[i] = SingletonPeriodicTable::GetPerioTabPtr();
                      }
                    });
                  }
                  // Joining inside the capture puts every thread's log lines into the text and
                  // makes both vectors complete before they are read.
                  for (auto& t : threads) t.join();
                });
                std::ostringstream problems;
                if (countOf(log, kNoExtension) != 1) problems << "INFO line not logged exactly once:\n" << log;
                // Equal addresses collapse in the set, so a size of 1 means that all 16 references
                // and all 16 pointers reach the same object.
                std::set<PerioTab*> tables(references.begin(), references.end());
                for (auto const& p : pointers) tables.insert(p.get());
                if (tables.size() != 1) problems << tables.size() << " different tables\n";
                // The entry count without a user file; the tests below expect 3475 once a file has
                // added one element.
                if (pointers[0]->size() != 3474) problems << "table holds " << pointers[0]->size() << " entries\n";
                if (&SingletonPeriodicTable::Instance() != &SingletonPeriodicTable::Instance()) problems << "two instances\n";
                return problems.str();
              }),
              ::testing::ExitedWithCode(0), "");
}

TEST_F(SingletonPeriodicTableDeathTest, ALocationReadsItsFileAndEarlierReferencesStayValid) {
  EXPECT_EXIT(runChecks([] {
                test_support::TempDir dir("chemicaltools-singleton");
                std::string const path = dir.file("user-elements.txt");
                // Describes a single element. The checks below expect it with atomic number 200,
                // two isotopes and the mark of a user-defined element.
                test_support::writeFile(path, "*Xx 2 200 $Xx 2 3 5\n300Xx 300.0123 0.75 3\n301Xx 301.015 0.25 3\n");
                std::ostringstream problems;

                // A plain reference and a shared pointer are both taken before the switch, so that
                // the checks below can tell whether either one was redirected to the new table.
                PerioTab& before = SingletonPeriodicTable::GetPerioTab();
                boost::shared_ptr<PerioTab> const heldBefore = SingletonPeriodicTable::GetPerioTabPtr();
                PerioTab* after = nullptr;
                // Setting the location returns the new table. A pointer receives it because a
                // reference could not be assigned from within the lambda.
                std::string const log = capturedLog([&] { after = &SingletonPeriodicTable::SetUserPSELocation(path); });
                // Only a fragment of the line is searched for, so the message would be noticed
                // whatever level or logger it came with.
                if (countOf(log, "User-defined periodic table extension is empty") != 0) problems << "INFO logged\n";
                if (after == &before) problems << "table not rebuilt\n";
                if (&SingletonPeriodicTable::GetPerioTab() != after) problems << "GetPerioTab hands out another table\n";
                auto const xx = after->GetConstElement("Xx");
                if (!xx || !xx->isUserDefined || xx->atomicNumber != 200 || xx->isotopeCount() != 2) {
                  problems << "Xx not read from the file\n";
                }
                if (after->size() != 3475) problems << "new table holds " << after->size() << " entries\n";
                // The earlier reference and pointer still reach the old table, which never saw the file.
                if (before.GetConstElement("Xx") || !before.GetConstElement("C")) problems << "old table changed\n";
                if (heldBefore.get() != &before) problems << "old pointer moved\n";

                // An empty path stands for no user file. The INFO line shows that the table is
                // built again within this call, not at the next request.
                std::string const resetLog = capturedLog([&] { SingletonPeriodicTable::SetUserPSELocation(""); });
                if (countOf(resetLog, kNoExtension) != 1) problems << "no INFO line after resetting the location\n";
                if (SingletonPeriodicTable::GetPerioTab().GetConstElement("Xx")) problems << "Xx left after reset\n";
                return problems.str();
              }),
              ::testing::ExitedWithCode(0), "");
}

TEST_F(SingletonPeriodicTableDeathTest, AFailedBuildIsNotInstalledAndTheNextRequestBuildsAgain) {
  EXPECT_EXIT(runChecks([] {
                test_support::TempDir dir("chemicaltools-singleton");
                std::string const path = dir.file("broken.txt");
                // The first line is good by itself, as the later rewrite shows; it is the second
                // one that makes the build fail.
                test_support::writeFile(path, "300Xx 300 1 3\n*Yy 1 5 $Yy -2\n");
                std::ostringstream problems;
                // Attempt 0 fails while setting the location, attempt 1 on a plain request. The
                // second failure shows that the path stays set and that neither a partial nor an
                // earlier table is handed out in place of the failed one.
                for (int attempt = 0; attempt < 2; ++attempt) {
                  try {
                    if (attempt == 0) {
                      SingletonPeriodicTable::SetUserPSELocation(path);
                    } else {
                      SingletonPeriodicTable::GetPerioTabPtr();
                    }
                    problems << "attempt " << attempt << " did not throw\n";
                  } catch (std::runtime_error const& e) {
                    // A runtime_error with other words is reported here; an exception of any other
                    // standard type ends up in runChecks, which reports it as well.
                    if (std::string(e.what()) != "Error while reading periodic table stream.") {
                      problems << "unexpected message " << e.what() << "\n";
                    }
                  }
                }
                // The file is replaced under the same path and the location is not set again, so
                // the next request has to read the file anew.
                test_support::writeFile(path, "300Xx 300 1 3\n");
                PerioTab& table = SingletonPeriodicTable::GetPerioTab();
                if (!table.GetConstElement("Xx")) problems << "not rebuilt from the repaired file\n";
                if (table.size() != 3475) problems << "table holds " << table.size() << " entries\n";
                return problems.str();
              }),
              ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace qarn::algorithm
