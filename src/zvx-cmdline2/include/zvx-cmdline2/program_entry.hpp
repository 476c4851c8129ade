#pragma once

#include <functional>
#include <memory>

namespace qarn::mavo {
class TopLevelWorkflow;
}

namespace qarn::zvx {

/// Builds the top-level workflow of one run: the 4D finder when the argument is true, the 3D
/// finder otherwise. Throws when the workflow cannot be built.
using TopLevelWorkflowFactory = std::function<std::unique_ptr<qarn::mavo::TopLevelWorkflow>(bool is4d)>;

/// The finder chosen by the first "--ff" word followed by "3d" or "4d", or the first word
/// "--ff=3d" or "--ff=4d" (the last word is never read as "--ff"). Without such a choice ends the
/// process with status 1 after writing to standard error "argument --ff: '<word>' is not one of
/// 3d, 4d" for the first word given to "--ff" that names no finder, or "argument --ff [3d|4d]
/// missing" when "--ff" is given no word. Without a choice, a "--help" or "-h" word writes the
/// program's usage to standard output instead (both finders, and how to list each one's keys),
/// and a "--version" word the program's version; both end the process with status 0.
bool is4d(int& argc, char**& argv);

/// The whole program: limits OpenMP to one thread, picks the finder, builds the workflow with
/// `makeWorkflow`, fills its parameters from the command line and the configuration file, runs
/// it, prints its events and timing statistics, tells the workflow whether the run completed
/// (`concludeRun`: outputs are committed after a complete run and discarded after a failed or
/// aborted one) and returns the exit status: 0 after a complete run whose enabled outputs were
/// all written (and after "--write" that wrote its file, "--version" and "--help"), 1 after any
/// failure, including a run that an event aborted, a run with an output that could not be
/// written (`getFailedOutputs`) and "--write" over an existing file. Failures are logged at
/// ERROR on "qarn.zvx.cmdline".
///
/// SIGINT and SIGTERM stop the program through the workflow (StopSignals, taken on a thread of
/// their own): the run is cancelled (`requestCancellation`), its outputs are discarded, and the
/// status is 128 + the signal (130, 143). One decision settles the end of a run: a signal taken
/// before the commit of the outputs begins stops the run (outputs discarded, older files kept);
/// once the commit has begun, it completes, the log says that the results were committed (also
/// for a signal taken while the run's graph is taken down afterwards), and the status is that of
/// the completed run. Both signals stay blocked after the return. The last record of a complete
/// run (status 0) is the INFO record "The run completed: its results are committed", so that a
/// log cut short by a kill can be told from a complete one.
int runProgram(int argc, char** argv, TopLevelWorkflowFactory const& makeWorkflow);
/// The same with `beforeCommit` called after a complete run, just before the decision: tests
/// hold the run there to send a stop at that moment.
int runProgram(int argc, char** argv, TopLevelWorkflowFactory const& makeWorkflow, std::function<void()> const& beforeCommit);

}  // namespace qarn::zvx
