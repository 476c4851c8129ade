#include <zvx-cmdline2/program_entry.hpp>

#include <zorvex/workflow/top_level_zvx_workflow.hpp>

#include <memory>

namespace {

// The command-line program runs the feature finder outside result-service mode. The 3D finder is
// not part of this build: its workflow refuses construction with a message saying so.
std::unique_ptr<qarn::mavo::TopLevelWorkflow> makeFeatureFinderWorkflow(bool is4d) {
  return std::make_unique<qarn::zvx::TopLevelZvxWorkflow>(false, is4d ? qarn::zvx::Ms4d : qarn::zvx::Ms3d);
}

}  // namespace

int main(int argc, char** argv) { return qarn::zvx::runProgram(argc, argv, &makeFeatureFinderWorkflow); }
