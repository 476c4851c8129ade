#!/usr/bin/env bash
# Installs the dependencies, builds every configuration and runs every test:
# the default build, then the AddressSanitizer + UndefinedBehaviorSanitizer build, then every
# target of the fuzz preset and every libFuzzer target briefly (scripts/fuzz.sh), then the Windows
# platform layer cross-built with mingw-w64 and its tests under Wine (scripts/test-windows.sh).
# Set QARN_SKIP_ASAN=1, QARN_SKIP_FUZZ=1 or QARN_SKIP_WINDOWS=1 to leave those configurations out.
#
# Compiles through ccache when it is installed (every preset), with its cache outside the
# checkout, so that a second checkout on the same machine rebuilds from the cache. Tests run in
# parallel, one per core, each with the time limit of its test preset. The time of every stage is
# printed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="$(nproc)"

stages=()
# Runs a command as one named stage and records its wall time.
stage() {
  local name="$1"
  shift
  local start=$SECONDS
  "$@"
  stages+=("$(printf '%-16s %5d s' "$name" $((SECONDS - start)))")
}
report() {
  echo "test: stage times (wall)"
  printf '  %s\n' "${stages[@]}"
}
trap report EXIT

stage install-deps bash scripts/install-deps.sh
stage configure cmake --preset default
stage build cmake --build --preset default -j "$jobs"
stage test ctest --preset default -j "$jobs"
if [ "${QARN_SKIP_ASAN:-0}" != "1" ]; then
  stage asan-configure cmake --preset asan
  stage asan-build cmake --build --preset asan -j "$jobs"
  stage asan-test ctest --preset asan -j "$jobs"
fi
if [ "${QARN_SKIP_FUZZ:-0}" != "1" ]; then
  stage fuzz bash scripts/fuzz.sh
fi
if [ "${QARN_SKIP_WINDOWS:-0}" != "1" ]; then
  stage windows bash scripts/test-windows.sh
fi
