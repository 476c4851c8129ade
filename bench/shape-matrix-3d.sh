#!/usr/bin/env bash
# The 3D feature finder on a matrix of peak shapes (not run in CI, not timed).
#
# Real LC-MS peaks are not the generator's default shapes: compounds tail as they elute, elution
# widths vary from compound to compound, near-isobars elute together a few ppm apart, and the
# centroid of a line scatters more the weaker the line. A change to clustering, deisotoping or
# the bundled 3D configuration must not lose, split or double a feature on any of these shapes,
# so this script runs the 3D finder (with scripts/example-3d.config, its recalibration lines
# left out) on each shape alone and on all of them combined, and prints one line per cell:
# one-to-one recall (of every findable planted feature), one-to-one precision, the planted
# features matched by two or more written features, and the median |m/z error| (ppm) of the
# matches.
#
# Every cell is one qdx-synth acquisition (seed 31) of 1,600 MS1 spectra (0.5 s apart, two MS/MS
# slots each), m/z 100-1700 at resolving power 50,000, 800 regular features (RT sigma 2-4 s,
# 1e5-1e7 counts, as the 4D matrix) and the default noise:
#   default    the plain shapes
#   tail       tailing elution: exponentially modified Gaussian, tau 0.5-2.5 x sigma
#   widths     mixed elution widths: RT sigma x 0.5-3 per feature
#   isobar     200 features get a near-isobaric partner (same charge and elution) 10-15 ppm away;
#              a pair closer than 1.1 x half the FWHM (11 ppm at R 50,000), where the generator's
#              centroiding merges the two lines in many spectra, is not separable, nor is a pair
#              one of whose features has less than half its counts on lines of its own (the
#              truth's OwnLineIntensity: with centroid scatter a weak partner's lines fall into the
#              strong one's in many spectra): both its features are left out of recall (written
#              features matching them still count as correct)
#   scatter    centroids scatter by 109.5 / sqrt(counts) ppm (2 ppm at 3,000 counts)
#   combined   all four together
#   shapes     tail, widths and scatter together (no partners)
# Two more seeds of the isobar cell (isobar-s2, isobar-s3) follow with --seeds 3.
#
# Columns: cell, matched/findable planted features, recall, recall3 (of the findable features with 3
# or more planted isotopes: a feature needs 3 isotope clusters by default), precision, matched
# twice, median |m/z error| (ppm).
#
# Usage: bench/shape-matrix-3d.sh [--program PATH] [--seeds N]
#   BENCH_DIR (default build/bench-shapes-3d) holds the acquisitions, logs and score reports; an
#   acquisition is reused when present (delete BENCH_DIR when the generator changes). EXTRA_KEYS
#   (default empty) holds further key=value lines for the configuration, for example
#   EXTRA_KEYS="ZvxWorkflow.massToleranceUnit=Da ZvxWorkflow.massToleranceClustering=0.009
#   ZvxWorkflow.massToleranceDeisotoping=0.007" (the keys' own defaults). JOBS (default 2) cells
#   run side by side.
set -euo pipefail
cd "$(dirname "$0")/.."

program=""
seeds=1
while [ $# -gt 0 ]; do
  case "$1" in
    --program) program=$2; shift 2 ;;
    --seeds) seeds=$2; shift 2 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done

build=build/default
bench_dir=${BENCH_DIR:-build/bench-shapes-3d}
if [ -z "$program" ]; then program="$build/src/zvx-cmdline2/zvx-cmdline2"; fi
synth="$build/tools/qdx-synth/qdx-synth"
scorer="$build/tools/feature-score/zvx-feature-score"
mkdir -p "$bench_dir"

resolving_power=50000
base=(--spectra 4800 --msms-per-cycle 2 --cycle-time 0.5 --mz-low 100 --mz-high 1700
  --resolving-power "$resolving_power" --features 800 --interleaved 0 --weak 0
  --rt-sigma-min 2 --rt-sigma-max 4 --intensity-min 1e5 --intensity-max 1e7)
tail=(--rt-tail-min 0.5 --rt-tail-max 2.5)
widths=(--rt-width-factor-min 0.5 --rt-width-factor-max 3)
isobar=(--isobars 200 --isobar-ppm-min 10 --isobar-ppm-max 15)
scatter=(--centroid-scatter-ppm 109.5)

# One cell: name|seed|qdx-synth options.
cells=(
  "default|31|"
  "tail|31|${tail[*]}"
  "widths|31|${widths[*]}"
  "isobar|31|${isobar[*]}"
  "scatter|31|${scatter[*]}"
  "shapes|31|${tail[*]} ${widths[*]} ${scatter[*]}"
  "combined|31|${tail[*]} ${widths[*]} ${isobar[*]} ${scatter[*]}"
)
for ((s = 2; s <= seeds; ++s)); do cells+=("isobar-s$s|$((30 + s * 7))|${isobar[*]}"); done

# Pairs of near-isobars closer than 1.1 x half the FWHM, or with a feature whose counts lie mostly
# on its partner's lines, are not separable: both leave recall.
mark_inseparable() {
  local truth=$1
  sqlite3 "$truth" "
    UPDATE Features SET ObservedIntensity = 0 WHERE GroupId IN (
      SELECT a.GroupId FROM Features a JOIN Features b ON a.GroupId = b.GroupId AND a.Id < b.Id
      WHERE a.GroupId > 0 AND b.Kind = 'isobar'
        AND (abs(a.MonoisotopicMz - b.MonoisotopicMz) / a.MonoisotopicMz * 1e6 < 1.1 * 0.5 * 1e6 / $resolving_power
             OR 2 * a.OwnLineIntensity < a.ObservedIntensity OR 2 * b.OwnLineIntensity < b.ObservedIntensity));"
}

run_cell() {
  local name seed options
  IFS='|' read -r name seed options <<<"$1"
  local acquisition="$bench_dir/$name.d" truth="$bench_dir/$name.truth.sqlite"
  local synth_options=()
  read -r -a synth_options <<<"$options"
  if [ ! -f "$acquisition/analysis.qdx" ]; then
    "$synth" "${base[@]}" "${synth_options[@]}" --seed "$seed" --overwrite "$acquisition" >/dev/null
  fi
  local scored="$bench_dir/$name.scored.truth.sqlite"
  cp "$truth" "$scored"
  mark_inseparable "$scored"
  rm -f "$acquisition"/*.features "$acquisition"/*.mgf
  local config="$bench_dir/$name.config"
  sed -e "s#^analysisDirectory=.*#analysisDirectory=$acquisition#" \
    -e '/^useCalibrationSegment=/d' -e '/^ZvxWorkflow.referenceMassLists=/d' -e '/^ZvxWorkflow.rawMassTolerance/d' \
    scripts/example-3d.config >"$config"
  if [ -n "${EXTRA_KEYS:-}" ]; then printf '%s\n' $EXTRA_KEYS >>"$config"; fi
  local row="$bench_dir/$name.row" report="$bench_dir/$name.score" status=0
  "$program" --ff 3d --readconfig "$config" >"$bench_dir/$name.log" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    printf '%-12s run failed (exit %s), see %s\n' "$name" "$status" "$bench_dir/$name.log" >"$row"
    return
  fi
  "$scorer" --features "$acquisition/$name.d.features" --truth "$scored" --ppm 5 \
    --min-recall 0 --min-precision 0 >"$report" 2>&1 || true
  local findable recall recall3 precision twice mz
  findable=$(awk '/^recall / { sub(/^\(/, "", $3); print $3 "/" $5; exit }' "$report")
  recall=$(report_recall "$report")
  recall3=$(report_recall3 "$report")
  precision=$(report_precision "$report")
  twice=$(report_twice "$report")
  mz=$(awk '/^median \|error\|/ { print $6; exit }' "$report")
  printf '%-12s %9s %8s %8s %10s %6s %7s\n' "$name" "${findable:--}" "${recall:--}" "${recall3:--}" "${precision:--}" \
    "${twice:--}" "${mz:--}" >"$row"
}

# JOBS cells run side by side.
source bench/shape-matrix-cells.sh
run_cells "${JOBS:-2}"
print_table '%-12s %9s %8s %8s %10s %6s %7s\n' cell matched recall recall3 precision twice mz_ppm
