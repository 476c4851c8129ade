// Where the facade finds or builds the cache of an acquisition, and when it reuses one.

#include "facade_fixture.hpp"

#include <qdx2sql/cache_build_stop.hpp>
#include <qdx2sql/qdx2sql_errors.hpp>
#include <qarn/test_support/temp_dir.hpp>

#include <sqlite/cppsqlite3.hpp>

#include <boost/filesystem/operations.hpp>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <regex>

namespace {

namespace fs = boost::filesystem;
using cache_test::Acquisition;
using facade_test::DirectoryRefusingCreation;
using facade_test::entriesOf;
using facade_test::facadeLines;
using facade_test::minimalPrefs;
using qarn::io::Qdx2Sql;
using qarn::test_support::capturedLog;

// Checks where a cache is placed, when it is reused and what remains on disk afterwards. A typical
// test builds a cache, changes the acquisition or the cache behind the facade's back, opens it
// again inside capturedLog, and then compares the log, the folder listing and the spectrum count.
// The list here is the full listing of a folder with a cache; the cache is its last entry, and
// tests that expect no cache drop that entry, so the order matters. Two tests change process-wide
// state, TMPDIR and the build stop, and put it back through local objects with destructors.
const std::vector<std::string> kAcquisitionEntries = {"analysis.qdx", "analysis.qdx_idx", "analysis.qdx_xtr",
                                                      "analysis.sqlite"};

// lstat describes the entry itself and not what a link points to. A path that cannot be read gives
// 0. Comparing the number before and after an opening shows whether the file was replaced, even by
// one with the same content.
ino_t inodeOf(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return 0;
  return st.st_ino;
}

// The expected count comes from the options the acquisition was made with, not from a cache, so a
// cache with missing spectra cannot confirm itself.
int spectraOf(const Acquisition& a) { return static_cast<int>(qdxsynth::Synthesizer(a.options()).spectrumCount()); }

// Edits a cache without the facade. The connection is local, so it is gone before the caller opens
// the acquisition again.
void execOn(const std::string& path, const std::string& sql) {
  CppSQLite3DB db;
  db.open(path, CppSQLite3DB::OpenMode::ReadWrite);
  db.execDML(sql);
}

TEST(CachePlacement, BuildsBesideTheDataAndReusesAnUnchangedCache) {
  Acquisition a(Acquisition::small());
  std::string log = capturedLog([&] {
    Qdx2Sql facade = facade_test::open(a.directory());
    EXPECT_EQ(facade.getSQLiteDBFileName(), fs::path(a.cacheFile()));
  });
  EXPECT_NE(log.find("Generating new SQLite cache in analysis directory: " + a.cacheFile()), std::string::npos) << facadeLines(log);
  EXPECT_EQ(entriesOf(a.directory()), kAcquisitionEntries);
  const ino_t built = inodeOf(a.cacheFile());

  fs::path cacheFile;
  // Starts as true so that the later check for false shows that the call really set it.
  bool temporary = true;
  log = capturedLog([&] {
    auto db = Qdx2Sql::getValidSQLiteCache(a.mainFile(), cacheFile, &temporary, minimalPrefs());
    EXPECT_EQ(db->execScalar("SELECT COUNT(*) FROM Spectra"), spectraOf(a));
  });
  EXPECT_NE(log.find("Existing SQLite cache seems to be okay; re-using."), std::string::npos) << facadeLines(log);
  // A reuse must not be followed by a build, so the absence of the build message is checked as
  // well.
  EXPECT_EQ(log.find("Generating"), std::string::npos) << facadeLines(log);
  EXPECT_FALSE(temporary);
  EXPECT_EQ(cacheFile, fs::path(a.cacheFile()));
  EXPECT_EQ(inodeOf(a.cacheFile()), built);
}

// One reason to reject an existing cache. The change is applied to an acquisition that already has
// a cache, then the acquisition is opened with prefs, and reason must appear in the log of that
// opening.
struct RebuildCase {
  const char* name;
  std::function<void(const Acquisition&)> change;
  Qdx2Sql::VariablesPrefs prefs;
  const char* reason;
};

TEST(CachePlacement, RebuildsAChangedOrForeignCacheInPlace) {
  // Two of the changes do nothing: there the files stay as they are and the request alone makes
  // the cache unsuitable. The name "it's new" carries a quote, so it also shows that such a name
  // survives being stored and looked up. The last three cases differ on disk (empty, not a
  // database, no Info row) but must end in the same message.
  const RebuildCase cases[] = {
      {"extra file one byte longer", [](const Acquisition& a) { std::ofstream(a.extraFile(), std::ios::app) << 'x'; },
       minimalPrefs(), "was generated for differently-sized QDX/XTR/IDX => inconsistent."},
      {"other schema version", [](const Acquisition& a) { execOn(a.cacheFile(), "UPDATE Info SET SchemaVersion='1.6.1'"); },
       minimalPrefs(), "The SQLite cache has an incompatible schema version (1.6.1)."},
      {"missing requested variable", [](const Acquisition&) {}, minimalPrefs({"it's new"}),
       "Caller requested the optional variable 'it's new' not requested previously in the SQLite cache."},
      {"all variables asked for", [](const Acquisition&) {}, Qdx2Sql::VariablesPrefs{2, {}},
       "Caller requests all variables, but SQLite cache has only minimal set."},
      {"empty file", [](const Acquisition& a) { std::ofstream(a.cacheFile(), std::ios::trunc); }, minimalPrefs(),
       "The SQLite cache has no readable schema information."},
      {"foreign file", [](const Acquisition& a) { std::ofstream(a.cacheFile(), std::ios::trunc) << "not a database\n"; },
       minimalPrefs(), "The SQLite cache has no readable schema information."},
      {"no Info row", [](const Acquisition& a) { execOn(a.cacheFile(), "DELETE FROM Info"); }, minimalPrefs(),
       "The SQLite cache has no readable schema information."},
  };
  for (const RebuildCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case gets its own acquisition, so no change carries over into the next one.
    Acquisition a(Acquisition::small());
    facade_test::open(a.directory());
    c.change(a);
    const std::string log = capturedLog([&] {
      Qdx2Sql facade = facade_test::open(a.mainFile(), c.prefs);
      EXPECT_EQ(facade.getSQLiteDB()->execScalar("SELECT COUNT(*) FROM Spectra"), spectraOf(a));
    });
    EXPECT_NE(log.find(c.reason), std::string::npos) << facadeLines(log);
    EXPECT_NE(log.find("Generating new SQLite cache in analysis directory"), std::string::npos) << facadeLines(log);
    // The rebuilt cache takes the old name, and no build file or journal may remain beside it.
    EXPECT_EQ(entriesOf(a.directory()), kAcquisitionEntries);
    // The rebuilt cache is reused by the same request.
    const std::string again = capturedLog([&] { facade_test::open(a.mainFile(), c.prefs); });
    EXPECT_NE(again.find("re-using"), std::string::npos) << facadeLines(again);
  }
}

TEST(CachePlacement, ARebuildRemovesAJournalLeftBesideTheOldCache) {
  Acquisition a(Acquisition::small());
  facade_test::open(a.directory());
  // A version that does not match makes the next opening rebuild instead of reuse.
  execOn(a.cacheFile(), "UPDATE Info SET SchemaVersion='0'");
  // SQLite finds a rollback journal by its name, the database name plus "-journal". One left from
  // the old cache would lie beside the new file as if it belonged to it.
  std::ofstream(a.cacheFile() + "-journal") << std::string(4096, 'j');
  facade_test::open(a.directory());
  EXPECT_EQ(entriesOf(a.directory()), kAcquisitionEntries);
  // A further opening must accept the rebuilt cache, so removing the journal did not cost its
  // validity.
  const std::string log = capturedLog([&] { facade_test::open(a.directory()); });
  EXPECT_NE(log.find("re-using"), std::string::npos) << facadeLines(log);
}

TEST(CachePlacement, ACacheWithAllVariablesOrTheRequestedNamesSuitsTheCaller) {
  Acquisition a(Acquisition::small());
  facade_test::open(a.directory(), minimalPrefs({"it's", "b"}));
  // No name, one of the two, and both: the cache holds at least what is asked for each time. The
  // names are a set, so their order plays no part.
  for (const auto& requested : std::vector<std::set<std::string>>{{}, {"it's"}, {"b", "it's"}}) {
    const std::string log = capturedLog([&] { facade_test::open(a.directory(), minimalPrefs(requested)); });
    EXPECT_NE(log.find("re-using"), std::string::npos) << facadeLines(log);
  }
  Acquisition all(Acquisition::small());
  facade_test::open(all.directory(), Qdx2Sql::VariablesPrefs{2, {}});
  // A cache built for all variables suits any requested name, even one that is no known variable.
  const std::string log = capturedLog([&] { facade_test::open(all.directory(), minimalPrefs({"anything"})); });
  EXPECT_NE(log.find("re-using"), std::string::npos) << facadeLines(log);
}

TEST(CachePlacement, ALinkOrDirectoryAtTheCacheNameIsNeverFollowedWrittenOrRemoved) {
  // Both kinds of entry occupy the cache name without being a regular file, and both must send the
  // cache to the temporary folder.
  for (const bool link : {true, false}) {
    SCOPED_TRACE(link ? "link" : "directory");
    Acquisition a(Acquisition::small());
    qarn::test_support::TempDir elsewhere("qdx2sql-target");
    const std::string target = (elsewhere.path() / "victim").string();
    std::ofstream(target) << "keep me";
    if (link) {
      fs::create_symlink(target, a.cacheFile());
    } else {
      fs::create_directory(a.cacheFile());
    }
    // Outlives the block, because the temporary cache may only be checked for deletion after the
    // facade is closed.
    fs::path used;
    {
      Qdx2Sql facade = facade_test::open(a.directory());
      used = facade.getSQLiteDBFileName();
      EXPECT_EQ(used.parent_path(), fs::temp_directory_path());
      EXPECT_EQ(facade.getSQLiteDB()->execScalar("SELECT COUNT(*) FROM Spectra"), spectraOf(a));
    }
    // Asking with symlink_status also notices a dangling link, so the name itself must be gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(used)));
    EXPECT_EQ(fs::symlink_status(a.cacheFile()).type(), link ? fs::symlink_file : fs::directory_file);
    // In the link case this shows that nothing was written through the link to its target.
    std::ifstream in(target);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep me");
  }
}

TEST(CachePlacement, ADirectoryThatCannotTakeTheCacheGetsATemporaryOneDeletedByTheLastHolder) {
  Acquisition a(Acquisition::small());
  const DirectoryRefusingCreation refusing(a.directory());
  fs::path used;
  // The connection and the clone are declared outside the lambda so that they outlive the facade
  // they come from.
  std::shared_ptr<CppSQLite3DB> holder;
  std::optional<Qdx2Sql> clone;
  const std::string log = capturedLog([&] {
    Qdx2Sql facade = facade_test::open(a.directory(), minimalPrefs(), refusing);
    used = facade.getSQLiteDBFileName();
    holder = facade.getSQLiteDB();
    clone.emplace(facade.clone());
  });
  EXPECT_NE(log.find("write-protected"), std::string::npos) << facadeLines(log);
  EXPECT_NE(log.find("Generating new SQLite cache in tmpdir: " + used.string()), std::string::npos) << facadeLines(log);
  EXPECT_EQ(used.parent_path(), fs::temp_directory_path());
  EXPECT_TRUE(std::regex_match(used.filename().string(),
                               std::regex("[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-qdx\\.sqlite")));
  // The mask keeps the permission bits; 0600 means that the owner alone may read and write the
  // file in the shared temporary folder.
  EXPECT_EQ((fs::status(used).permissions() & 0777), 0600);
  // The expected listing without its last entry, the cache: the refused attempt leaves nothing in
  // the folder.
  EXPECT_EQ(entriesOf(a.directory()), std::vector<std::string>(kAcquisitionEntries.begin(), kAcquisitionEntries.end() - 1));

  EXPECT_TRUE(fs::exists(used));  // the facade is gone; the clone and the holder keep it
  clone.reset();
  EXPECT_TRUE(fs::exists(used));
  // The connection must still answer queries after both the facade and the clone are gone.
  EXPECT_EQ(holder->execScalar("SELECT COUNT(*) FROM Spectra"), spectraOf(a));
  // The last holder is released inside the capture because the deletion, and its log line, happen
  // at that moment.
  const std::string released = capturedLog([&] { holder.reset(); });
  EXPECT_FALSE(fs::exists(used));
  EXPECT_NE(released.find("after last user finished."), std::string::npos) << facadeLines(released);
}

TEST(CachePlacement, AFailedOpeningDeletesTheTemporaryCacheItBuilt) {
  Acquisition a(Acquisition::small());
  const DirectoryRefusingCreation refusing(a.directory());
  // The temporary folder of this test alone, so that the caches of tests running beside it do not
  // show up in its listing.
  const qarn::test_support::TempDir privateTemporary("qdx-tmp");
  // The value is copied before setenv runs, since the pointer from getenv may not stay valid after
  // the environment changes.
  const std::string previous = std::getenv("TMPDIR") != nullptr ? std::getenv("TMPDIR") : "";
  // An unset variable and an empty one give the same string, so this flag decides between setting
  // and unsetting it later.
  const bool hadPrevious = std::getenv("TMPDIR") != nullptr;
  ::setenv("TMPDIR", privateTemporary.path().string().c_str(), 1);
  // The destructor restores the variable on every way out, including the early return of a failing
  // ASSERT. It is declared after the private folder and so runs before that folder is removed.
  struct Restore {
    std::string value;
    bool had;
    ~Restore() {
      if (had) ::setenv("TMPDIR", value.c_str(), 1);
      else ::unsetenv("TMPDIR");
    }
  } const restore{previous, hadPrevious};
  // The comparison of listings means something only if the temporary folder is really the private
  // one, so the test ends here otherwise.
  ASSERT_EQ(fs::temp_directory_path(), fs::path(privateTemporary.path().string()));
  auto temporaryCaches = [] {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(fs::temp_directory_path())) {
      if (std::regex_match(e.path().filename().string(), std::regex(".*-qdx\\.sqlite"))) names.push_back(e.path().string());
    }
    // A directory iterator has no fixed order; sorting lets the two listings be compared directly.
    std::sort(names.begin(), names.end());
    return names;
  };
  const auto before = temporaryCaches();
  std::string log;
  // The calibration state "gone" does not exist, so the constructor throws. No facade comes into
  // being that could delete the cache later, so the failed opening has to do it.
  EXPECT_THROW(log = capturedLog([&] {
                 Qdx2Sql(a.directory(),
                         Qdx2Sql::CalibrationPrefs{qarn::io::calibration::CalibrationStateSelector::useByUUID("gone"), false},
                         minimalPrefs(), refusing);
               }),
               qarn::io::Qdx2SqlCalibrationStateError);
  EXPECT_EQ(temporaryCaches(), before);
}

// A stop asked before a build begins (the program is stopped while it sets up the run) ends the
// build before it creates its file: nothing is left in the directory for the stopped program.
TEST(CachePlacement, AStopAskedBeforeTheBuildLeavesNoBuildFile) {
  Acquisition a(Acquisition::small());
  // The stop is requested while no build runs, with a wait of zero; it stays in force for the
  // build that follows.
  qarn::io::qdx2sql::CacheBuildStop::stopAndWait(std::chrono::milliseconds(0));
  // The stop applies to the whole process. Without this reset, also after a failed check, later
  // tests that build a cache would get CacheBuildStopped.
  struct Reset {
    ~Reset() { qarn::io::qdx2sql::CacheBuildStop::reset(); }
  } const reset;
  EXPECT_THROW(facade_test::open(a.directory()), qarn::io::qdx2sql::CacheBuildStopped);
  EXPECT_EQ(entriesOf(a.directory()), std::vector<std::string>(kAcquisitionEntries.begin(), kAcquisitionEntries.end() - 1));
}

TEST(CachePlacement, AnOutdatedCacheInADirectoryThatCannotTakeANewOneStaysAsItWas) {
  Acquisition a(Acquisition::small());
  // This opening may write to the folder and leaves a cache there; the appended byte then makes
  // that cache outdated.
  facade_test::open(a.directory());
  std::ofstream(a.extraFile(), std::ios::app) << 'x';
  // The bytes are taken after the acquisition changed and before the refused opening, so any write
  // to the old cache would show up.
  const auto before = cache_test::fileBytes(a.cacheFile());
  const DirectoryRefusingCreation refusing(a.directory());
  fs::path used;
  {
    Qdx2Sql facade = facade_test::open(a.directory(), minimalPrefs(), refusing);
    used = facade.getSQLiteDBFileName();
  }
  EXPECT_EQ(used.parent_path(), fs::temp_directory_path());
  EXPECT_FALSE(fs::exists(used));
  EXPECT_EQ(cache_test::fileBytes(a.cacheFile()), before);
}

TEST(CachePlacement, TwoProcessesOpeningOneAcquisitionAtOnceBothEndWithAValidCache) {
  Acquisition a(Acquisition::small());
  // Both children are started before either is waited for, so that their openings can overlap.
  std::vector<pid_t> children;
  for (int i = 0; i < 2; ++i) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child reports through its exit status, because a failed check recorded in its own memory
    // would not reach the parent. It leaves with _exit, so the destructor of the acquisition does
    // not run in the child and cannot remove the folder that the other processes still use.
    // Facade, connection and query are closed earlier, at the end of the try block.
    if (pid == 0) {
      // Starts as failure, so an exception or a wrong result both reach the parent as a nonzero
      // status.
      int status = 1;
      try {
        Qdx2Sql facade = facade_test::open(a.directory());
        auto db = facade.getSQLiteDB();
        CppSQLite3Query q = db->execQuery("SELECT SchemaVersion FROM Info");
        // The literal has to match the schema version that a build writes, so it changes together
        // with it.
        if (!q.eof() && std::string(q.getStringField(0)) == "1.6.2d" &&
            db->execScalar("SELECT COUNT(*) FROM Spectra") == spectraOf(a)) {
          status = 0;
        }
      } catch (...) {
      }
      ::_exit(status);
    }
    children.push_back(pid);
  }
  for (const pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // A child killed by a signal has no exit status, so a normal exit is required first.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  // Whichever process finished second, a single cache and no build file may remain.
  EXPECT_EQ(entriesOf(a.directory()), kAcquisitionEntries);
  const std::string log = capturedLog([&] { facade_test::open(a.directory()); });
  EXPECT_NE(log.find("re-using"), std::string::npos) << facadeLines(log);
}

TEST(CachePlacement, MissingAcquisitionsFailBeforeAnyCacheIsTouched) {
  qarn::test_support::TempDir empty("qdx2sql-empty");
  EXPECT_THROW(facade_test::open((empty.path() / "nothing").string()), qarn::io::Qdx2SqlFileNotFoundError);
  // Here the folder exists but holds no acquisition; it must fail with the same error as a missing
  // path.
  EXPECT_THROW(facade_test::open(empty.path().string()), qarn::io::Qdx2SqlFileNotFoundError);
  EXPECT_TRUE(fs::is_empty(empty.path()));
}

}  // namespace
