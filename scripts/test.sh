#!/usr/bin/env bash
# Installs the dependencies, builds every configuration and runs every test:
# the default build, then the AddressSanitizer + UndefinedBehaviorSanitizer build, then every
# libFuzzer target briefly (scripts/fuzz.sh).
# Set QARN_SKIP_ASAN=1 or QARN_SKIP_FUZZ=1 to leave those configurations out.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs="$(nproc)"
cmake --preset default
cmake --build --preset default -j "$jobs"
ctest --preset default
if [ "${QARN_SKIP_ASAN:-0}" != "1" ]; then
  cmake --preset asan
  cmake --build --preset asan -j "$jobs"
  ctest --preset asan
fi
if [ "${QARN_SKIP_FUZZ:-0}" != "1" ]; then
  bash scripts/fuzz.sh
fi
