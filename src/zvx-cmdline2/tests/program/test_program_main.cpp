// The program entry run with the test workflow. ZVX_TEST_MODE selects variants:
// "long" and "ff" add a parameter to the workflow (see TestWorkflow), "omp" writes the OpenMP
// thread limit seen when the workflow is built, "holdBeforeCommit" holds a complete run just
// before its end is decided (writes "before commit", then waits for the file "release").

#include "test_workflow.hpp"

#include <zvx-cmdline2/program_entry.hpp>

#include <omp.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

int main(int argc, char** argv) {
  char const* modeText = std::getenv("ZVX_TEST_MODE");
  std::string const mode = modeText != nullptr ? modeText : "";
  auto const makeWorkflow = [&mode](bool is4d) -> std::unique_ptr<qarn::mavo::TopLevelWorkflow> {
    if (mode == "omp") std::cout << "omp threads: " << omp_get_max_threads() << std::endl;
    return std::make_unique<zvx_test::TestWorkflow>(is4d ? "Test4d" : "Test3d", mode);
  };
  if (mode != "holdBeforeCommit") return qarn::zvx::runProgram(argc, argv, makeWorkflow);
  return qarn::zvx::runProgram(argc, argv, makeWorkflow, [] {
    std::cout << "before commit" << std::endl;
    zvx_test::waitForRelease();
  });
}
