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
#
# Disk: a fresh build folder takes about 6 GB (default), 13 GB (sanitizer) and 2 GB (fuzz), and
# the compiler cache grows with them. Before the sanitizer and fuzz builds, when the checkout's
# file system has less free space than that build needs, the build folders of configurations
# whose tests have passed are removed (a line says so); with room to spare every folder stays.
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
  echo "test: $(free_gib) GiB free on the checkout's file system"
}
trap report EXIT

# Free space on the checkout's file system, in whole GiB.
free_gib() {
  df -Pk . | awk 'NR == 2 { print int($4 / 1048576) }'
}
# Usage: make_room <GiB a fresh build needs> <its build folder> <folders that may go>...
# An existing build folder is built incrementally and needs little more room.
make_room() {
  local need="$1" own="$2"
  shift 2
  if [ -d "$own" ]; then
    return
  fi
  local dir
  for dir in "$@"; do
    if [ "$(free_gib)" -ge "$need" ]; then
      return
    fi
    if [ -d "$dir" ]; then
      echo "test: $(free_gib) GiB free, the next build needs about $need GiB: removing $dir (its tests have passed)"
      rm -rf "$dir"
    fi
  done
}

echo "test: $(free_gib) GiB free on the checkout's file system"
stage install-deps bash scripts/install-deps.sh
stage configure cmake --preset default
stage build cmake --build --preset default -j "$jobs"
stage test ctest --preset default -j "$jobs"
if [ "${QARN_SKIP_ASAN:-0}" != "1" ]; then
  make_room 18 build/asan build/default
  stage asan-configure cmake --preset asan
  stage asan-build cmake --build --preset asan -j "$jobs"
  stage asan-test ctest --preset asan -j "$jobs"
fi
if [ "${QARN_SKIP_FUZZ:-0}" != "1" ]; then
  make_room 5 build/fuzz build/asan build/default
  stage fuzz bash scripts/fuzz.sh
fi
if [ "${QARN_SKIP_WINDOWS:-0}" != "1" ]; then
  stage windows bash scripts/test-windows.sh
fi
