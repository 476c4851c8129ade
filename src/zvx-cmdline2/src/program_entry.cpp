#include <zvx-cmdline2/program_entry.hpp>

#include <zvx-cmdline2/cmdline2.hpp>
#include <zvx-cmdline2/failure_report.hpp>
#include <zvx-cmdline2/failure_text.hpp>
#include <zvx-cmdline2/openmp_thread_limit.hpp>
#include <zvx-cmdline2/stop_signals.hpp>

#include <cmdline/exit_exception.hpp>
#include <mavo/nodes/on_destruction.hpp>
#include <mavo/nodes/processing_event.hpp>
#include <mavo/nodes/top_level_workflow.hpp>
#include <parameters/parameter_set.hpp>
#include <qarn/diag/throw.hpp>
#include <qarn/diag/trace_notices.hpp>
#include <qarn/logging/console_line.hpp>
#include <qarn/logging/file_sinks.hpp>
#include <qarn/logging/logger_stream.hpp>
#include <qdx2sql/cache_build_stop.hpp>
#include <sqlite/cppsqlite3_exception.hpp>

#include <boost/exception/diagnostic_information.hpp>
#include <boost/exception/errinfo_file_name.hpp>
#include <boost/exception/get_error_info.hpp>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace qarn::zvx {

using qarn::logging::Level;
using qarn::logging::LoggerStream;

namespace {

/// The last record of a complete run.
constexpr char const* kRunCompleted = "The run completed: its results are committed";

/// How long a stop before the run waits for a cache build to remove its files.
constexpr std::chrono::seconds kCacheBuildPatience{10};

[[noreturn]] void finderMissing() {
  std::cout.flush();
  std::cerr << "argument --ff [3d|4d] missing" << std::endl;
  std::exit(1);
}

/// The program's usage when no finder was chosen: each finder's keys are its own, so the list of
/// keys needs "--ff".
[[noreturn]] void generalUsage() {
  std::cout << "zvx-cmdline2: feature finder for LC-MS (3d) and trapped-ion-mobility (4d) acquisitions\n"
               "\n"
               "Usage: zvx-cmdline2 --ff 3d|4d [--<key> <value>]... [--readconfig <file>] [--write]\n"
               "\n"
               "  --ff 4d   the 4D finder: trapped-ion-mobility frame stores (analysis.tdf)\n"
               "  --ff 3d   the 3D finder: LC-MS acquisitions of the older format (analysis.qdx)\n"
               "  --readconfig <file>   reads <key>=<value> lines; their values win over the command line\n"
               "  --write   writes every key with its value to ./zvx.config and stops\n"
               "\n"
               "Each finder has keys of its own:\n"
               "  zvx-cmdline2 --ff 4d --help    every key of the 4D finder; the required ones marked \"(required)\"\n"
               "  zvx-cmdline2 --ff 3d --help    every key of the 3D finder\n"
               "  zvx-cmdline2 --ff 4d --write   the 4D finder's keys with their defaults, in ./zvx.config\n"
            << std::flush;
  std::exit(0);
}

/// True when one of the words is `word` or `alias` (before an ignore-rest word "--").
bool wordGiven(int argc, char** argv, char const* word, char const* alias = nullptr) {
  for (int k = 1; k < argc; ++k) {
    if (argv[k] == nullptr) continue;
    if (std::strcmp(argv[k], "--") == 0) return false;
    if (std::strcmp(argv[k], word) == 0 || (alias != nullptr && std::strcmp(argv[k], alias) == 0)) return true;
  }
  return false;
}

/// True when a word asks for the usage ("--help" or "-h").
bool helpAsked(int argc, char** argv) { return wordGiven(argc, argv, "--help", "-h"); }

/// True when a word asks for the version ("--version").
bool versionAsked(int argc, char** argv) { return wordGiven(argc, argv, "--version"); }

/// The version, as the parser writes it when a finder was chosen.
[[noreturn]] void printVersion(char const* program) {
  std::cout << std::endl << program << "  version: " << ZorvexCmdLine2::version << std::endl << std::endl;
  std::exit(0);
}

/// The word after "--ff" names no finder (the words are compared exactly: "4D" is not "4d").
[[noreturn]] void finderUnknown(char const* word) {
  std::cout.flush();
  std::cerr << "argument --ff: '" << word << "' is not one of 3d, 4d" << std::endl;
  std::exit(1);
}

void printEvents(qarn::mavo::TopLevelWorkflow& workflow) {
  while (auto event = workflow.tryPopEventQueue()) std::cout << "   Event during processing: " << *event << std::endl;
}

/// ": " and the path of the event that aborted the run (the nodes it passed and its name), with
/// its information text in parentheses when there is one; empty when no event is known.
std::string abortingEventText(qarn::mavo::TopLevelWorkflow const& workflow) {
  auto const event = workflow.getAbortingEvent();
  if (!event) return {};
  std::string text = ": " + event->getPathName();
  if (!event->getInfo().empty()) text += " (" + event->getInfo() + ")";
  return text;
}

/// Tells the workflow that its run did not complete, so that it discards the outputs it wrote
/// under temporary names. Used on the failure paths, where the original failure is what is
/// reported: a failure to discard is only logged.
void discardOutputs(qarn::mavo::TopLevelWorkflow& workflow, qarn::logging::Logger& logger) {
  try {
    workflow.concludeRun(false);
  } catch (std::exception const& e) {
    LoggerStream(logger, Level::ERROR) << "*** the outputs of the failed run could not be discarded: " << e.what();
  } catch (...) {
    LoggerStream(logger, Level::ERROR) << "*** the outputs of the failed run could not be discarded ***";
  }
}

/// When the run had already met an output that could not be written (its event let the run go
/// on), that is the cause of what failed after it (a full disk, the file named): the headline
/// names it. False, with nothing written, when there was none.
bool headlineFirstFailure(FailureReport& report, qarn::mavo::TopLevelWorkflow const* workflow) {
  if (workflow == nullptr) return false;
  std::vector<std::string> failed;
  try {
    failed = workflow->getFailedOutputs();
  } catch (...) {
    return false;
  }
  if (failed.empty()) return false;
  report.headline("*** output not written: " + failed.front() + "; the run did not complete ***");
  return true;
}

}  // namespace

bool is4d(int& argc, char**& argv) {
  // The first word after "--ff" that names no finder, reported when no later pair decides.
  char const* unknown = nullptr;
  // "--ff 4d" or, in one word, "--ff=4d".
  for (int k = 1; k < argc; ++k) {
    if (argv[k] == nullptr) continue;
    char const* word = nullptr;
    if (std::strncmp(argv[k], "--ff=", 5) == 0) {
      word = argv[k] + 5;
    } else if (std::strcmp(argv[k], "--ff") == 0 && k + 1 < argc) {
      word = argv[k + 1];
    }
    if (word == nullptr) continue;
    if (std::strcmp(word, "4d") == 0) return true;
    if (std::strcmp(word, "3d") == 0) return false;
    if (unknown == nullptr) unknown = word;
  }
  // Without a finder, a help word gets the program's usage (with one, the parser lists its keys)
  // and a version word the version, which needs no finder.
  if (helpAsked(argc, argv)) generalUsage();
  if (versionAsked(argc, argv)) printVersion(argc > 0 && argv[0] != nullptr ? argv[0] : "zvx-cmdline2");
  if (unknown != nullptr) finderUnknown(unknown);
  finderMissing();
}

int runProgram(int argc, char** argv, TopLevelWorkflowFactory const& makeWorkflow) {
  return runProgram(argc, argv, makeWorkflow, {});
}

int runProgram(int argc, char** argv, TopLevelWorkflowFactory const& makeWorkflow, std::function<void()> const& beforeCommit) {
  // First of all, before any thread exists: SIGINT and SIGTERM go to the watcher only. They stay
  // blocked when this returns: the program ends right after, and a signal in that moment must
  // not kill a run whose outcome is settled.
  StopSignals stopSignals(false);
  auto logger = qarn::logging::Logger::getLogger("qarn.zvx.cmdline");
  // Numerical kernels run serially inside the node bodies; the task pool gives the parallelism.
  OpenMpThreadLimit const openMpLimit(1);
  // The notices of a stack trace's symbolisation belong with the trace, in the log file.
  auto const consoleNotices = qarn::diag::setTraceNoticeHandler([](std::string const& notice) {
    static auto const noticeLogger = qarn::logging::Logger::getLogger("qarn.diag.StackTrace");
    qarn::logging::logDetail(noticeLogger, Level::WARN, "stack trace: " + notice);
  });
  qarn::OnDestruction const restoreNotices([&consoleNotices] { qarn::diag::setTraceNoticeHandler(consoleNotices); });
  std::unique_ptr<qarn::mavo::TopLevelWorkflow> workflow;
  // A stopped run fails with the conventional status of the signal; its new outputs are gone.
  auto stopped = [&stopSignals, &logger]() {
    std::cout.flush();
    LoggerStream(logger, Level::ERROR) << "*** stopped by " << StopSignals::nameOf(stopSignals.signalTaken())
                                       << "; the run did not complete and its new outputs were discarded ***";
    return stopSignals.exitStatus();
  };
  // Until the run starts, nothing of it exists that would have to be discarded: a stop ends the
  // program at once, also while the workflow is built and its parameters are set (which reads
  // the acquisition and may take long on a slow file system).
  // An older-format cache being built then removes its build files first (it checks for the stop
  // between the blocks it reads); the wait for that is bounded.
  stopSignals.setStopAction([&stopped] {
    qarn::io::qdx2sql::CacheBuildStop::stopAndWait(kCacheBuildPatience);
    std::_Exit(stopped());
  });
  // The watcher must not reach the workflow or `stopped` once they are gone (destroyed first).
  qarn::OnDestruction const withdrawStopAction([&stopSignals] { stopSignals.setStopAction({}); });
  // The required keys that were given nowhere, for the report of a missing one.
  std::vector<std::string> notGiven;
  try {
    bool const fourD = is4d(argc, argv);
    workflow = makeWorkflow(fourD);
    if (!workflow) QARN_THROW(std::logic_error("no top-level workflow was built"));
    qarn::mavo::ParameterSet parameters = workflow->getParameterDefinition();
    // The usage and the version are all that such a run prints.
    if (!helpAsked(argc, argv) && !versionAsked(argc, argv)) std::cout << "Setting parameters..." << std::endl;
    ZorvexCmdLine2 cmdLine;
    cmdLine.processArgs(argc, argv, parameters);
    notGiven = cmdLine.requiredNotGiven();
    try {
      workflow->setParameters(parameters);
    } catch (qarn::mavo::ProcessingEvent const& e) {
      // A node that checks its input when its parameters are set (the analysis directory, the
      // isotope-pattern file of small molecules) reports what is wrong by its event.
      // The console gets the event and where the details are; its what() and its origin go
      // into the log file only.
      FailureReport report(logger);
      report.headline("*** " + e.getName() + " (" + e.getInfo() + "); the workflow cannot start, no node ran ***");
      report.detail(std::string("what() = ") + e.what());
      report.pointToDetails();
      report.detail("boost::diagnostic_information() = ", [&e] { return boost::diagnostic_information(e); });
      std::cout.flush();
      return 1;
    }
    if (stopSignals.signalTaken() != 0) return stopped();

    // From now on a stop goes through the run's cancellation, which discards what it wrote.
    stopSignals.setStopAction([&workflow] {
      workflow->requestCancellation();
      // A cache that a node builds stops too (the run's end waits for its node).
      qarn::io::qdx2sql::CacheBuildStop::stopAndWait(std::chrono::milliseconds(0));
    });
    std::cout << "Running workflow..." << std::flush;
    // The line is completed by "  Done."; a log line written before that (a warning, progress)
    // ends it first, and "  Done." then stands on a line of its own.
    qarn::logging::openConsoleLine();
    workflow->startExecution();
    // A signal taken while the run was being started may have found no run to cancel.
    if (stopSignals.signalTaken() != 0) workflow->requestCancellation();
    try {
      workflow->joinAndMaybeRethrow();
    } catch (...) {
      discardOutputs(*workflow, logger);
      if (stopSignals.signalTaken() != 0) return stopped();
      throw;
    }
    if (stopSignals.signalTaken() != 0) {
      discardOutputs(*workflow, logger);
      return stopped();
    }
    qarn::logging::closeConsoleLine();
    std::cout << "  Done." << std::endl;
    printEvents(*workflow);
    std::cout << std::endl;
    workflow->printTimeStatistics(0);
    std::cout.flush();

    // A run cancelled by an event whose policy aborts the workflow ends without an exception,
    // but it did not complete: that is a failure, and its outputs are discarded.
    if (workflow->wasAborted()) {
      discardOutputs(*workflow, logger);
      if (stopSignals.signalTaken() != 0) return stopped();
      FailureReport report(logger);
      // As for a failure thrown: an output that could not be written before it is the cause.
      std::string const aborted = "*** workflow aborted by an event" + abortingEventText(*workflow) +
                                  "; the run did not complete ***";
      if (headlineFirstFailure(report, workflow.get())) {
        report.detail(aborted);
      } else {
        report.headline(aborted);
      }
      report.pointToDetails();
      return 1;
    }
    if (beforeCommit) beforeCommit();
    // The one decision of the run's end: a stop taken before this point wins; from here on the
    // commit completes whatever signal comes, and the run keeps its new outputs.
    if (!stopSignals.beginCommit()) {
      discardOutputs(*workflow, logger);
      return stopped();
    }
    // Only now do the outputs written under temporary names take their final names.
    workflow->concludeRun(true);
    auto const failedOutputs = workflow->getFailedOutputs();
    // The rest of the run's end (the graph's teardown) takes a moment: a stop in it is told too.
    workflow.reset();
    stopSignals.stopWatching();
    if (int const late = stopSignals.lateSignal(); late != 0) {
      LoggerStream(logger, Level::WARN) << StopSignals::nameOf(late)
                                        << " came after the commit had begun: the results were committed";
    }
    // An enabled output that could not be written fails the run, although the other outputs
    // were kept.
    if (!failedOutputs.empty()) {
      for (auto const& failure : failedOutputs) {
        LoggerStream(logger, Level::ERROR) << "*** output not written: " << failure << " ***";
      }
      return 1;
    }
    // The last line of a complete run's log: a log cut short by a kill lacks it.
    LoggerStream(logger, Level::INFO) << kRunCompleted;
    return 0;
  } catch (TCLAPS::ExitException const& e) {
    std::cout.flush();
    return e.getExitStatus();
  } catch (CppSQLite3Exception const& e) {
    FailureReport report(logger);
    report.detail("*** caught CppSQLite3Exception ***");
    if (headlineFirstFailure(report, workflow.get())) {
      report.detail(std::string("errorMessage() = ") + e.what());
      report.pointToDetails();
      std::cout.flush();
      return 1;
    }
    // SQLite names no file: the reader that met the error attached the database it reads.
    std::string text = e.what();
    if (auto const* file = boost::get_error_info<boost::errinfo_file_name>(e);
        file != nullptr && text.find(*file) == std::string::npos) {
      text += " (" + *file + ")";
    }
    report.headline("errorMessage() = " + text);
    report.pointToDetails();
  } catch (std::exception const& e) {
    // The console gets what failed and where the details are, at once; the stack trace, whose
    // symbolisation may wait for addr2line, goes into the log file after that.
    FailureReport report(logger);
    report.detail("*** caught std::exception: ***");
    if (headlineFirstFailure(report, workflow.get())) {
      report.detail("what() = " + failureText(e, notGiven));
    } else {
      report.headline("what() = " + failureText(e, notGiven));
    }
    report.pointToDetails();
    report.detail("boost::diagnostic_information() = ", [&e] { return boost::diagnostic_information(e); });
  } catch (...) {
    LoggerStream(logger, Level::ERROR) << "*** caught unknown exception ***";
  }
  std::cout.flush();
  return 1;
}

}  // namespace qarn::zvx
