/*
 * Checks a size-limited log file writer by feeding it XML settings and then comparing the files it
 * leaves on disk with the text expected in them. The helpers turn a few child elements into a
 * configuration tree and build a sink from it; the tests then write lines of known length, so that
 * it is known in advance which write starts a roll-over. The first group covers parsing of sizes,
 * counts, paths and placeholders, the second covers files. Standard error, the environment and the
 * working directory belong to the whole process, so a test that changes one of them also puts it
 * back.
 */
#include "path_placeholders.hpp"
#include "recording_sink.hpp"
#include "rolling_file_sink.hpp"
#include "scoped_env.hpp"
#include "size_text.hpp"
#include "temp_dir.hpp"

#include <boost/property_tree/exceptions.hpp>
#include <boost/system/system_error.hpp>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <thread>

namespace qarn::logging::impl {
namespace {

namespace fs = boost::filesystem;
using test::ScopedEnv;
using test::readFile;
using test::TempDir;
using test::writeFile;

// The text is pasted in unescaped, so it has to be well-formed XML. The parser's root node holds
// <sink> as a child, hence the get_child call. The tree ends with this function, so a sink must
// take what it needs from the element during construction.
std::unique_ptr<RollingFileSink> makeSink(std::string const& children) {
  log_conf tree = test::parseXml("<sink>" + children + "</sink>");
  return std::make_unique<RollingFileSink>(tree.get_child("sink"));
}

// The path goes in unescaped too: a "&" or "<" in it would make the XML parser fail before the
// sink sees it.
std::string pathElement(std::string const& path) { return "<file-path>" + path + "</file-path>"; }

TEST(RollingFileSinkConfig, SizeTexts) {
  // Expected values fall into four groups. Zero stays 0 with a sign or a unit. Small positive
  // sizes are raised to 10240: "+2k" is 2048 bytes and gives 10240, while "00012K" is 12 * 1024 =
  // 12288 and stays. Malformed or negative text gives the default 1024000. So does a value beyond
  // 64 bits: "8E" would be 2^63, one more than the largest int64.
  struct Case {
    char const* text;
    std::int64_t bytes;
  } const cases[] = {
      {"5000", 10240},      {"1M", 1048576},       {"1 MiB", 1048576},   {"1MB", 1048576},
      {"1MiB", 1048576},    {" 10KiB \t", 10240},  {"20971520", 20971520}, {"+2k", 10240},
      {"3G", 3LL << 30},    {"2T", 2LL << 40},     {"1E", 1LL << 60},    {"0", 0},
      {"-0", 0},            {"00012K", 12288},     {"1Mi B", 1024000},   {"1M B", 1024000},
      {"1.5M", 1024000},    {"10m", 1024000},      {"-1", 1024000},      {"", 1024000},
      {"abc", 1024000},     {"1 2", 1024000},      {"8E", 1024000},      {"1Z", 1024000},
      {"0Y", 0},            {"99999999999999999999", 1024000},
  };
  for (auto const& c : cases) EXPECT_EQ(parseMaxFileSize(c.text), c.bytes) << '"' << c.text << '"';
}

TEST(RollingFileSinkConfig, BackupCountTexts) {
  // Zero, negative and malformed counts give the default 10, as does 2147483648, one past the
  // int32 maximum. A plus sign and leading zeros are accepted, but a leading space is not, unlike
  // in the size texts.
  struct Case {
    char const* text;
    std::int32_t count;
  } const cases[] = {{"0", 10},       {"-2", 10}, {" 5", 10}, {"5x", 10},         {"+5", 5},
                     {"005", 5},      {"1", 1},   {"", 10},   {"2147483648", 10}, {"2147483647", 2147483647}};
  for (auto const& c : cases) EXPECT_EQ(parseMaxBackups(c.text), c.count) << '"' << c.text << '"';
}

TEST(RollingFileSinkConfig, ElementValuesAndInvalidRollingType) {
  TempDir dir;
  auto sink = makeSink(pathElement(dir.file("a.log")) +
                       "<max-file-size>1MiB</max-file-size><max-backups>+3</max-backups>"
                       "<rolling-type>steady-rotate</rolling-type>");
  EXPECT_EQ(sink->maxFileSize(), 1048576);
  EXPECT_EQ(sink->maxBackups(), 3);
  EXPECT_EQ(sink->rollingType(), RollingFileSink::RollingType::steadyRotate);

  // The rolling type is matched by case, so "Steady-Rotate" is reported and replaced by the
  // default instead of making construction fail. This element also leaves out size and count,
  // which shows their defaults.
  testing::internal::CaptureStderr();
  auto defaulted = makeSink(pathElement(dir.file("b.log")) + "<rolling-type>Steady-Rotate</rolling-type>");
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("WARN in [qarn-logconf:"), std::string::npos) << err;
  EXPECT_NE(err.find("] - Invalid rolling-type provided: Steady-Rotate\n"), std::string::npos) << err;
  EXPECT_EQ(defaulted->rollingType(), RollingFileSink::RollingType::resetOldest);
  EXPECT_EQ(defaulted->maxFileSize(), 1024000);
  EXPECT_EQ(defaulted->maxBackups(), 10);
}

TEST(RollingFileSinkConfig, BackupPaths) {
  TempDir dir;
  // The slot number goes before the last extension, so "run.tar.gz" keeps "tar" in its stem, and a
  // name without an extension gets the number at its end.
  struct Case {
    char const* file;
    char const* backup3;
  } const cases[] = {{"run.log", "run.bak_3.log"}, {"run", "run.bak_3"}, {"run.tar.gz", "run.tar.bak_3.gz"}};
  for (auto const& c : cases) {
    auto sink = makeSink(pathElement(dir.file(c.file)));
    EXPECT_EQ(sink->getBackupPath(3), dir.path() / c.backup3);
  }
}

TEST(RollingFileSinkConfig, PlaceholderExpansion) {
  // These guards must live until the last expansion below; at the end of the test they put the old
  // values back, also for variables that were not set before.
  ScopedEnv home("HOME", "/home/a");
  ScopedEnv xdg("XDG_DATA_HOME", "/xdg/data");
  ScopedEnv unset("QARN_TEST_NOT_SET", nullptr);
  ScopedEnv self("QARN_TEST_SELF", "${env:QARN_TEST_SELF}");
  ScopedEnv nested("QARN_TEST_NESTED", "${pid}");
  std::string pid = std::to_string(::getpid());
  // The expected text is lower-case hexadecimal without a "0x" prefix.
  std::ostringstream xpid;
  xpid << std::hex << ::getpid();
  std::string exeHome = fs::read_symlink("/proc/self/exe").parent_path().string();
  // Three kinds of odd input behave differently. An unknown name, or "env:" with no name, stays as
  // text and the scan goes on behind it. A "$" without "{" ends the expansion, so the valid ${pid}
  // after it stays too. A variable that is not set becomes an empty text.
  struct Case {
    std::string path;
    std::string expanded;
  } const cases[] = {
      {"${user.home}/logs/${pid}.log", "/home/a/logs/" + pid + ".log"},
      {"/x/${xpid}", "/x/" + xpid.str()},
      {"${user.data.home}/l", "/xdg/data/l"},
      {"${exe.home}/l", exeHome + "/l"},
      {"/tmp/a$b/${pid}.log", "/tmp/a$b/${pid}.log"},
      {"/tmp/${unknown}/${pid}.log", "/tmp/${unknown}/" + pid + ".log"},
      {"/tmp/${env:}/x", "/tmp/${env:}/x"},
      {"${env:QARN_TEST_NOT_SET}x", "x"},
      {"/l/${pid", "/l/${pid"},
      {"/l/$", "/l/$"},
      // Substituted values are never expanded again: no endless self-reference.
      {"/l/${env:QARN_TEST_SELF}", "/l/${env:QARN_TEST_SELF}"},
      {"/l/${env:QARN_TEST_NESTED}", "/l/${pid}"},
  };
  for (auto const& c : cases) {
    // Expansion changes its argument in place, so it works on a copy and the original stays
    // available for the failure message.
    std::string path = c.path;
    expand_variables(path);
    EXPECT_EQ(path, c.expanded) << c.path;
  }
  // Unlike an unknown name, which is left as text, this placeholder makes the expansion throw.
  std::string talvek = "${talvek.sys.data.home}/x.log";
  EXPECT_THROW(expand_variables(talvek), boost::system::system_error);

  // Two values of 20000 characters and two slashes make 40002 characters, a length that the
  // expansion refuses with an exception instead of cutting the path.
  ScopedEnv huge("QARN_TEST_HUGE", std::string(20000, 'h').c_str());
  std::string tooLong = "/${env:QARN_TEST_HUGE}/${env:QARN_TEST_HUGE}";
  EXPECT_THROW(expand_variables(tooLong), std::runtime_error);
}

TEST(RollingFileSink, ConstructionFailuresAndPlainFileName) {
  TempDir dir;
  // The file path has no default: without the element, the property tree's own exception comes
  // through.
  EXPECT_THROW(makeSink("<max-backups>3</max-backups>"), boost::property_tree::ptree_bad_path);
  EXPECT_THROW(makeSink(pathElement("${talvek.sys.data.home}/x.log")), boost::system::system_error);
  try {
    makeSink(pathElement(dir.path().string()));  // a folder cannot be opened as a file
    ADD_FAILURE() << "folder accepted as log file";
  } catch (fs::filesystem_error const& e) {
    EXPECT_NE(std::string(e.what()).find("Failed to open file for writing"), std::string::npos);
    // The expected code is EIO, not the EISDIR that the system gives when a folder is opened for
    // writing.
    EXPECT_EQ(e.code().value(), EIO);
    EXPECT_EQ(e.path1(), dir.path());
  }
  // Missing folders are created; a plain file name lives in the working directory.
  makeSink(pathElement(dir.file("deep/er/x.log")))->write(Event{"x\n", Level::INFO});
  EXPECT_EQ(readFile(dir.file("deep/er/x.log")), "x\n");
  fs::path cwd = fs::current_path();
  fs::current_path(dir.path());
  auto plain = makeSink(pathElement("run.log"));
  // The working directory is put back before the write, so the text reaches the temporary folder
  // only if the file was bound when the sink was built.
  fs::current_path(cwd);
  plain->write(Event{"plain\n", Level::INFO});
  EXPECT_EQ(readFile(dir.file("run.log")), "plain\n");
}

// One line is 6001 bytes with its newline. Under a limit of 10240 the file is still small enough
// after one line, but after two it holds 12002 bytes, so the third write rolls it over.
std::string line(char tag) { return std::string(6000, tag) + "\n"; }

// A relative path names the file in the working directory of the sink's construction; a later
// change of directory must neither stop the roll-over nor make it rename files elsewhere.
TEST(RollingFileSink, RelativePathStaysBoundToTheFolderOfConstruction) {
  TempDir dir;
  TempDir elsewhere;
  // A file of the same name in the other folder is the bait: a sink that looked up its relative
  // path again at roll-over would rename this one.
  writeFile(elsewhere.file("run.log"), "not ours\n");
  fs::path cwd = fs::current_path();
  fs::current_path(dir.path());
  auto sink = makeSink(pathElement("run.log") + "<max-file-size>10240</max-file-size>");
  fs::current_path(elsewhere.path());
  for (char tag : std::string("abc")) sink->write(Event{line(tag), Level::INFO});
  fs::current_path(cwd);
  EXPECT_TRUE(readFile(dir.file("run.bak_0.log")) == line('a') + line('b'));
  EXPECT_TRUE(readFile(dir.file("run.log")) == line('c'));
  EXPECT_EQ(readFile(elsewhere.file("run.log")), "not ours\n");
  EXPECT_FALSE(fs::exists(elsewhere.file("run.bak_0.log")));
}

TEST(RollingFileSink, ResetOldestFillsSlotsRoundRobin) {
  TempDir dir;
  std::string file = dir.file("r.log");
  std::string cfg = pathElement(file) + "<max-file-size>10240</max-file-size><max-backups>3</max-backups>";
  {
    // The inner scope destroys this sink before the next one is built on the same path, as after a
    // program restart.
    auto sink = makeSink(cfg);
    // Two lines fit; the third write finds the file too large and rolls over first.
    for (char tag : std::string("abcdefghij")) sink->write(Event{line(tag), Level::INFO});
    // Roll-overs happen before c, e, g and i. They fill slots 0, 1 and 2 with ab, cd and ef, and
    // the fourth returns to slot 0, where gh replaces ab.
    EXPECT_EQ(readFile(sink->getBackupPath(0).string()), line('g') + line('h'));
    EXPECT_EQ(readFile(sink->getBackupPath(1).string()), line('c') + line('d'));
    EXPECT_EQ(readFile(sink->getBackupPath(2).string()), line('e') + line('f'));
    EXPECT_EQ(readFile(file), line('i') + line('j'));
  }
  // A new sink appends to the existing file, rolls it over at once and starts at slot 0 again.
  auto restarted = makeSink(cfg);
  // The position in the round is not kept across sinks. Slot 0 held gh, the newest backup, and it
  // is overwritten although cd in slot 1 is older.
  restarted->write(Event{line('k'), Level::INFO});
  EXPECT_EQ(readFile(restarted->getBackupPath(0).string()), line('i') + line('j'));
  EXPECT_EQ(readFile(file), line('k'));
}

TEST(RollingFileSink, UndeletableSlotIsSetAside) {
  for (char const* type : {"reset-oldest", "steady-rotate"}) {
    TempDir dir;
    std::string file = dir.file("u.log");
    auto sink = makeSink(pathElement(file) + "<max-file-size>10240</max-file-size><max-backups>1</max-backups>"
                         "<rolling-type>" + type + "</rolling-type>");
    // A non-empty folder in the backup slot cannot be deleted, only renamed.
    fs::path slot = sink->getBackupPath(0);
    fs::create_directories(slot / "keep");
    testing::internal::CaptureStderr();
    // With a single slot, the write of c is the one roll-over here, and it meets the blocked slot.
    // The messages must appear, yet no line may be lost.
    for (char tag : std::string("abc")) sink->write(Event{line(tag), Level::INFO});
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Error when trying to delete old log file: " + slot.string() + "\n"), std::string::npos) << err;
    EXPECT_NE(err.find("So we rename it to filename: " + slot.string()), std::string::npos) << err;
    EXPECT_EQ(readFile(slot.string()), line('a') + line('b')) << type;
    EXPECT_EQ(readFile(file), line('c')) << type;
    // Exactly one folder must still contain "keep": the obstacle was moved as a whole, neither
    // emptied nor copied.
    int asideFolders = 0;
    for (auto const& entry : fs::directory_iterator(dir.path()))
      asideFolders += fs::is_directory(entry.path()) && fs::exists(entry.path() / "keep");
    EXPECT_EQ(asideFolders, 1) << type;
  }
}

TEST(RollingFileSink, SteadyRotateShiftsBackups) {
  for (int backups : {1, 3}) {
    TempDir dir;
    std::string file = dir.file("s.log");
    auto sink = makeSink(pathElement(file) + "<max-file-size>10k</max-file-size><max-backups>" + std::to_string(backups) +
                         "</max-backups><rolling-type>steady-rotate</rolling-type>");
    for (char tag : std::string("abcdefghij")) sink->write(Event{line(tag), Level::INFO});
    EXPECT_EQ(readFile(file), line('i') + line('j'));
    // Slot 0 holds the newest backup here, and older ones move up by one at each roll-over. With
    // three slots ab falls off the end; with one slot just gh is left.
    std::string expected[3] = {line('g') + line('h'), line('e') + line('f'), line('c') + line('d')};
    for (int i = 0; i < backups; ++i) EXPECT_EQ(readFile(sink->getBackupPath(i).string()), expected[i]) << backups;
    // Slots count from 0, so the index equal to the count is the first that must not exist.
    EXPECT_FALSE(fs::exists(sink->getBackupPath(backups)));
  }
}

TEST(RollingFileSink, ZeroLimitNeverRolls) {
  TempDir dir;
  for (char const* size : {"0", "-0"}) {
    std::string file = dir.file(std::string("z") + size + ".log");
    auto sink = makeSink(pathElement(file) + "<max-file-size>" + size + "</max-file-size>");
    // 300 lines make 1800300 bytes, well past the default limit of 1024000, so a zero mistaken for
    // "use the default" would show up as a backup.
    for (int i = 0; i < 300; ++i) sink->write(Event{line('z'), Level::INFO});
    EXPECT_EQ(fs::file_size(file), 300u * 6001u);
    EXPECT_FALSE(fs::exists(sink->getBackupPath(0)));
  }
}

// Only the backups that exist are moved: an accepted "max-backups" of 2147483647 must not make
// a roll-over visit every slot. Files that merely look like backups stay where they are.
TEST(RollingFileSink, SteadyRotateWithTheLargestBackupCountMovesOnlyExistingBackups) {
  TempDir dir;
  std::string file = dir.file("s.log");
  auto sink = makeSink(pathElement(file) +
                       "<max-file-size>10k</max-file-size><max-backups>2147483647</max-backups>"
                       "<rolling-type>steady-rotate</rolling-type>");
  ASSERT_EQ(sink->maxBackups(), 2147483647);
  // Slots 0 to 6 are empty, so a shift that stopped at the first gap would leave this file behind.
  // Four roll-overs must carry it from 7 to 11.
  writeFile(sink->getBackupPath(7).string(), "old 7");
  // The names differ from a real backup by a leading zero, a non-digit, another stem and a missing
  // number. Each file contains its own name, so a move or an overwrite is noticed.
  for (char const* name : {"s.bak_01.log", "s.bak_x.log", "t.bak_0.log", "s.bak_.log"}) writeFile(dir.file(name), name);

  // Four roll-overs: before the lines c, e, g and i.
  for (char tag : std::string("abcdefghij")) sink->write(Event{line(tag), Level::INFO});
  EXPECT_EQ(readFile(file), line('i') + line('j'));
  std::string const expected[] = {line('g') + line('h'), line('e') + line('f'), line('c') + line('d'), line('a') + line('b')};
  for (unsigned i = 0; i < 4; ++i) EXPECT_EQ(readFile(sink->getBackupPath(i).string()), expected[i]) << i;
  EXPECT_FALSE(fs::exists(sink->getBackupPath(4)));
  EXPECT_FALSE(fs::exists(sink->getBackupPath(7)));
  EXPECT_EQ(readFile(sink->getBackupPath(11).string()), "old 7");
  for (char const* name : {"s.bak_01.log", "s.bak_x.log", "t.bak_0.log", "s.bak_.log"}) EXPECT_EQ(readFile(dir.file(name)), name);
}

// A log file removed or renamed from outside (by hand, by a log rotation) is noticed at the
// next write, and the configured path is opened again, folders included.
TEST(RollingFileSink, RemovedOrRenamedFileIsOpenedAgainAtTheConfiguredPath) {
  // Size 0 is tested as well because the check for a missing file must not depend on roll-over
  // being switched on.
  for (char const* size : {"10240", "0"}) {
    TempDir dir;
    std::string file = dir.file("logs/gone.log");
    auto sink = makeSink(pathElement(file) + "<max-file-size>" + size + "</max-file-size>");
    sink->write(Event{"a\n", Level::INFO});

    // On POSIX systems an open descriptor outlives the removal of its name, so without a check the
    // sink would go on writing into a file nobody can find.
    fs::remove(file);
    testing::internal::CaptureStderr();
    sink->write(Event{"b\n", Level::INFO});
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(readFile(file), "b\n") << size;
    EXPECT_NE(err.find("Log file was removed or replaced from outside, opening it again: " + file + "\n"), std::string::npos)
        << err;

    sink->write(Event{"c\n", Level::INFO});
    fs::rename(file, dir.file("logs/moved.log"));
    testing::internal::CaptureStderr();
    sink->write(Event{"d\n", Level::INFO});
    testing::internal::GetCapturedStderr();
    // The renamed file keeps what was written before the move, and d must not follow it there.
    EXPECT_EQ(readFile(dir.file("logs/moved.log")), "b\nc\n") << size;
    EXPECT_EQ(readFile(file), "d\n") << size;

    fs::remove_all(dir.file("logs"));
    testing::internal::CaptureStderr();
    sink->write(Event{"e\n", Level::INFO});
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(readFile(file), "e\n") << size;
    // Opening the path again does not count as a roll-over, so no slot is used.
    EXPECT_FALSE(fs::exists(sink->getBackupPath(0))) << size;
  }
}

TEST(RollingFileSink, ConcurrentWritersLoseNoLine) {
  TempDir dir;
  std::string file = dir.file("c.log");
  // A line is 301 bytes, so a file takes about 35 of them and 800 lines need some 22 roll-overs.
  // With 1000 slots none is reused; the default of 10 would overwrite backups and spoil the count.
  auto sink = makeSink(pathElement(file) + "<max-file-size>10240</max-file-size><max-backups>1000</max-backups>");
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&sink, t] {
      // Each thread writes its own letter, so a line mixing two threads can be recognised below.
      for (int i = 0; i < 100; ++i) sink->write(Event{std::string(300, char('a' + t)) + "\n", Level::INFO});
    });
  for (auto& th : threads) th.join();
  int lines = 0;
  // The current file and the backups are counted together, since the order of the threads decides
  // which line ends up where.
  for (auto const& entry : fs::directory_iterator(dir.path())) {
    std::istringstream in(readFile(entry.path().string()));
    std::string l;
    while (std::getline(in, l)) {
      ++lines;
      ASSERT_EQ(l.size(), 300u);
      ASSERT_EQ(l.find_first_not_of(l[0]), std::string::npos);
    }
  }
  EXPECT_EQ(lines, 800);
}

}  // namespace
}  // namespace qarn::logging::impl
