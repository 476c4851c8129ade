#!/usr/bin/env bash
# Accuracy of the 4D feature finder on generated hard cases (not run in CI, not timed).
#
# For each case below, tdf-synth writes a small acquisition with a fixed seed, zvx-cmdline2 runs
# the bundled example configuration (without its recalibration lines) on it, and
# zvx-feature-score scores the written features and MGF records against the planted truth. The
# table at the end gives per case and planted kind the one-to-one recall, the precision, the
# median |m/z error| (ppm) of the matches of planted features at signal-to-noise 20 or more, the
# planted features matched by two or more written features (one ion written twice), the
# share of MGF records that match, and the wall and CPU seconds of the program run.
#
# Cases:
#   isolated     regular features only, well apart
#   mobility     pairs that differ only in 1/K0 (1.5 to 4 sigma apart)
#   interleaved  co-eluting z / 2z pairs whose envelopes interleave
#   weak         weak features at 1/40 to 1/250 of a co-eluting neighbour
#   dense        the --hard-dense preset (7,500 features in 200 MS1 frames)
#   profile      easy data of another shape: 625 isolated ions whose raw peaks are sampled
#                flight-time profiles without counting noise (--peak-model profile at 1.4 million
#                bins), 3 to 6 scans wide in mobility; one ion must give one feature
#
# Usage: bench/hard-cases-4d.sh [--program PATH] [case...]   (default: every case)
#   BENCH_DIR (default build/bench-hard) holds the acquisitions, logs and score reports; an
#   acquisition is reused when present (delete BENCH_DIR when the options change). EXTRA_KEYS
#   (default empty) holds further key=value lines for the configuration, for example
#   EXTRA_KEYS=PeltaWorkflow.Ms.ClusterDeisotoping.newDeisotoping=1 for the 2020 search.
set -euo pipefail
cd "$(dirname "$0")/.."

program=""
while [ $# -gt 0 ]; do
  case "$1" in
    --program) program=$2; shift 2 ;;
    *) break ;;
  esac
done
cases=("$@")
if [ ${#cases[@]} -eq 0 ]; then cases=(isolated mobility interleaved weak dense profile); fi

build=build/default
bench_dir=${BENCH_DIR:-build/bench-hard}
if [ -z "$program" ]; then program="$build/src/zvx-cmdline2/zvx-cmdline2"; fi
synth="$build/tools/tdf-synth/tdf-synth"
scorer="$build/tools/feature-score/zvx-feature-score"
mkdir -p "$bench_dir"

options_of() {
  local common=(--mobility-pairs 0 --interleaved 0 --weak 0 --noise 1 --scans 918)
  case "$1" in
    isolated) echo "${common[@]} --frames 120 --features 300" ;;
    mobility) echo "${common[@]} --frames 120 --features 60 --mobility-pairs 80" ;;
    interleaved) echo "${common[@]} --frames 120 --features 60 --interleaved 80" ;;
    weak) echo "${common[@]} --frames 120 --features 120 --weak 64 --weak-ratio-min 0.004 --weak-ratio-max 0.025 --intensity-min 1e5 --intensity-max 1e6" ;;
    dense) echo "--hard-dense" ;;
    profile) echo "${common[@]/918/900} --frames 240 --features 625 --peak-model profile --bins 1400000 --mz-low 150 --mz-high 1600 --rt-sigma-min 0.5 --rt-sigma-max 1.3 --k0-sigma 0.0033 --k0-sigma-max 0.0066 --intensity-min 1e5 --intensity-max 1e7" ;;
    *) echo "unknown case $1" >&2; exit 2 ;;
  esac
}

results="$bench_dir/summary.txt"
: >"$results"
for c in "${cases[@]}"; do
  acquisition="$bench_dir/$c.d"
  read -r -a synth_options <<<"$(options_of "$c")"
  if [ ! -f "$acquisition/analysis.tdf" ]; then
    "$synth" "${synth_options[@]}" --seed 68 --overwrite "$acquisition" >/dev/null
  fi
  rm -f "$acquisition"/*.features "$acquisition"/*.mgf
  config="$bench_dir/$c.config"
  sed -e "s#^analysisDirectory=.*#analysisDirectory=$acquisition#" \
    -e '/^useCalibrationSegment=/d' -e '/^PeltaWorkflow.referenceMassLists=/d' -e '/^PeltaWorkflow.rawMassTolerance/d' \
    -e '/^PeltaWorkflow.calibrantIntensityThreshold=/d' scripts/example-4d.config >"$config"
  if [ -n "${EXTRA_KEYS:-}" ]; then printf '%s\n' $EXTRA_KEYS >>"$config"; fi
  time_file="$bench_dir/$c.time"
  /usr/bin/time -f "%e %U %S" -o "$time_file" "$program" --ff 4d --readconfig "$config" >"$bench_dir/$c.log" 2>&1
  read -r wall user system <"$time_file"
  report="$bench_dir/$c.score"
  "$scorer" --features "$acquisition/$c.d.features" --truth "$bench_dir/$c.truth.sqlite" --mgf "$acquisition/$c.mgf" \
    --min-recall 0 --min-precision 0 --min-mgf-match 0 >"$report" 2>&1 || true
  {
    echo "== $c: wall ${wall} s, CPU $(awk -v u="$user" -v s="$system" 'BEGIN { printf "%.1f", u + s }') s"
    grep -E "^(recall|precision|matched twice|mgf|  [a-z-]+ +[0-9]|  kind|  one-to-one|  m/z)" "$report" || true
  } | tee -a "$results"
done
