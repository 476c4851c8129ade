#include <zvx-cmdline2/program_entry.hpp>

#include <zvx-cmdline2/cmdline2.hpp>
#include <zvx-cmdline2/openmp_thread_limit.hpp>

#include <cmdline/exit_exception.hpp>
#include <mavo/nodes/top_level_workflow.hpp>
#include <parameters/parameter_set.hpp>
#include <qarn/diag/throw.hpp>
#include <qarn/logging/logger_stream.hpp>
#include <sqlite/cppsqlite3_exception.hpp>

#include <boost/exception/diagnostic_information.hpp>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <stdexcept>

namespace qarn::zvx {

using qarn::logging::Level;
using qarn::logging::LoggerStream;

namespace {

[[noreturn]] void finderMissing() {
  std::cout.flush();
  std::cerr << "argument --ff [3d|4d] missing" << std::endl;
  std::exit(1);
}

void printEvents(qarn::mavo::TopLevelWorkflow& workflow) {
  while (auto event = workflow.tryPopEventQueue()) std::cout << "   Event during processing: " << *event << std::endl;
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

}  // namespace

bool is4d(int& argc, char**& argv) {
  if (argc <= 2) finderMissing();
  for (int k = 1; k + 1 < argc; ++k) {
    if (argv[k] == nullptr || std::strcmp(argv[k], "--ff") != 0 || argv[k + 1] == nullptr) continue;
    if (std::strcmp(argv[k + 1], "4d") == 0) return true;
    if (std::strcmp(argv[k + 1], "3d") == 0) return false;
  }
  finderMissing();
}

int runProgram(int argc, char** argv, TopLevelWorkflowFactory const& makeWorkflow) {
  auto logger = qarn::logging::Logger::getLogger("qarn.zvx.cmdline");
  // Numerical kernels run serially inside the node bodies; the task pool gives the parallelism.
  OpenMpThreadLimit const openMpLimit(1);
  try {
    bool const fourD = is4d(argc, argv);
    std::unique_ptr<qarn::mavo::TopLevelWorkflow> workflow = makeWorkflow(fourD);
    if (!workflow) QARN_THROW(std::logic_error("no top-level workflow was built"));
    qarn::mavo::ParameterSet parameters = workflow->getParameterDefinition();
    std::cout << "Setting parameters..." << std::endl;
    ZorvexCmdLine2 cmdLine;
    cmdLine.processArgs(argc, argv, parameters);
    workflow->setParameters(parameters);

    std::cout << "Running workflow..." << std::flush;
    workflow->startExecution();
    try {
      workflow->joinAndMaybeRethrow();
    } catch (...) {
      discardOutputs(*workflow, logger);
      throw;
    }
    std::cout << "  Done." << std::endl;
    printEvents(*workflow);
    std::cout << std::endl;
    workflow->printTimeStatistics(0);
    std::cout.flush();

    // A run cancelled by an event whose policy aborts the workflow ends without an exception,
    // but it did not complete: that is a failure, and its outputs are discarded.
    if (workflow->wasAborted()) {
      discardOutputs(*workflow, logger);
      LoggerStream(logger, Level::ERROR) << "*** workflow aborted by an event; the run did not complete ***";
      return 1;
    }
    // Only now do the outputs written under temporary names take their final names.
    workflow->concludeRun(true);
    // An enabled output that could not be written fails the run, although the other outputs
    // were kept.
    auto const failedOutputs = workflow->getFailedOutputs();
    if (!failedOutputs.empty()) {
      for (auto const& failure : failedOutputs) {
        LoggerStream(logger, Level::ERROR) << "*** output not written: " << failure << " ***";
      }
      return 1;
    }
    return 0;
  } catch (TCLAPS::ExitException const& e) {
    std::cout.flush();
    return e.getExitStatus();
  } catch (CppSQLite3Exception const& e) {
    LoggerStream(logger, Level::ERROR) << "*** caught CppSQLite3Exception ***";
    LoggerStream(logger, Level::ERROR) << "errorMessage() = " << e.what();
  } catch (std::exception const& e) {
    LoggerStream(logger, Level::ERROR) << "*** caught std::exception: ***";
    LoggerStream(logger, Level::ERROR) << "what() = " << e.what();
    LoggerStream(logger, Level::ERROR) << "boost::diagnostic_information() = " << boost::diagnostic_information(e);
  } catch (...) {
    LoggerStream(logger, Level::ERROR) << "*** caught unknown exception ***";
  }
  std::cout.flush();
  return 1;
}

}  // namespace qarn::zvx
