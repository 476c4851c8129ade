// Opening a calibration database for reading: every way it fails, the factory's empty result,
// read-only use, the states a reader sees while a writer works, and concurrent reference loading.
#include "reader_test_support.hpp"

#include <calibration-core/transformation/temperature_compensation.hpp>

#include <boost/exception/errinfo_file_name.hpp>
#include <boost/exception/get_error_info.hpp>
#include <boost/filesystem/operations.hpp>
#include <gmock/gmock.h>

#include <sys/stat.h>

#include <barrier>
#include <functional>
#include <fstream>
#include <iterator>
#include <set>
#include <thread>

namespace calibration_reader_test {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
using calibration_writer_test::capturedLog;
using calibration_writer_test::Inspector;

// Expected log lines in these tests are built as a level tag, this prefix and then the message, so
// the trailing colon and space are part of the match.
std::string const channel = "io.calibration.CalibrationReaderSqliteImpl: ";

// Binary mode keeps every byte as stored, so two results can be compared for identity. A file that
// cannot be opened gives an empty string, not an error.
std::string contentOf(std::string const& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class OpeningTest : public ReaderTest {
protected:
  /// The failure of opening `where` with `selector`: the message, and whether the factory gave
  /// nothing for it too; the log of the attempt goes to `log`.
  std::string openingFailure(std::string const& where, CalibrationStateSelector const& selector, std::string* log = nullptr) {
    std::string message;
    // Only this constructor attempt runs inside the capture. The factory call below logs outside
    // it, so a test that inspects `log` sees the lines of one attempt, not two.
    std::string const written = capturedLog([&] { message = failure([&] { CalibrationReaderSqlite(where, selector); }); });
    if (log != nullptr) *log = written;
    // Every test that goes through this helper thereby also checks that the factory turns the same
    // failure into a null pointer instead of throwing.
    EXPECT_EQ(CalibrationReaderSqlite::getCalibrationReaderSqlite(where, selector), nullptr) << message;
    return message;
  }

  // Commits a state holding just one reference transformation, for polarity flag `false`, and
  // returns its id. No frame has a transformation of its own in it.
  std::string writeOneState() {
    return commitState([](CalibrationWriterSqlite& writer) { writer.addReferenceTransformator(false, *tof(100.0, 31000.0, 0.0)); });
  }
};

TEST_F(OpeningTest, PathsThatDoNotLeadToACalibrationFile) {
  qarn::test_support::writeFile(directory + "/plain", "x");
  boost::filesystem::create_directory(directory + "/empty.d");
  struct Case {
    std::string where;
    std::string message;
    std::string logged;
  };
  // The first two cases pin only level and channel of the log line. The third is an absent
  // database in an existing directory, which is logged as information with its full text, not as
  // an error.
  std::vector<Case> const cases = {
      {directory + "/missing.d", "runtime: Specified analysis directory does not exist", "[ERROR] " + channel},
      {directory + "/plain", "runtime: Specified path is not a directory", "[ERROR] " + channel},
      {directory + "/empty.d", "runtime: " + directory + "/empty.d/calibration.sqlite doesn't exist",
       "[INFO ] " + channel + directory + "/empty.d/calibration.sqlite doesn't exist"},
  };
  for (Case const& c : cases) {
    std::string log;
    EXPECT_EQ(openingFailure(c.where, CalibrationStateSelector::useLast(), &log), c.message);
    EXPECT_THAT(log, HasSubstr(c.logged));
  }
  // Nothing was created on the way.
  EXPECT_FALSE(boost::filesystem::exists(directory + "/missing.d"));
  // SQLite can create a database on opening, so an empty directory afterwards shows that the
  // attempt to read did not leave a new file behind.
  EXPECT_TRUE(boost::filesystem::is_empty(directory + "/empty.d"));
}

// Anything but a regular file under the database's name is refused before it is opened, by the
// reader and by the writer: a FIFO would block the open, a device would never end a read.
TEST_F(OpeningTest, ACalibrationFileThatIsNoRegularFileIsRefusedBeforeItIsOpened) {
  struct Case {
    std::string name;
    // Receives the full path of the database file and puts something there that is not a regular
    // file.
    std::function<void(std::string const&)> make;
    std::string said;
  };
  // The device case is a symbolic link to /dev/zero and the expected text names the device, so the
  // check has to look at the target of the link, not at the link itself.
  std::vector<Case> const cases = {
      {"fifo.d", [](std::string const& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, "it is a FIFO"},
      {"device.d", [](std::string const& path) { boost::filesystem::create_symlink("/dev/zero", path); },
       "it is a character device"},
      {"folder.d", [](std::string const& path) { boost::filesystem::create_directory(path); }, "it is a directory"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    std::string const where = directory + "/" + c.name;
    boost::filesystem::create_directory(where);
    std::string const file = where + "/calibration.sqlite";
    c.make(file);
    // For the first case the whole message reads "runtime: ", the path ending in
    // fifo.d/calibration.sqlite, then " is not a regular file: it is a FIFO".
    EXPECT_EQ(openingFailure(where, CalibrationStateSelector::useLast()),
              "runtime: " + file + " is not a regular file: " + c.said);
    EXPECT_EQ(calibration_writer_test::failure([&] { CalibrationWriterSqlite writer(where, "mavo"); }),
              "runtime: " + file + " is not a regular file: " + c.said);
  }
}

TEST_F(OpeningTest, SchemaTypeAndVersion) {
  std::string const key = writeOneState();
  // Selecting by id needs no analysis info, so the failures below come from the schema checks and
  // not from the choice of a state.
  auto const selector = CalibrationStateSelector::useByUUID(key);

  // The steps edit one shared database in sequence. Each value has to be put back before the next
  // check, or the earlier fault would hide the later one.
  sql("UPDATE GlobalMetadata SET Value = 'TIMS-FEATURE' WHERE Key = 'SchemaType'");
  std::string log;
  EXPECT_EQ(openingFailure(directory, selector, &log), "runtime: Schema type 'TIMS-FEATURE' not supported");
  EXPECT_THAT(log, HasSubstr("[ERROR] " + channel + "Schema type 'TIMS-FEATURE' not supported"));
  // A missing row is a different failure from a wrong value: the query for the type finds nothing.
  // Only the start of that message is pinned.
  sql("DELETE FROM GlobalMetadata WHERE Key = 'SchemaType'");
  EXPECT_THAT(openingFailure(directory, selector), StartsWith("runtime: Query result unexpectedly empty"));
  // Restores the type, since otherwise the version check below would not be the one that fails.
  sql("INSERT INTO GlobalMetadata VALUES ('SchemaType', 'CALIBRATION_SQLITE')");

  // The message joins major and minor version, hence "2.0" after only the major was changed.
  sql("UPDATE GlobalMetadata SET Value = '2' WHERE Key = 'SchemaVersionMajor'");
  EXPECT_EQ(openingFailure(directory, selector), "runtime: calibration schema version 2.0 not supported.");
  sql("UPDATE GlobalMetadata SET Value = '1' WHERE Key = 'SchemaVersionMajor'");
  // With major version 1, the minor version does not decide: lower and higher values all open and
  // yield the same state.
  for (char const* minor : {"0", "7", "99"}) {
    sql(std::string("UPDATE GlobalMetadata SET Value = '") + minor + "' WHERE Key = 'SchemaVersionMinor'");
    EXPECT_EQ(CalibrationReaderSqlite(directory, selector).getCalibrationStateId(), key) << minor;
  }
}

TEST_F(OpeningTest, NoMatchingStateAndFilesThatAreNoCalibrationDatabase) {
  std::string const key = writeOneState();
  std::string log;
  // The reason after the fixed beginning comes from the selector. An unknown id is logged as
  // information, unlike the unsupported schema type, which is logged as an error.
  EXPECT_EQ(openingFailure(directory, CalibrationStateSelector::useByUUID("nope"), &log),
            "runtime: No matching calibration state found, reason Calibration state [nope] does not exist");
  EXPECT_THAT(log, HasSubstr("[INFO ] " + channel + "No matching calibration state found, reason "));
  // A state exists here, yet `useLast` cannot be resolved until the selector has been given a
  // frame count through `setAnalysisInfo`.
  EXPECT_EQ(openingFailure(directory, CalibrationStateSelector::useLast()),
            "runtime: No matching calibration state found, reason Failed to set Analysis Info frame count before calling "
            "getUUID");
  // The source is part of the match: the stored state is found below under "mavo", so asking for
  // "acquisition" finds none.
  EXPECT_EQ(openingFailure(directory, CalibrationStateSelector::useLastIncomplete("acquisition")),
            "runtime: No matching calibration state found, reason Found no latest calibration state with source "
            "'acquisition'");

  // A resolved state opens; the errors carry the file.
  EXPECT_EQ(CalibrationReaderSqlite::getCalibrationReaderSqlite(directory, CalibrationStateSelector::useLastIncomplete("mavo"))
                ->getCalibrationStateId(),
            key);
  try {
    CalibrationReaderSqlite(directory, CalibrationStateSelector::useByUUID("nope"));
    ADD_FAILURE();
  } catch (boost::exception const& e) {
    // Must be an ASSERT, because `get_error_info` returns null when the exception carries no file
    // name and the next line dereferences the result.
    ASSERT_NE(boost::get_error_info<boost::errinfo_file_name>(e), nullptr);
    EXPECT_EQ(*boost::get_error_info<boost::errinfo_file_name>(e), file);
  }

  std::string const other = directory + "/other.d";
  boost::filesystem::create_directory(other);
  qarn::test_support::writeFile(other + "/calibration.sqlite", "this is not an SQLite database, it only has the name");
  // Only the error category is pinned here; the wording after it is left open.
  EXPECT_THAT(openingFailure(other, CalibrationStateSelector::useByUUID(key)), StartsWith("sqlite: "));
  // The text file has to go first, or the open below would meet it instead of creating a new
  // database.
  boost::filesystem::remove(other + "/calibration.sqlite");
  {
    // The inner scope closes this connection before the reader opens the file. The result is a
    // valid SQLite database that merely lacks the expected tables, so the failure moves from the
    // file format to the first metadata query.
    CppSQLite3DB empty;
    empty.open(other + "/calibration.sqlite", CppSQLite3DB::OpenMode::ReadWriteCreate);
    empty.execDML("CREATE TABLE Something (x)");
  }
  EXPECT_THAT(openingFailure(other, CalibrationStateSelector::useByUUID(key)), HasSubstr("no such table: GlobalMetadata"));
}

// Callers fall back quietly when nothing matches but report a file they cannot use: only a
// missing state is CalibrationStateNotFoundError.
TEST_F(OpeningTest, OnlyAMissingStateIsStateNotFound) {
  std::string const key = writeOneState();
  EXPECT_THROW(CalibrationReaderSqlite(directory, CalibrationStateSelector::useByUUID("nope")), CalibrationStateNotFoundError);
  // Also counts as a missing state although one is stored, because this selector has been given no
  // analysis info.
  EXPECT_THROW(CalibrationReaderSqlite(directory, CalibrationStateSelector::useFirst()), CalibrationStateNotFoundError);
  // True only for `CalibrationStateNotFoundError`. Any other standard exception and an open that
  // succeeds both give false.
  auto const notFound = [&](CalibrationStateSelector const& selector) {
    try {
      CalibrationReaderSqlite reader(directory, selector);
    } catch (CalibrationStateNotFoundError const&) {
      return true;
    } catch (std::exception const&) {
    }
    return false;
  };
  sql("UPDATE GlobalMetadata SET Value = '2' WHERE Key = 'SchemaVersionMajor'");
  // The id does exist, so what stops this open is the version, and it must not be reported as a
  // missing state.
  EXPECT_FALSE(notFound(CalibrationStateSelector::useByUUID(key)));
  sql("UPDATE GlobalMetadata SET Value = 'OTHER' WHERE Key = 'SchemaType'");
  // Here both the schema and the id are wrong. The schema has to be checked first, otherwise a
  // file that cannot be used would look like one without a match.
  EXPECT_FALSE(notFound(CalibrationStateSelector::useByUUID("nope")));
  qarn::test_support::writeFile(file, "this is not an SQLite database, it only has the name");
  EXPECT_FALSE(notFound(CalibrationStateSelector::useByUUID("nope")));
}

TEST_F(OpeningTest, DebugLineNamesTheStateAndTheQuotedDirectory) {
  // The name holds both a quote and an ampersand because Boost prints paths in quotes with the
  // ampersand as escape character: a"b&c.d becomes a&"b&&c.d.
  std::string const odd = directory + "/a\"b&c.d";
  boost::filesystem::create_directory(odd);
  std::string key;
  {
    // Written by hand rather than through `commitState` because the state belongs in the oddly
    // named directory. The scope ends the writer before the reader opens the database.
    CalibrationWriterSqlite writer(odd, "mavo", options);
    writer.addReferenceTransformator(false, *tof(100.0, 31000.0, 0.0));
    writer.commitTransaction();
    key = writer.getCalibrationStateId();
  }
  std::string const log = capturedLog([&] { CalibrationReaderSqlite(odd, CalibrationStateSelector::useByUUID(key)); });
  EXPECT_THAT(log, HasSubstr("[DEBUG] " + channel + "Using calibration state " + key + " for analysis \"" + directory +
                             "/a&\"b&&c.d\""));
}

TEST_F(OpeningTest, ReadingChangesNothingAndSeesOnlyCommittedStates) {
  // The state holds one of each kind of data the reader is asked for below, and the clones extend
  // frame 1 to frames 2 and 3.
  std::string const committed = commitState([](CalibrationWriterSqlite& writer) {
    writer.setEssentialCalibrationInformation(false, EssentialCalibrationInformation{});
    writer.addLockMassDiagnostics({622.0, 50.0F, {1.0}, {0.001}});
    writer.addReferenceTransformator(false, *tof(100.0, 31000.0, 0.0));
    writer.addFrameTransformators(1, *tof(101.0, 31000.0, 0.0), *calibration_writer_test::mobility(), true);
    writer.cloneFrameMzTransformator(1, 2, 3);
    writer.cloneMobilityTransformator(1, 2, 3);
  });
  // Two snapshots: the raw bytes would reveal even a rewrite that leaves the data alike, while the
  // dump compares the stored content.
  std::string const bytes = contentOf(file);
  std::string const content = calibration_writer_test::dump(file);
  {
    // The scope matters: the reader has to be destroyed before the checks on leftover files and
    // bytes that follow it.
    auto const reader = open(committed);
    for (std::int64_t frame = 1; frame <= 3; ++frame) {
      // The results are dropped on purpose; these calls only exercise the read paths that could
      // touch the file.
      reader->getMzTrafo(frame, false, 20.0, 21.0, true);
      reader->getMobTrafo(frame);
    }
    reader->getReferenceMzTrafo(false);
    reader->getCalibrationInfoBlob(false, "ReferencePeakMasses");
    reader->getLockMassCalibrationDiagnostics();
    // The connection is read-only.
    EXPECT_THAT(failure([&] { reader->getSQLiteDb()->execDML("DELETE FROM CalibrationInfo"); }), HasSubstr("readonly"));
  }
  // Once it is closed, the write-ahead log and shared-memory files of its connection are gone
  // too (the database is in WAL mode); checked before any other connection opens the file.
  for (char const* suffix : {"-wal", "-shm"}) EXPECT_FALSE(boost::filesystem::exists(file + suffix)) << suffix;
  EXPECT_EQ(contentOf(file), bytes);
  EXPECT_EQ(calibration_writer_test::dump(file), content);

  // A writer holds its transaction with a second state of frames 1 to 3.
  auto writer = make();
  // The value 105.0 differs from the 101.0 of the committed state, so a mass computed later tells
  // which of the two states was read.
  writer->addFrameTransformators(1, *tof(105.0, 31000.0, 0.0), *calibration_writer_test::mobility(0.4), true);
  writer->cloneFrameMzTransformator(1, 2, 3);
  writer->cloneMobilityTransformator(1, 2, 3);
  // The id is already known before the commit, which lets the test ask for a state that other
  // connections cannot see yet.
  std::string const pending = writer->getCalibrationStateId();
  CalibrationStateSelector last = CalibrationStateSelector::useLast();
  // Gives the selector the frame count it needs, 3, matching the frames 1 to 3 that both states
  // cover.
  last.setAnalysisInfo(3, true, false, true);
  auto const during = CalibrationReaderSqlite::getCalibrationReaderSqlite(directory, last);
  ASSERT_NE(during, nullptr);
  EXPECT_EQ(during->getCalibrationStateId(), committed);
  EXPECT_EQ(during->getMzTrafo(2)->DIndexToMass(100.0), tof(101.0, 31000.0, 0.0)->DIndexToMass(100.0));
  // Even when named by its id, the uncommitted state counts as not found for another connection.
  EXPECT_EQ(CalibrationReaderSqlite::getCalibrationReaderSqlite(directory, CalibrationStateSelector::useByUUID(pending)), nullptr);

  writer->commitTransaction();
  writer.reset();
  // The same selector object now resolves to the newer state, so the choice is made at each
  // opening and not stored in the selector.
  EXPECT_EQ(CalibrationReaderSqlite::getCalibrationReaderSqlite(directory, last)->getCalibrationStateId(), pending);
  // The reader opened before still reads its own state.
  EXPECT_EQ(during->getMzTrafo(3)->DIndexToMass(100.0), tof(101.0, 31000.0, 0.0)->DIndexToMass(100.0));
}

TEST_F(OpeningTest, TheConnectionOutlivesTheReaderAndAMovedReaderIsEmpty) {
  std::string const key = writeOneState();
  std::shared_ptr<CppSQLite3DB> db;
  {
    CalibrationReaderSqlite reader(directory, CalibrationStateSelector::useByUUID(key));
    CalibrationReaderSqlite moved(std::move(reader));
    EXPECT_EQ(moved.getCalibrationStateId(), key);
    // The use after the move is deliberate: a moved-from reader must answer with a logic error
    // rather than touch the connection it gave away.
    EXPECT_EQ(failure([&] { reader.getCalibrationStateId(); }), "logic: CalibrationReaderSqlite: use of a moved-from reader");
    db = moved.getSQLiteDb();
  }
  // Both readers are destroyed by now, so the query works only because the shared pointer keeps
  // the connection open.
  EXPECT_EQ(db->execScalar("SELECT count(*) FROM CalibrationState"), 1);
}

// ---------------------------------------------------------------------------------------------
// Reference loading: retried after a failure, once per polarity from many threads

TEST_F(OpeningTest, AFailedReferenceLoadIsTriedAgain) {
  MzTrafo const reference = tof(100.0, 31000.0, 2e-5);
  std::string const key = commitState([&](CalibrationWriterSqlite& writer) { writer.addReferenceTransformator(false, *reference); });
  // `quote()` returns each value as an SQL literal, so the row can be pasted into an INSERT later
  // whatever its column types are.
  calibration_writer_test::Rows const row = Inspector(file).rows("SELECT quote(CalibrationState), quote(Id), quote(ModelType), quote(T1), quote(T2), "
                                        "quote(dC1), quote(dC2), quote(C0), quote(C1), quote(C2), quote(C3), quote(C4) FROM "
                                        "RefMzCalibration");
  // An ASSERT, since `row[0]` is used further down.
  ASSERT_EQ(row.size(), 1U);
  sql("DELETE FROM RefMzCalibration");
  // The reader is opened while the row is absent. Opening succeeds regardless, because the
  // reference is loaded only when it is first asked for.
  auto const reader = open(key);
  EXPECT_EQ(messageOf<std::runtime_error>([&] { reader->getReferenceMzTrafo(false); }), "No m/z trafo for id [-1] available");
  // Frame 1 has no transformation of its own, so the request ends at the reference and fails with
  // the same message.
  EXPECT_EQ(messageOf<std::runtime_error>([&] { reader->getMzTrafo(1, false, 20.0, 20.0, false); }),
            "No m/z trafo for id [-1] available");

  std::string values;
  // Joins the literals with a separator before all but the first, in the order of the SELECT
  // above; the INSERT must list its columns in that same order.
  for (std::string const& value : row[0]) values += (values.empty() ? "" : ", ") + value;
  sql("INSERT INTO RefMzCalibration (CalibrationState, Id, ModelType, T1, T2, dC1, dC2, C0, C1, C2, C3, C4) VALUES (" + values + ")");
  // Same reader as before, so the earlier failure must not have been remembered. Comparing bits
  // also shows that the row survived the round trip through text exactly.
  EXPECT_EQ(bitsOf(massesOf(*reader->getReferenceMzTrafo(false))), bitsOf(massesOf(*reference)));
  EXPECT_EQ(bitsOf(massesOf(*reader->getMzTrafo(1, false, 20.0, 20.0, false))), bitsOf(massesOf(*reference)));
}

TEST_F(OpeningTest, ManyThreadsShareOneLoadedReferencePerPolarity) {
  // Only the positive reference carries temperature compensation, so its masses depend on the
  // temperatures passed below, while those of the negative one do not.
  MzTrafo const positive = tofCompensated(100.0, 31000.0, 0.0, {25.0, 30.0}, {0.5, -0.2});
  MzTrafo const negative = tof(99.0, 31100.0, 1e-5);
  std::string const key = commitState([&](CalibrationWriterSqlite& writer) {
    writer.addReferenceTransformator(false, *positive);
    writer.addReferenceTransformator(true, *negative);
  });
  auto const reader = open(key);
  constexpr int threads = 16;
  // Holds all 16 threads until the last arrives, so that their first requests compete for a
  // reference that is not loaded yet.
  std::barrier start(threads);
  // Each thread writes only the elements at its own index, and the vectors are never resized
  // meanwhile, so no lock is needed.
  std::vector<qarn::calibration::ICalibrationTransformatorConstPtr> references(threads);
  std::vector<std::vector<double>> masses(threads);
  std::vector<std::string> errors(threads);
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) {
    // `t` is captured by value because the loop goes on changing it while the threads run.
    pool.emplace_back([&, t] {
      // Odd threads ask for the negative polarity. As the order of calls below depends on `t % 4`,
      // both orders occur for each polarity: threads 0 and 1 start with the frame, 2 and 3 with
      // the reference.
      bool const negativePolarity = t % 2 == 1;
      start.arrive_and_wait();
      // An exception leaving a thread function would end the process, so it is turned into text
      // here and checked after the join.
      errors[t] = failure([&] {
        // Half the threads reach the reference through a frame, half directly.
        if (t % 4 < 2) masses[t] = massesOf(*reader->getMzTrafo(t, negativePolarity, 26.0, 31.0, false));
        references[t] = reader->getReferenceMzTrafo(negativePolarity);
        if (t % 4 >= 2) masses[t] = massesOf(*reader->getMzTrafo(t, negativePolarity, 26.0, 31.0, false));
      });
    });
  }
  // The results may be read only after every thread has been joined.
  for (std::thread& thread : pool) thread.join();
  // Collects addresses, not values: a second load would show up as a second entry even if its
  // numbers were equal.
  std::set<qarn::calibration::ICalibrationTransformator const*> loaded[2];
  for (int t = 0; t < threads; ++t) {
    EXPECT_EQ(errors[t], "<none>") << t;
    loaded[t % 2].insert(references[t].get());
  }
  // One loaded transformation per polarity, the same object for every thread.
  EXPECT_EQ(loaded[0].size(), 1U);
  EXPECT_EQ(loaded[1].size(), 1U);
  // A later request from the main thread must also get the object the threads shared, not a fresh
  // one.
  EXPECT_EQ(*loaded[0].begin(), reader->getReferenceMzTrafo(false).get());
  // The shared reference itself stays uncompensated; the frame request applies the temperatures
  // 26.0 and 31.0, so the expected masses are computed the same way from the original.
  auto const expectedPositive = qarn::calibration::performTemperatureCompensation(*positive, {26.0, 31.0}, nullptr);
  for (int t = 0; t < threads; ++t) {
    EXPECT_EQ(bitsOf(masses[t]), bitsOf(massesOf(t % 2 == 0 ? *expectedPositive : *negative))) << t;
  }
}

}  // namespace
}  // namespace calibration_reader_test
