#!/usr/bin/env bash
# Installs the dependencies, builds the program and the acquisition generator, writes the small
# example acquisition under build/ with a fixed seed and runs the 4D feature finder on it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset default
cmake --build --preset default -j "$(nproc)" --target tdf-synth zvx-cmdline2

example=build/example/example.d
build/default/tools/tdf-synth/tdf-synth --seed 15 --calibration-segment --mz-shift-ppm 5 --mobility-shift-percent 1 --calibration-db --overwrite "$example"

command=(build/default/src/zvx-cmdline2/zvx-cmdline2 --ff 4d "$example" "$@")
set +e
output="$("${command[@]}" 2>&1)"
status=$?
set -e
if [ "$status" -ne 0 ] && grep -q "feature-finder workflow is not available in this build" <<<"$output"; then
  echo "The 4D feature finder is not part of this build yet; once it is, this script runs:"
  echo "  ${command[*]}"
  exit 0
fi
printf '%s\n' "$output"
exit "$status"
