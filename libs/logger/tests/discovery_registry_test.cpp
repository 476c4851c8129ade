// Configuration search and registry, each case in a fresh process of the probe program.
#include "probe_runner.hpp"

#include <qarn/sys/configuration_files.hpp>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <sstream>

namespace qarn::logging::test {
namespace {

using Env = std::vector<std::pair<std::string, std::string>>;

// A configuration whose root level tells which document was used.
std::string rootAt(char const* level) {
  return std::string("<qarn-logconf><sink name=\"console\" class=\"qarn.logging.ConsoleSink\"/><root level=\"") + level +
         "\"><sink ref=\"console\"/></root></qarn-logconf>";
}

// The prefix "tool" is the file name runProbe gives its copy of the probe. If one changes, the
// other must follow, or the search no longer finds this document.
std::string exeNamedFile(TempDir const& dir) { return probeBinDir(dir) + "/tool-qarn-logconf.xml"; }
std::string besideFile(TempDir const& dir) { return probeBinDir(dir) + "/qarn-logconf.xml"; }

// Documents must be in place before the probe starts, so a test that writes into the bin folder
// calls this first. Runs that write nothing there can leave it out, since runProbe creates the
// folder as well.
void prepare(TempDir const& dir) { boost::filesystem::create_directories(probeBinDir(dir)); }

bool contains(std::string const& text, std::string const& part) { return text.find(part) != std::string::npos; }

TEST(ConfigurationDiscovery, BuiltInDefaultIsSilent) {
  TempDir dir;
  auto r = runProbe(dir, {"params", "x.y", "log", "a.b", "INFO", "hello", "log", "a.b", "WARN", "careful", "log", "a.b",
                          "DEBUG", "hidden"},
                    {{"QARN_LOGGING_LOGCONF_PATH", ""}});
  // The document-free run has root level INFO: "hello" goes to standard output, "careful" to
  // standard error, and the DEBUG statement to neither.
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(contains(r.out, "probe: params x.y INFO 1\n")) << r.out;
  EXPECT_TRUE(contains(r.out, "] [INFO ] a.b: hello\n")) << r.out;
  EXPECT_FALSE(contains(r.out, "hidden"));
  EXPECT_TRUE(contains(r.err, "] [WARN ] a.b: careful\n")) << r.err;
  EXPECT_FALSE(contains(r.err, ">>>>>>>>")) << r.err;
}

TEST(ConfigurationDiscovery, SearchOrderAndReports) {
  // Each case gives its competing documents different root levels, so the level printed by the
  // probe identifies the winner.
  struct Case {
    std::string name;
    std::string exeNamed;  // empty: no file
    std::string beside;
    // The value "@beside" is a placeholder for the path of target.xml, which is known only once
    // the loop has made the case's folder.
    Env env;
    char const* level;                 // root level of the document that must win
    // An empty list is a stronger demand than a filled one: standard error must then be empty,
    // while listed texts need only occur somewhere in it.
    std::vector<std::string> reports;  // texts expected on standard error
  };
  TempDir probeDir;  // only for the path of a missing file
  std::string missing = probeDir.file("missing.xml");
  // Two failures look alike but end differently. A document that cannot be parsed lets the search
  // go on, so the second case ends at ERROR from the file beside. A document that parses but has
  // no root element ends the search, so the third case ends at the default INFO although the file
  // beside says ERROR.
  std::vector<Case> const cases = {
      {"env var to a missing file, then the file beside", "", rootAt("WARN"), {{"QARN_LOGGING_LOGCONF_PATH", missing}},
       "WARN",
       {"Environment variable QARN_LOGGING_LOGCONF_PATH returned a file path that cannot be opened: " + missing + "\n"}},
      {"malformed file named after the executable, then the file beside", "<qarn-logconf><sink", rootAt("ERROR"), {},
       "ERROR", {"qarn-logconf configuration could not be parsed:\n", "<unspecified file>"}},
      {"a chosen but invalid document falls back to the default", "<qarn-logconf><sink name=\"c\" "
       "class=\"qarn.logging.ConsoleSink\"/></qarn-logconf>", rootAt("ERROR"), {}, "INFO",
       {"XML analysis error: The resulting configuration is unusable - Falling back to default configuration:\n",
        "No <root> element found"}},
      {"file named after the executable wins over the one beside", rootAt("DEBUG"), rootAt("ERROR"), {}, "DEBUG", {}},
      {"xml hook wins", rootAt("DEBUG"), "", {{"PROBE_HOOK_XML", rootAt("FATAL")}}, "FATAL", {}},
      {"empty xml hook, then the path hook", rootAt("DEBUG"), "", {{"PROBE_HOOK_PATH", "@beside"}}, "TRACE", {}},
      {"failing hooks are reported, then the environment", "", "", {{"PROBE_HOOK_XML", "throw"},
       {"PROBE_HOOK_PATH", "throw"}, {"QARN_LOGGING_LOGCONF_PATH", "@beside"}}, "TRACE",
       {"qarn_logging_get_logconf failure:\n", "qarn_logging_get_logconf_path failure:\n", "probe hook failure"}},
      {"path hook to a missing file", "", "", {{"PROBE_HOOK_PATH", missing}}, "INFO",
       {"qarn_logging_get_logconf_path returned a file path that cannot be opened: " + missing + "\n"}},
  };
  for (auto const& c : cases) {
    TempDir dir;
    prepare(dir);
    std::string target = dir.file("target.xml");
    // No document in the table uses TRACE, so that level in the output proves that the path from
    // the hook or the variable was followed.
    writeFile(target, rootAt("TRACE"));
    if (!c.exeNamed.empty()) writeFile(exeNamedFile(dir), c.exeNamed);
    if (!c.beside.empty()) writeFile(besideFile(dir), c.beside);
    // The table is const, so the placeholder is replaced in a copy.
    Env env = c.env;
    for (auto& [name, value] : env)
      if (value == "@beside") value = target;
    auto r = runProbe(dir, {"params", "some.logger"}, env);
    EXPECT_EQ(r.status, 0) << c.name;
    EXPECT_TRUE(contains(r.out, std::string("probe: params some.logger ") + c.level + " 1\n")) << c.name << '\n' << r.out;
    for (auto const& report : c.reports) EXPECT_TRUE(contains(r.err, report)) << c.name << '\n' << r.err;
    if (c.reports.empty()) {
      EXPECT_EQ(r.err, "") << c.name;
    }
  }
}

// Files that are not regular files, that are too large, or whose elements nest too deep are
// never handed to the XML reader: a FIFO would block start-up, a device would be read forever,
// and deep nesting would overflow the stack of the first thread that logs. Each is reported
// with its path and reason, and the search goes on to the built-in default.
TEST(ConfigurationDiscovery, RefusedFilesFallBackWithAStatusLine) {
  struct Case {
    std::string name;
    // A function rather than a path, because the file has to be created inside the folder of its
    // own case, which does not exist while the table is built.
    std::function<std::string(TempDir const&)> make;  // creates the file, returns its path
    bool besideExecutable;                            // else named by QARN_LOGGING_LOGCONF_PATH
    std::string reason;
  };
  // The full report is this prefix, the path and the reason, for example "qarn-logconf
  // configuration file refused: <folder>/fifo.xml: not a regular file".
  std::string const refusedFile = "qarn-logconf configuration file refused: ";
  std::vector<Case> const cases = {
      {"a FIFO without writer",
       [](TempDir const& dir) {
         std::string path = dir.file("fifo.xml");
         // Nobody opens the writing end, so a plain blocking open for reading would wait forever.
         // The time limit in runProbe would then kill the probe, and the check for status 0 would
         // fail.
         EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
         return path;
       },
       false, ": not a regular file\n"},
      {"an endless device", [](TempDir const&) { return std::string("/dev/zero"); }, false, ": not a regular file\n"},
      {"a folder",
       [](TempDir const& dir) {
         boost::filesystem::create_directories(dir.file("folder.xml"));
         return dir.file("folder.xml");
       },
       false, ": not a regular file\n"},
      {"a file one byte larger than the cap",
       [](TempDir const& dir) {
         std::string path = dir.file("huge.xml");
         // The file starts with a usable DEBUG document, so a level other than INFO in the output
         // would show that its content had been read.
         writeFile(path, rootAt("DEBUG"));
         // Growing the file appends zero bytes. The cap in the expected report is 16777216, so
         // this file has 16777217 bytes, the smallest size that must be refused.
         boost::filesystem::resize_file(path, qarn::sys::maxConfigurationFileSize + 1);
         return path;
       },
       false, ": larger than 16777216 bytes\n"},
      {"a FIFO beside the executable",
       [](TempDir const& dir) {
         // This case sets no variable, so the FIFO is met by the ordinary search. It needs the bin
         // folder, which is why the loop calls prepare before make.
         EXPECT_EQ(::mkfifo(besideFile(dir).c_str(), 0600), 0);
         return besideFile(dir);
       },
       true, ": not a regular file\n"},
  };
  for (auto const& c : cases) {
    TempDir dir;
    prepare(dir);
    std::string path = c.make(dir);
    Env env;
    if (!c.besideExecutable) env.emplace_back("QARN_LOGGING_LOGCONF_PATH", path);
    auto r = runProbe(dir, {"params", "some.logger"}, env);
    EXPECT_EQ(r.status, 0) << c.name << '\n' << r.err;
    EXPECT_TRUE(contains(r.out, "probe: params some.logger INFO 1\n")) << c.name << '\n' << r.out;
    EXPECT_TRUE(contains(r.err, refusedFile + path + c.reason)) << c.name << '\n' << r.err;
  }
}

TEST(ConfigurationDiscovery, DeeplyNestedDocumentIsRefusedBeforeTheXmlReader) {
  TempDir dir;
  prepare(dir);
  std::string deep;
  // The tags are left open, so an XML parser would reject the text too; only the exact report
  // below shows that the depth check acted first. At three bytes a tag the file has about 300000
  // bytes, far below the size cap, so the size check cannot be what refuses it.
  for (int i = 0; i < 100000; ++i) deep += "<a>";
  writeFile(besideFile(dir), "<qarn-logconf>" + deep + "</qarn-logconf>");
  auto r = runProbe(dir, {"params", "some.logger"});
  // The output is cut to 2000 characters to keep a failure message readable if the long document
  // is echoed.
  EXPECT_EQ(r.status, 0) << r.err.substr(0, 2000);
  EXPECT_TRUE(contains(r.out, "probe: params some.logger INFO 1\n")) << r.out;
  EXPECT_TRUE(contains(r.err, "qarn-logconf configuration refused: file " + besideFile(dir) +
                                  ": elements nested deeper than 64 levels\n"))
      << r.err.substr(0, 2000);
}

TEST(LoggerRegistry, NameValidation) {
  TempDir dir;
  std::vector<std::string> const accepted = {"a", "qarn.io.result-adapter-type-mapping.convertCalibrationResultToAdapterType",
                                             "A1_b-c.d"};
  // Each part between dots must start with an ASCII letter; digits, "_" and "-" may only follow
  // it. Empty parts fail as well, which covers the empty name and a dot at the start, at the end
  // or doubled. The last entry is a letter outside ASCII, written as its two UTF-8 bytes.
  std::vector<std::string> const rejected = {"", "1a", "_a", "-a", ".a", "a.", "a..b", "a b", "a.1b", "a._b", "\xc3\xa4"};
  // All names go through one process as pairs of "bad" and a name, and the probe answers with one
  // line for each, in order. The final "null" takes no name, so 3 accepted and 11 rejected names
  // give 15 lines.
  std::vector<std::string> args;
  for (auto const& n : accepted) args.insert(args.end(), {"bad", n});
  for (auto const& n : rejected) args.insert(args.end(), {"bad", n});
  args.push_back("null");
  auto r = runProbe(dir, args);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  std::istringstream out(r.out);
  std::string line;
  std::vector<std::string> lines;
  while (std::getline(out, line)) lines.push_back(line);
  // This has to stop the test on a mismatch, because the checks below index into lines without
  // testing the bounds.
  ASSERT_EQ(lines.size(), accepted.size() + rejected.size() + 1) << r.out;
  std::size_t i = 0;
  for (auto const& n : accepted) EXPECT_EQ(lines[i++], "probe: accepted") << n;
  for (auto const& n : rejected) EXPECT_EQ(lines[i++], "probe: error Invalid logger name: \"" + n + "\"") << n;
  // A null name is reported without quotes, which keeps it apart from the empty name, shown as "".
  EXPECT_EQ(lines[i], "probe: error Invalid logger name: <NULL>");
}

TEST(LoggerRegistry, OneLoggerPerNameUnderConcurrentRequests) {
  TempDir dir;
  auto r = runProbe(dir, {"threads", "same", "a.b", "a.b", "same", "a.b", "a.B"});
  EXPECT_EQ(r.status, 0);
  // The last line shows that names are case-sensitive: "a.b" and "a.B" are two loggers.
  EXPECT_EQ(r.out, "probe: threads same 50\nprobe: same yes\nprobe: same no\n");
}

TEST(LoggerRegistry, AsynchronousSinkIsDrainedAtProcessExit) {
  TempDir dir;
  prepare(dir);
  std::string log = dir.file("logs/run.log");
  writeFile(besideFile(dir), "<qarn-logconf><sink name=\"file\" class=\"qarn.logging.RollingFileSink\"><file-path>" + log +
                                 "</file-path><max-file-size>0</max-file-size></sink>"
                                 "<sink name=\"async\" class=\"qarn.logging.AsyncSink\"><sink ref=\"file\"/></sink>"
                                 "<root level=\"INFO\"><sink ref=\"async\"/></root></qarn-logconf>");
  auto r = runProbe(dir, {"exit-logger", "many", "q.x", "20000"});
  EXPECT_EQ(r.status, 0) << r.err;
  std::istringstream in(readFile(log));
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    // Lines of other loggers may share the file and must not disturb the count.
    if (!contains(line, "q.x: ")) continue;
    ASSERT_TRUE(line.ends_with("q.x: line " + std::to_string(n))) << line;
    ++n;
  }
  // The loop cannot notice lines missing at the end of the file, which is what an undrained queue
  // would cause; only the total shows that.
  EXPECT_EQ(n, 20000);
}

TEST(LoggerRegistry, StatementsDuringProcessExitAreSafe) {
  TempDir dir;
  auto r = runProbe(dir, {"exit-logger", "log", "a", "INFO", "before exit"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(contains(r.out, "a: before exit\n"));
  EXPECT_TRUE(contains(r.err, "probe.exit: logged during exit\n")) << r.err;
}

TEST(LoggerRegistry, PlainRelativeFileNameIsUsable) {
  TempDir dir;
  prepare(dir);
  writeFile(besideFile(dir), "<qarn-logconf><sink name=\"file\" class=\"qarn.logging.RollingFileSink\"><file-path>"
                             "run-${pid}.log</file-path></sink><root level=\"INFO\"><sink ref=\"file\"/></root>"
                             "</qarn-logconf>");
  // The configured name has no folder part, so the file is created in the working directory, which
  // runProbe sets to the folder of the TempDir.
  auto r = runProbe(dir, {"log", "a", "INFO", "into the working directory"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  bool found = false;
  for (auto const& entry : boost::filesystem::directory_iterator(dir.path())) {
    std::string name = entry.path().filename().string();
    // The process id in the name is not known to the test, so the file is found by its prefix and
    // suffix. The same folder also holds probe.out, probe.err and bin.
    if (name.starts_with("run-") && name.ends_with(".log"))
      found = contains(readFile(entry.path().string()), "a: into the working directory\n");
  }
  EXPECT_TRUE(found);
}

}  // namespace
}  // namespace qarn::logging::test
