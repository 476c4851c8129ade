#include <zvx-cmdline2/log_directory.hpp>
#include <zvx-cmdline2/program_entry.hpp>

#include <zorvex/workflow/top_level_zvx_workflow.hpp>

#include <qarn/diag/stack_trace.hpp>

#include <chrono>
#include <memory>

namespace {

// The command-line program runs the feature finder outside result-service mode: "--ff 4d" the
// ion-mobility finder, "--ff 3d" the LC-MS finder.
std::unique_ptr<qarn::mavo::TopLevelWorkflow> makeFeatureFinderWorkflow(bool is4d) {
  return std::make_unique<qarn::zvx::TopLevelZvxWorkflow>(false, is4d ? qarn::zvx::Ms4d : qarn::zvx::Ms3d);
}

}  // namespace

int main(int argc, char** argv) {
  // Before the first logger is made: the shipped logging configuration puts the log file there.
  qarn::zvx::exportLogDirectory(argc, argv);
  // A failure is reported at once, and the program ends soon after: the stack trace goes to the log
  // file after the console has been told what failed, and its symbolisation waits for addr2line
  // only this long (addr2line needs seconds to load the debug information of this large
  // executable; the log file then names the command that symbolises the frames by hand).
  qarn::diag::StackTrace::setSymbolisationTimeLimit(std::chrono::milliseconds(50));
  return qarn::zvx::runProgram(argc, argv, &makeFeatureFinderWorkflow);
}
