#!/usr/bin/env bash
# Installs the dependencies, builds the program and the acquisition generator, writes the small
# example acquisition under build/ with a fixed seed and runs the 4D feature finder on it with the
# bundled configuration file scripts/example-4d.config (the required keys). Then scores the
# written features and MGF records against the generator's planted truth.
#
# The console shows the program's own output (stage lines, warnings, progress, timing table) and
# a short summary; the build's output goes to build/run-example.log, the run's full log records to
# zvx-cmdline2.log in the example acquisition, the full score report to build/example/score.txt.
set -euo pipefail
cd "$(dirname "$0")/.."
mkdir -p build
buildlog=build/run-example.log
example=build/example/example.d

echo "run-example: building and writing the example acquisition $example (output in $buildlog)"
if ! {
  bash scripts/install-deps.sh
  cmake --preset default
  cmake --build --preset default -j "$(nproc)" --target tdf-synth zvx-cmdline2 zvx-feature-score
  # A fresh example each time: the generator refuses a directory that holds the program's results.
  rm -rf build/example
  # A calibration segment of planted calibrants first; the store's own calibration reads m/z 20 ppm
  # high, so the features come out right only after the recalibration writes its new state.
  build/default/tools/tdf-synth/tdf-synth --seed 7 --frames 60 --features 40 --calibration-segment --calibration-frames 6 \
    --calibrant-intensity 4000 --temperature-drift 0 --mz-shift-ppm 20 --overwrite "$example"
} >"$buildlog" 2>&1; then
  tail -n 40 "$buildlog" >&2
  echo "run-example: failed; the whole output is in $buildlog" >&2
  exit 1
fi

# The configuration file names the example directory; values given after it on this script's
# command line are passed on (the file's values win over the command line's).
build/default/src/zvx-cmdline2/zvx-cmdline2 --ff 4d --readconfig scripts/example-4d.config "$@"

echo "run-example: written into $example: $(cd "$example" && ls -- *.features *.mgf calibration.sqlite zvx-cmdline2.log | tr '\n' ' ')"
# The score is shown for information; the script's status is the program's.
build/default/tools/feature-score/zvx-feature-score --features "$example/example.d.features" \
  --truth build/example/example.truth.sqlite --mgf "$example/example.mgf" --min-recall 0 --min-precision 0 \
  --min-mgf-match 0 >build/example/score.txt 2>&1 || true
grep -E '^(recall|precision|mgf) ' build/example/score.txt || cat build/example/score.txt
