#!/usr/bin/env bash
# End-to-end benchmark of the 3D (LC-MS) feature finder (not run in CI).
#
# Generates a large older-format acquisition with qdx-synth, runs zvx-cmdline2 --ff 3d on it with
# the feature writer and the MS/MS rows on, and reports:
#   - line peaks per second, end to end (every line peak the generator wrote, MS1 and MS/MS,
#     divided by the wall time of the whole program run, start-up and result files included);
#   - MS/MS spectra per second (the spectra the MS/MS source handed out over the same wall time);
#   - CPU-seconds of the run and its average busy cores;
#   - peak resident set size, and its ratio to the decoded line-peak bytes (12 bytes per peak:
#     a 64-bit m/z and a 32-bit intensity, as the LC-MS map and the MS/MS peak lists hold them);
#   - per stage: items, the node's wall seconds (items x average time from the program's time
#     statistics) and its time per item; "MsmsSource" per item is the time to open (once) and read
#     one MS/MS spectrum.
#   - the digests of the MGF and ".features" files (bench/output-digests.sh), for A/B pairs.
#
# Usage: bench/e2e-3d.sh [--keep] [--threads N] [--program PATH] [qdx-synth options...]
#   Without qdx-synth options the acquisition is qdx-synth's --large preset (60,000 spectra of
#   thousands of peaks; needs a few GB of disk under $BENCH_DIR, default build/bench-e2e-3d).
#   --keep leaves the acquisition in place for a rerun (reused when present; delete it, or set
#   BENCH_DIR, when the options change). --threads N runs the program on the first N cores
#   (taskset). --program PATH runs another build of zvx-cmdline2.
# The configuration is the bundled 3D example configuration without its recalibration lines.
set -euo pipefail
cd "$(dirname "$0")/.."

keep=0
threads=0
program=""
while [ $# -gt 0 ]; do
  case "$1" in
    --keep) keep=1; shift ;;
    --threads) threads=$2; shift 2 ;;
    --program) program=$2; shift 2 ;;
    *) break ;;
  esac
done
synth_options=("$@")
if [ ${#synth_options[@]} -eq 0 ]; then synth_options=(--large); fi

build=build/default
bench_dir=${BENCH_DIR:-build/bench-e2e-3d}
acquisition="$bench_dir/e2e.d"
cmake --preset default >/dev/null
cmake --build --preset default -j 6 --target qdx-synth zvx-cmdline2 >/dev/null
if [ -z "$program" ]; then program="$build/src/zvx-cmdline2/zvx-cmdline2"; fi

mkdir -p "$bench_dir"
summary="$bench_dir/e2e-synth.txt"
if [ ! -f "$acquisition/analysis.qdx" ]; then
  seed_option=(--seed 41)
  for o in "${synth_options[@]}"; do [ "$o" = "--seed" ] && seed_option=(); done
  "$build/tools/qdx-synth/qdx-synth" "${synth_options[@]}" "${seed_option[@]}" --overwrite "$acquisition" | tee "$summary"
fi
# "qdx-synth: wrote <dir> (<n> spectra, <p> line peaks, ..."
line_peaks=$(sed -n 's/.* spectra, \([0-9]*\) line peaks.*/\1/p' "$summary" | head -n 1)
# Results and the cache of an earlier run go, so that every run builds the cache as a first one.
rm -f "$acquisition"/*.features "$acquisition"/*.mgf "$acquisition"/analysis.sqlite

config="$bench_dir/e2e.config"
sed -e "s#^analysisDirectory=.*#analysisDirectory=$acquisition#" \
  -e '/^useCalibrationSegment=/d' -e '/^ZvxWorkflow.referenceMassLists=/d' -e '/^ZvxWorkflow.rawMassTolerance/d' \
  scripts/example-3d.config >"$config"
logconf="$bench_dir/e2e-logconf.xml"
cat >"$logconf" <<'XML'
<qarn-logconf><sink name="console" class="qarn.logging.ConsoleSink"/><root level="WARN"><sink ref="console"/></root></qarn-logconf>
XML

pin=()
if [ "$threads" -gt 0 ]; then pin=(taskset -c "0-$((threads - 1))"); fi
time_file=$(mktemp)
log_file="$bench_dir/e2e-run.log"
export TZ=UTC
status=0
QARN_LOGGING_LOGCONF_PATH="$logconf" "${pin[@]}" /usr/bin/time -v -o "$time_file" "$program" --ff 3d --readconfig "$config" \
  >"$log_file" 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
  echo "zvx-cmdline2 failed with status $status; its output is in $log_file" >&2
  tail -n 20 "$log_file" >&2
  rm -f "$time_file"
  exit "$status"
fi
wall=$(awk -F': ' '/Elapsed \(wall clock\) time/ {print $2}' "$time_file")
rss_kb=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$time_file")
user=$(awk -F': ' '/User time \(seconds\)/ {print $2}' "$time_file")
system=$(awk -F': ' '/System time \(seconds\)/ {print $2}' "$time_file")
rm -f "$time_file"
seconds=$(awk -v t="$wall" 'BEGIN { n = split(t, p, ":"); s = 0; for (i = 1; i <= n; ++i) s = s * 60 + p[i]; print s }')

awk -v peaks="${line_peaks:-0}" -v s="$seconds" -v rss="$rss_kb" -v u="$user" -v sy="$system" -v threads="$threads" '
/\[NUM PROCESSED ITEMS = / {
  name = $1
  items = $0; sub(/.*NUM PROCESSED ITEMS = /, "", items); sub(/;.*/, "", items)
  avg = $0; sub(/.*AVG WALLTIME PER ITEM = /, "", avg); sub(/s\].*/, "", avg)
  if (!(name in count)) { count[name] = items; per[name] = avg; order[++n] = name }
}
END {
  decoded = peaks * 12.0
  printf "threads:                 %s\n", (threads > 0 ? threads : "all cores")
  printf "line peaks:              %d\n", peaks
  printf "MS/MS spectra read:      %d\n", count["MsmsSource"]
  printf "wall time:               %.1f s\n", s
  printf "CPU time:                %.1f s (user %.1f, system %.1f)\n", u + sy, u, sy
  printf "average busy cores:      %.2f\n", (u + sy) / s
  printf "line peaks per second:   %.3g\n", peaks / s
  printf "MS/MS spectra per second: %.3g\n", count["MsmsSource"] / s
  printf "peak RSS:                %.1f MiB\n", rss / 1024.0
  printf "decoded line-peak bytes: %.1f MiB\n", decoded / 1048576.0
  if (decoded > 0) printf "RSS / decoded bytes:     %.3f\n", rss * 1024.0 / decoded
  printf "\n%-32s %9s %11s %14s\n", "stage", "items", "node wall", "per item"
  for (k = 1; k <= n; ++k) {
    name = order[k]
    printf "%-32s %9d %10.2fs %12.3g s\n", name, count[name], count[name] * per[name], per[name]
  }
}' "$log_file"

ls -l "$acquisition"/*.features "$acquisition"/*.mgf 2>/dev/null || true
bench/output-digests.sh "$acquisition"
if [ "$keep" -eq 0 ]; then
  rm -rf "$acquisition" "${acquisition%.d}.truth.sqlite"
fi
