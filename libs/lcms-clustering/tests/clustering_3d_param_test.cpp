// The 3D clustering tuning values: node parameters, the tuning file (its line rules, missing
// keys, paths that are missing or no regular file) and the INFO dump.
#include "log_recorder.hpp"

#include <lcms-clustering/clustering_3d_param.hpp>

#include <parameters/parameter_set.hpp>
#include <qarn/test_support/temp_dir.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <stdexcept>
#include <memory>
#include <string>
#include <thread>

#include <sys/stat.h>

namespace qarn::algorithm::timsclustering {
namespace {

using clustering_test::ScopedLog;
using logging::Level;
using qarn::test_support::TempDir;
using qarn::test_support::writeFile;

/// Every key with its default value, one line each, in print order.
std::string const completeFile =
    "parallel=1\nseed=1\nnumGenerations=5\niterationsMultiplier=1.0\nsamplingFactor=12\n"
    "samplingFactorMultiplier=2.0\nminQuality=1.1\nminSumg=10.0\nsumgyPow=1.5\ninitRtSd=4.0\ninitMobSd=0.014\n"
    "initMzSd=0.01\nminRtSd=2.0\nminMobSd=0.01\nminMzSd=0.007\nmaxMzSd=1000000.0\nconvergeDelta=0.03\n"
    "initConflictScaleSd=2.0\nconflictScaleSd=1.0\nscaleSd=2.5\nscaleSdWide=3.0\nqualityScale1=2.0\n"
    "qualityScale2=10.0\nqualityScaleMax=3.0\nuseRtForQuality=1\naggregateScale1=1.7\naggregateScale2=20.0\n"
    "maxDeltaFactor=3.5\nbuckSizeRt=1000000.0\nbuckSizeMob=1000000.0\nbuckSizeMz=0.05\nresolveBuckSizeRt=20.0\n"
    "resolveBuckSizeMob=0.2\nresolveBuckSizeMz=0.1\nmergeBuckSizeRt=160.0\nmergeBuckSizeMob=100000.0\n"
    "mergeBuckSizeMz=0.2\nallToOut=0\ndoPlotting=0\nplotSampling=1\nplotRt0=0\nplotRt1=0\nplotMob0=0\n"
    "plotMob1=0\nplotMz0=0\nplotMz1=0\nplotJitterRt=0.5\nplotJitterMob=0.0007\nplotJitterMz=0.0025\n"
    "doTraceRect=0\ntraceId=-1\ntraceRt0=0\ntraceRt1=0\ntraceMob0=0\ntraceMob1=0\ntraceMz0=0\ntraceMz1=0\n";

// Removes the first match together with its line feed and throws when there is none, so a misspelt
// line cannot leave a case testing the complete file unnoticed. The match is not tied to the start
// of a line: pass a text that is not also the tail of an earlier line.
std::string without(std::string text, std::string const& line) {
  auto const at = text.find(line + "\n");
  if (at == std::string::npos) throw std::logic_error("no line " + line);
  return text.erase(at, line.size() + 1);
}

// The search resumes behind the inserted text. When "\n" becomes "\r\n", the new text holds a line
// feed itself; resuming at the same position would find it again without end. `from` must not be
// empty, since an empty text is found at each position.
std::string replaceAll(std::string text, std::string const& from, std::string const& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

/// The node parameters of the tuning values, declared with their defaults.
std::unique_ptr<mavo::ParameterSet> tuningDefinition() {
  auto set = std::make_unique<mavo::ParameterSet>("");
  Clustering3DParam::getDef(*set);
  return set;
}

// Each call reads into a fresh Clustering3DParam, so a case starts from the defaults of the type
// and not from the values of the case before. The file name is the same for each call, so calls
// that share a directory must run one after the other.
Clustering3DParam readFile(TempDir const& dir, std::string const& text) {
  std::string const path = dir.file("tuning.txt");
  writeFile(path, text);
  Clustering3DParam p;
  p._readFromFile(path);
  return p;
}

// Turns the outcome into text, so that a file accepted by mistake shows up as "no error" in the
// comparison. Just std::runtime_error is caught; an exception of another type passes through and
// fails the test.
std::string readError(TempDir const& dir, std::string const& text) {
  try {
    readFile(dir, text);
  } catch (std::runtime_error const& e) {
    return e.what();
  }
  return "no error";
}

// The cases append their lines to the complete file: a key may not be missing, and a later line
// replaces an earlier one, so an appended line changes one value and leaves the rest at the
// defaults.
TEST(Clustering3DParam, TuningFileLineRules) {
  struct Case {
    char const* what;
    std::string text;
    std::function<bool(Clustering3DParam const&)> holds;
  };
  // Numbers are read from the longest numeric prefix: "3=4" gives 3, "1.5e2x" gives 150, and a
  // trailing carriage return is left over in the same way. Bools go through an integer first, so 2
  // and -1 are true, while "yes" has no digits, reads as 0 and is false. 4294967297 is 2^32 + 1,
  // whose low 32 bits are 1. The long line has 2 + 99,996 characters plus its line feed, 99,999 in
  // all, and the seed line behind it must still count.
  Case const cases[] = {
      {"the defaults", completeFile,
       [](auto const& p) { return p.numGenerations == 5 && p.parallel && p.traceId == -1 && p.maxMzSd == 1e6; }},
      {"a comment is no definition", completeFile + "#numGenerations=9\n",
       [](auto const& p) { return p.numGenerations == 5; }},
      {"a blank before '#' makes a key", completeFile + " #numGenerations=9\n",
       [](auto const& p) { return p.numGenerations == 5; }},
      {"a line without '=' is ignored", completeFile + "numGenerations 9\n",
       [](auto const& p) { return p.numGenerations == 5; }},
      {"keys are not trimmed", completeFile + "numGenerations =9\n",
       [](auto const& p) { return p.numGenerations == 5; }},
      {"a blank after '=' belongs to the value, which the number parser skips", completeFile + "numGenerations= 9\n",
       [](auto const& p) { return p.numGenerations == 9; }},
      {"the later line wins", completeFile + "numGenerations=7\nnumGenerations=8\n",
       [](auto const& p) { return p.numGenerations == 8; }},
      {"the value is everything after the first '='", completeFile + "numGenerations=3=4\n",
       [](auto const& p) { return p.numGenerations == 3; }},
      {"carriage-return line ends", replaceAll(completeFile + "minQuality=2.5\ntraceId=7\n", "\n", "\r\n"),
       [](auto const& p) { return p.minQuality == 2.5 && p.traceId == 7 && p.mergeBuckSizeMz == 0.2; }},
      {"the last line needs no line feed", completeFile + "samplingFactor=3",
       [](auto const& p) { return p.samplingFactor == 3; }},
      {"numeric prefixes", completeFile + "numGenerations=12abc\nminQuality=1.5e2x\nplotRt0=1.5e2\n",
       [](auto const& p) { return p.numGenerations == 12 && p.minQuality == 150.0 && p.plotRt0 == 150.0f; }},
      {"no digits read as 0", completeFile + "numGenerations=abc\nminSumg=\n",
       [](auto const& p) { return p.numGenerations == 0 && p.minSumg == 0.0; }},
      {"bools from integers", completeFile + "parallel=2\nuseRtForQuality=0\nallToOut=-1\ndoPlotting=yes\n",
       [](auto const& p) { return p.parallel && !p.useRtForQuality && p.allToOut && !p.doPlotting; }},
      {"integers keep their low 32 bits", completeFile + "seed=4294967297\n", [](auto const& p) { return p.seed == 1; }},
      {"unknown keys are ignored", completeFile + "colour=blue\n", [](auto const& p) { return p.seed == 1; }},
      {"a read of 99,999 characters with its line feed is used (and reported)",
       completeFile + "x=" + std::string(99996, 'a') + "\nseed=4\n", [](auto const& p) { return p.seed == 4; }},
  };
  TempDir dir;
  for (auto const& c : cases) {
    Clustering3DParam p;
    // An ASSERT is needed here: after a throw, `p` would still hold its defaults, and predicates
    // such as numGenerations == 5 would pass without a file having been read.
    ASSERT_NO_THROW(p = readFile(dir, c.text)) << c.what;
    EXPECT_TRUE(c.holds(p)) << c.what;
  }
}

TEST(Clustering3DParam, MissingKeysAndOverlongLines) {
  struct Case {
    char const* what;
    std::string text;
    // The whole message is compared. It names the first key that the lookup misses, so these texts
    // also fix the order of the lookups.
    std::string error;
  };
  // With its line feed this is 100,001 characters, beyond the 99,999 that are still accepted as a
  // line.
  std::string const longLine = std::string(100000, 'a') + "\n";
  // In the last case "parallel" stands before the over-long line and all other keys behind it. The
  // error names "seed" and not "parallel", which shows that the lines before the long one count
  // and those behind it are lost. In the case before it two keys are missing, and the one reported
  // tells which group is looked up first.
  Case const cases[] = {
      {"an empty file", "", "VariableReader: key not found: parallel"},
      {"a missing key", without(completeFile, "seed=1"), "VariableReader: key not found: seed"},
      {"a key written with a blank before '='", replaceAll(completeFile, "seed=1", "seed =1"),
       "VariableReader: key not found: seed"},
      {"the plot keys have no use but are required", without(completeFile, "plotJitterMz=0.0025"),
       "VariableReader: key not found: plotJitterMz"},
      {"merge keys are looked up before resolve keys",
       without(without(completeFile, "resolveBuckSizeRt=20.0"), "mergeBuckSizeMob=100000.0"),
       "VariableReader: key not found: mergeBuckSizeMob"},
      {"an over-long line ends the reading", "parallel=1\n" + longLine + without(completeFile, "parallel=1"),
       "VariableReader: key not found: seed"},
  };
  TempDir dir;
  for (auto const& c : cases) EXPECT_EQ(readError(dir, c.text), c.error) << c.what;

  // A failed file changes nothing.
  std::string const path = dir.file("partial.txt");
  // The text has a changed numGenerations but lacks traceMz1. A reader that stored each value as
  // soon as it was looked up could leave the 9 behind before it fails.
  writeFile(path, without(completeFile, "traceMz1=0") + "numGenerations=9\n");
  Clustering3DParam p;
  EXPECT_THROW(p._readFromFile(path), std::runtime_error);
  EXPECT_EQ(p.numGenerations, 5);

  // Reads that take more than 99,998 characters are reported on standard output.
  testing::internal::CaptureStdout();
  // The three long lines take 99,998, 99,999 and 100,001 characters with their line feeds. The
  // first is within the limit and the other two are reported, hence two messages. The reading also
  // fails for missing keys; readError catches that, so the capture of standard output is still
  // ended on the next line.
  readError(dir, "parallel=1\n" + std::string(99997, 'b') + "\n" + std::string(99998, 'b') + "\n" + longLine);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "buffer too small !!!\nbuffer too small !!!\n");
}

TEST(Clustering3DParam, TheTuningPathMustNameARegularFile) {
  TempDir dir;
  std::string const missing = dir.file("missing.txt");
  std::string const fifo = dir.file("tuning.fifo");
  // Opening a FIFO for reading waits until a writer opens it, so the kind of file has to be
  // checked before the open. Mode 0600 lets the test's own user open it, which keeps a permission
  // error from hiding a wait.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::string path;
    std::string error;
  };
  Case const cases[] = {
      {missing, "Clustering3DParam: parameter file not found: " + missing},
      {fifo, "Clustering3DParam: parameter file is not a regular file: " + fifo},
      {dir.path().string(), "Clustering3DParam: parameter file is not a regular file: " + dir.path().string()},
      {"/dev/zero", "Clustering3DParam: parameter file is not a regular file: /dev/zero"},
  };
  for (auto const& c : cases) {
    // A FIFO without writer must not block the reader: read on a thread of its own and give up
    // after a while (a blocked thread is left behind, so that the test fails instead of hanging).
    auto done = std::make_shared<std::promise<std::string>>();
    // The future is taken before the thread starts, while this thread alone uses the promise.
    std::future<std::string> result = done->get_future();
    // The thread owns copies of the path and of the pointer to the promise. If it stays blocked it
    // outlives this loop and the test, and references to `c` or to a local promise would then
    // dangle.
    std::thread([done, path = c.path] {
      try {
        Clustering3DParam p;
        p._readFromFile(path);
        done->set_value("no error");
      } catch (std::runtime_error const& e) {
        // The error travels as text through the promise, because an exception that leaves a thread
        // function ends the whole process.
        done->set_value(e.what());
      }
    }).detach();
    // The wait has to come before get(), which has no time limit. Leaving the test here does not
    // block either: a future from a promise, unlike one from std::async, does not wait in its
    // destructor.
    ASSERT_EQ(result.wait_for(std::chrono::seconds(10)), std::future_status::ready) << c.path << " blocks";
    EXPECT_EQ(result.get(), c.error);
  }
}

TEST(Clustering3DParam, NodeParametersAndTheFileCombine) {
  TempDir dir;
  auto params = tuningDefinition();
  // The node parameters have the names of the fields with "C3D" in front. The three values differ
  // from the defaults 5, 3.0 and true, so a value that was not taken over is noticed.
  params->setParameterValue("C3DnumGenerations", 3);
  params->setParameterValue("C3DscaleSdWide", 4.0);
  params->setParameterValue("C3Dparallel", false);

  // Without a file: the node values, the file-only fields keep theirs, the square follows.
  Clustering3DParam p;
  // The seed can be set by the file but not by a node parameter; 42 differs from the default 1, so
  // a reset by set() would show.
  p.seed = 42;
  p.set(*params);
  EXPECT_EQ(p.numGenerations, 3);
  EXPECT_FALSE(p.parallel);
  EXPECT_EQ(p.seed, 42);
  EXPECT_EQ(p.scaleSdWide, 4.0);
  EXPECT_EQ(p.scaleSdWideSquared, 16.0);

  // A file overrides the node parameters and sets the file-only values.
  std::string const path = dir.file("tuning.txt");
  // The node set still holds 3 generations, a wide scale of 4 and parallel off. The complete file
  // brings back 5 and on, its appended lines give scale 5 and seed 9, and the square must come
  // from the file's scale: 5 * 5 = 25, not 16.
  writeFile(path, completeFile + "scaleSdWide=5\nseed=9\n");
  params->setParameterValue("C3DparamFile", path);
  Clustering3DParam q;
  q.set(*params);
  EXPECT_EQ(q.numGenerations, 5);
  EXPECT_TRUE(q.parallel);
  EXPECT_EQ(q.seed, 9);
  EXPECT_EQ(q.scaleSdWideSquared, 25.0);

  params->setParameterValue("C3DparamFile", dir.file("nothing.txt"));
  // A configured path that cannot be read is an error for the node as well; set() does not fall
  // back to the node values.
  EXPECT_THROW(q.set(*params), std::runtime_error);
}

TEST(Clustering3DParam, TheInfoDumpListsAllValues) {
  Clustering3DParam p;
  logging::Logger logger = logging::Logger::getLogger("qarn.test.clustering3d");
  {
    ScopedLog log(logger, Level::INFO);
    p.print(logger);
    // ElementsAre with one element also demands that there is just one message. The numbers have
    // the default stream format with six significant digits: 1000000.0 appears as 1e+06 but
    // 100000.0 as 100000, and bools as 1 or 0. The literals break in the middle of entries, so
    // take care to keep the order and the separators when a value is added.
    EXPECT_THAT(
        log.messages(),
        ::testing::ElementsAre(
            "INFO TimsClustering3D parameters: parallel: 1, seed: 1, numGenerations: 5, iterationsMultiplier: 1, "
            "samplingFactor: 12, samplingFactorMultiplier: 2, minQuality: 1.1, minSumg: 10, sumgyPow: 1.5, initRtSd: "
            "4, initMobSd: 0.014, initMzSd: 0.01, minRtSd: 2, minMobSd: 0.01, minMzSd: 0.007, maxMzSd: 1e+06, "
            "convergeDelta: 0.03, initConflictScaleSd: 2, conflictScaleSd: 1, scaleSd: 2.5, scaleSdWide: 3, "
            "qualityScale1: 2, qualityScale2: 10, qualityScaleMax: 3, useRtForQuality: 1, aggregateScale1: 1.7, "
            "aggregateScale2: 20, maxDeltaFactor: 3.5, buckSizeRt: 1e+06, buckSizeMob: 1e+06, buckSizeMz: 0.05, "
            "resolveBuckSizeRt: 20, resolveBuckSizeMob: 0.2, resolveBuckSizeMz: 0.1, mergeBuckSizeRt: 160, "
            "mergeBuckSizeMob: 100000, mergeBuckSizeMz: 0.2, allToOut: 0, doPlotting: 0, plotSampling: 1, plotRt0: "
            "0, plotRt1: 0, plotMob0: 0, plotMob1: 0, plotMz0: 0, plotMz1: 0, plotJitterRt: 0.5, plotJitterMob: "
            "0.0007, plotJitterMz: 0.0025, doTraceRect: 0, traceId: -1, traceRt0: 0, traceRt1: 0, traceMob0: 0, "
            "traceMob1: 0, traceMz0: 0, traceMz1: 0"));
  }
  // The dump is an INFO message, so at WARN nothing may be recorded.
  ScopedLog quiet(logger, Level::WARN);
  p.print(logger);
  EXPECT_TRUE(quiet.messages().empty());
}

}  // namespace
}  // namespace qarn::algorithm::timsclustering
