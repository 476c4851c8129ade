#!/usr/bin/env bash
# Installs the dependencies, builds the program and the acquisition generators, writes a small
# example acquisition under build/example/ with a fixed seed, runs a feature finder on it with a
# bundled configuration file and scores what it wrote against the generator's planted truth.
#
#   bash scripts/run-example.sh [4d|3d] [--<key> <value> ...]
#
#   4d (the default): tools/tdf-synth writes build/example/example.d (trapped-ion-mobility frames
#      with QUELF MS/MS); the 4D finder runs with scripts/example-4d.config.
#   3d: tools/qdx-synth writes build/example/example-3d.d (LC-MS line spectra of the older
#      analysis format); the 3D finder runs with scripts/example-3d.config.
#
# Further arguments go to the program (the configuration file's values win over them). The
# console shows the program's own output (stage lines, warnings, progress, timing table) and a
# short score; the build's output goes to build/run-example.log, the run's full log records to
# zvx-cmdline2.log in the example acquisition, the full score report to
# build/example/score.txt (score-3d.txt for 3d).
set -euo pipefail
cd "$(dirname "$0")/.."
finder=4d
if [[ $# -gt 0 && ( $1 == 4d || $1 == 3d ) ]]; then
  finder=$1
  shift
fi
mkdir -p build/example
buildlog=build/run-example.log
if [[ $finder == 4d ]]; then
  name=example
  config=scripts/example-4d.config
  generator=tdf-synth
  score=build/example/score.txt
else
  name=example-3d
  config=scripts/example-3d.config
  generator=qdx-synth
  score=build/example/score-3d.txt
fi
example=build/example/$name.d
truth=build/example/$name.truth.sqlite

echo "run-example: building and writing the example acquisition $example (output in $buildlog)"
if ! {
  bash scripts/install-deps.sh
  cmake --preset default
  cmake --build --preset default -j "$(nproc)" --target "$generator" zvx-cmdline2 zvx-feature-score
  # A fresh example each time: the generators refuse a directory that holds the program's results.
  rm -rf "$example" "$truth"
  if [[ $finder == 4d ]]; then
    # A calibration segment of planted calibrants first; the store's own calibration reads m/z
    # 20 ppm high, so the features come out right only after the recalibration writes its new state.
    build/default/tools/tdf-synth/tdf-synth --seed 7 --frames 60 --features 40 --calibration-segment \
      --calibration-frames 6 --calibrant-intensity 4000 --temperature-drift 0 --mz-shift-ppm 20 --overwrite "$example"
  else
    # The same for the older format: calibrants in a leading segment of 6 spectra, the stored
    # calibrations 20 ppm high (the command in the header of scripts/example-3d.config).
    build/default/tools/qdx-synth/qdx-synth --seed 7 --calibrants segment --calibration-spectra 6 \
      --mz-shift-ppm 20 --overwrite "$example"
  fi
} >"$buildlog" 2>&1; then
  tail -n 40 "$buildlog" >&2
  echo "run-example: failed; the whole output is in $buildlog" >&2
  exit 1
fi

# The configuration file names the example directory; values given after it on this script's
# command line are passed on (the file's values win over the command line's).
status=0
build/default/src/zvx-cmdline2/zvx-cmdline2 --ff "$finder" --readconfig "$config" "$@" || status=$?

echo "run-example: written into $example: $(cd "$example" && ls -- *.features *.mgf calibration.sqlite zvx-cmdline2.log 2>/dev/null | tr '\n' ' ')"
# The score is shown for information; the script's status is the program's.
build/default/tools/feature-score/zvx-feature-score --features "$example/$name.d.features" \
  --truth "$truth" --mgf "$example/$name.mgf" --min-recall 0 --min-precision 0 \
  --min-mgf-match 0 >"$score" 2>&1 || true
grep -E '^(recall|precision|mgf) ' "$score" || cat "$score"
exit "$status"
