#include <zvx-cmdline2/program_entry.hpp>

#include <mavo/nodes/top_level_workflow.hpp>
#include <qarn/diag/throw.hpp>

#include <memory>
#include <stdexcept>

namespace {

// The feature-finder workflow is not part of this build yet: every run fails with a clear
// message instead of pretending to process the acquisition.
std::unique_ptr<qarn::mavo::TopLevelWorkflow> makeFeatureFinderWorkflow(bool is4d) {
  if (!is4d) {
    QARN_THROW(std::runtime_error("The 3D feature finder (--ff 3d) is not part of this build of zvx-cmdline2; "
                                  "use --ff 4d for trapped-ion-mobility acquisitions."));
  }
  QARN_THROW(std::runtime_error(
      "The 4d feature-finder workflow is not available in this build of zvx-cmdline2; no acquisition can be processed."));
}

}  // namespace

int main(int argc, char** argv) { return qarn::zvx::runProgram(argc, argv, &makeFeatureFinderWorkflow); }
