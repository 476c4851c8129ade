#pragma once

// What the fuzz targets of the calibrator file share: the allocation limit added to the command
// line, and the questions put to every calibrator that a reader hands out.

#include <calibration-core/transformation/i_calibration_transformator.hpp>

#include <cstring>
#include <stdexcept>
#include <vector>

namespace calibrator_fuzz {

/// Adds "-malloc_limit_mb=64" to the command line unless it sets a limit itself: inputs are small,
/// and no record read from one needs more in a single allocation. For LLVMFuzzerInitialize.
inline int addMallocLimit(int* argc, char*** argv) {
  static char mallocLimit[] = "-malloc_limit_mb=64";
  for (int i = 1; i < *argc; ++i) {
    if (std::strncmp((*argv)[i], "-malloc_limit_mb=", 17) == 0) return 0;
  }
  static std::vector<char*> args;
  args.assign(*argv, *argv + *argc);
  args.push_back(mallocLimit);
  args.push_back(nullptr);
  *argc += 1;
  *argv = args.data();
  return 0;
}

/// Asks a calibrator (if any) for its strategy and one mass; its documented errors are caught.
inline void exercise(qarn::calibration::ICalibrationTransformatorPtr const& c) {
  if (!c) return;
  (void)c->GetStrategyID();
  try {
    (void)c->DIndexToMass(1000.5);
  } catch (std::runtime_error const&) {
  } catch (std::logic_error const&) {
  }
}

}  // namespace calibrator_fuzz
