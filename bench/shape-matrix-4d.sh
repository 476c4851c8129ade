#!/usr/bin/env bash
# The 4D feature finder on a matrix of peak shapes (not run in CI, not timed).
#
# Real flight-time peaks are wider or narrower than the generator's default (resolving power
# 15,000-80,000, varying with m/z and instrument), ions are wider or narrower in mobility, and
# peaks tail toward later flight time. A change to clustering, splitting, deisotoping or their
# defaults must not split or lose a single ion on any of these shapes, so this script runs the
# finder on a grid of them and prints one line per cell: one-to-one recall (of every findable
# planted feature, and of those with 3 or more planted isotopes, the fewest a feature of the
# default settings is made of), one-to-one precision, the planted features matched by two or
# more written features, and the median |m/z error| (ppm) of the matches at signal-to-noise 20 or
# more.
#
# Every cell holds 625 isolated ions (m/z 150-1600, charges 1-4) in 240 frames of 900 scans at
# 1.4 million index bins, written as sampled flight-time profiles (--peak-model profile):
#   R            resolving power of every ion (m/z over FWHM): 15k, 20k, 30k, 50k, 80k, or a range
#                drawn per ion (15-80k, 20-40k)
#   mobility     1/K0 sigma per ion log-uniform in 0.0033-0.0066 times 1, 2 or 3
#   noise        plain (no noise peaks) or noisy (2 noise peaks of mean 3 counts per scan)
#   tail         optional rows (--tails): every ion's peaks tail toward higher m/z with a time
#                constant of f sigma, f per ion in 0.5-1, 1-2 or 2-3 (scored at 50 ppm, so that the
#                centroid's shift by the tail does not count, only splits and losses)
# and the dense hard case (tdf-synth --hard-dense) closes the table.
#
# Usage: bench/shape-matrix-4d.sh [--program PATH] [--quick] [--tails] [--no-dense]
#   --quick      R 20k and 50k, mobility 1x and 3x, plain only (a first look)
#   BENCH_DIR (default build/bench-shapes) holds the acquisitions, logs and score reports; an
#   acquisition is reused when present (delete BENCH_DIR when the generator changes). EXTRA_KEYS
#   (default empty) holds further key=value lines for the configuration, for example
#   EXTRA_KEYS="PeltaWorkflow.Ms.Clustering.mzWidthSplitFactor=0". JOBS (default 1) cells run side
#   by side; their wall times then include the others' load. CELLS (default: every cell) is an
#   extended regular expression: only the cells whose names match it run.
set -euo pipefail
cd "$(dirname "$0")/.."

program=""
quick=0
tails=0
dense=1
while [ $# -gt 0 ]; do
  case "$1" in
    --program) program=$2; shift 2 ;;
    --quick) quick=1; shift ;;
    --tails) tails=1; shift ;;
    --no-dense) dense=0; shift ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done

build=build/default
bench_dir=${BENCH_DIR:-build/bench-shapes}
if [ -z "$program" ]; then program="$build/src/zvx-cmdline2/zvx-cmdline2"; fi
synth="$build/tools/tdf-synth/tdf-synth"
scorer="$build/tools/feature-score/zvx-feature-score"
mkdir -p "$bench_dir"

if [ "$quick" = 1 ]; then
  powers=(20000 50000)
  mobilities=(1 3)
  noises=(plain)
else
  powers=(15000 20000 30000 50000 80000 15000-80000 20000-40000)
  mobilities=(1 2 3)
  noises=(plain noisy)
fi

# One cell: name, tdf-synth options, scorer m/z window (ppm).
cells=()
for r in "${powers[@]}"; do
  for m in "${mobilities[@]}"; do
    for n in "${noises[@]}"; do
      cells+=("R${r}_k${m}_${n}|${r}|${m}|${n}|0|5")
    done
  done
done
if [ "$tails" = 1 ]; then
  for r in 30000-50000 20000-30000; do
    for f in 0.5-1 1-2 2-3; do
      cells+=("R${r}_tail${f}|${r}|1|plain|${f}|50")
    done
  done
fi
if [ "$dense" = 1 ]; then cells+=("dense|dense|1|dense|0|5"); fi
if [ -n "${CELLS:-}" ]; then
  chosen=()
  for cell in "${cells[@]}"; do
    if [[ "${cell%%|*}" =~ $CELLS ]]; then chosen+=("$cell"); fi
  done
  cells=("${chosen[@]}")
fi

options_of() {
  local power=$1 mobility=$2 noise=$3 tail=$4
  if [ "$power" = dense ]; then
    echo "--hard-dense"
    return
  fi
  local o=(--mobility-pairs 0 --interleaved 0 --weak 0 --scans 900 --frames 240 --features 625
    --peak-model profile --bins 1400000 --mz-low 150 --mz-high 1600 --rt-sigma-min 0.5 --rt-sigma-max 1.3
    --intensity-min 1e5 --intensity-max 1e7)
  if [[ "$power" == *-* ]]; then
    o+=(--resolving-power "${power%-*}" --resolving-power-max "${power#*-}")
  else
    o+=(--resolving-power "$power")
  fi
  o+=(--k0-sigma "$(awk -v m="$mobility" 'BEGIN { print 0.0033 * m }')"
    --k0-sigma-max "$(awk -v m="$mobility" 'BEGIN { print 0.0066 * m }')")
  if [ "$noise" = noisy ]; then o+=(--noise 2 --noise-intensity 3); else o+=(--noise 0); fi
  if [ "$tail" != 0 ]; then o+=(--mz-tail-min "${tail%-*}" --mz-tail-max "${tail#*-}"); fi
  echo "${o[@]}"
}

# One cell, its line of the table written to $bench_dir/<cell>.row.
run_cell() {
  local name power mobility noise tail ppm
  IFS='|' read -r name power mobility noise tail ppm <<<"$1"
  local acquisition="$bench_dir/$name.d"
  local synth_options
  read -r -a synth_options <<<"$(options_of "$power" "$mobility" "$noise" "$tail")"
  if [ ! -f "$acquisition/analysis.tdf" ]; then
    "$synth" "${synth_options[@]}" --seed 127 --overwrite "$acquisition" >/dev/null
  fi
  rm -f "$acquisition"/*.features "$acquisition"/*.mgf
  local config="$bench_dir/$name.config"
  sed -e "s#^analysisDirectory=.*#analysisDirectory=$acquisition#" \
    -e '/^useCalibrationSegment=/d' -e '/^PeltaWorkflow.referenceMassLists=/d' -e '/^PeltaWorkflow.rawMassTolerance/d' \
    -e '/^PeltaWorkflow.calibrantIntensityThreshold=/d' scripts/example-4d.config >"$config"
  if [ -n "${EXTRA_KEYS:-}" ]; then printf '%s\n' $EXTRA_KEYS >>"$config"; fi
  local time_file="$bench_dir/$name.time" row="$bench_dir/$name.row"
  local status=0
  /usr/bin/time -f "%e" -o "$time_file" "$program" --ff 4d --readconfig "$config" >"$bench_dir/$name.log" 2>&1 ||
    status=$?
  local report="$bench_dir/$name.score"
  if [ "$status" -ne 0 ]; then
    printf '%-28s run failed (exit %s), see %s\n' "$name" "$status" "$bench_dir/$name.log" >"$row"
    return
  fi
  "$scorer" --features "$acquisition/$name.d.features" --truth "$bench_dir/$name.truth.sqlite" --ppm "$ppm" \
    --min-recall 0 --min-precision 0 >"$report" 2>&1 || true
  local recall precision twice mz recall3
  recall=$(report_recall "$report")
  precision=$(report_precision "$report")
  twice=$(report_twice "$report")
  mz=$(awk '/^  m\/z S\/N>=20/ { print $4; exit }' "$report")
  recall3=$(report_recall3 "$report")
  printf '%-28s %8s %8s %10s %8s %9s %7s\n' "$name" "${recall:--}" "${recall3:--}" "${precision:--}" "${twice:--}" "${mz:--}" \
    "$(cat "$time_file")" >"$row"
}

# JOBS cells run side by side.
source bench/shape-matrix-cells.sh
run_cells "${JOBS:-1}"
print_table '%-28s %8s %8s %10s %8s %9s %7s\n' cell recall recall3 precision twice mz_ppm wall_s
