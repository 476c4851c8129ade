#!/usr/bin/env bash
# End-to-end benchmark of the 4D feature finder (not run in CI).
#
# Generates a large trapped-ion-mobility acquisition with tdf-synth, runs zvx-cmdline2 on it with
# the feature writer and the MS/MS rows on, and reports:
#   - raw MS1 peaks per second, end to end (all MS1 peaks stored in the frame blocks divided by the
#     wall time of the whole program run, start-up and result files included);
#   - peak resident set size, and its ratio to the decoded MS1 peak bytes (8 bytes per peak: a
#     32-bit flight-time index and a 32-bit intensity, as the frame blocks decode).
#
# Usage: bench/e2e-4d.sh [--keep] [tdf-synth options...]
#   Without tdf-synth options the acquisition is tdf-synth's --large preset (about 430 million
#   peaks; needs several GB of disk under $BENCH_DIR, default build/bench-e2e). Give options for a
#   smaller run, e.g.  bench/e2e-4d.sh --frames 600 --scans 600 --features 4000
#   --keep leaves the acquisition in place for a rerun (it is reused when present).
set -euo pipefail
cd "$(dirname "$0")/.."

keep=0
if [ "${1:-}" = "--keep" ]; then
  keep=1
  shift
fi
synth_options=("$@")
if [ ${#synth_options[@]} -eq 0 ]; then synth_options=(--large); fi

build=build/default
bench_dir=${BENCH_DIR:-build/bench-e2e}
acquisition="$bench_dir/e2e.d"
cmake --preset default >/dev/null
cmake --build --preset default -j 6 --target tdf-synth zvx-cmdline2 >/dev/null

mkdir -p "$bench_dir"
if [ ! -f "$acquisition/analysis.tdf" ]; then
  "$build/tools/tdf-synth/tdf-synth" --seed 41 --overwrite "${synth_options[@]}" "$acquisition"
fi
# Results of an earlier run would be replaced anyway; start clean so that sizes are comparable.
rm -f "$acquisition"/*.features "$acquisition"/*.mgf

ms1_peaks=$(sqlite3 -readonly "$acquisition/analysis.tdf" "SELECT SUM(NumPeaks) FROM Frames WHERE MsMsType = 0")
ms1_frames=$(sqlite3 -readonly "$acquisition/analysis.tdf" "SELECT COUNT(*) FROM Frames WHERE MsMsType = 0")

# The bundled example configuration (required keys, MS/MS rows on) with this acquisition.
config="$bench_dir/e2e.config"
sed "s#^analysisDirectory=.*#analysisDirectory=$acquisition#" scripts/example-4d.config >"$config"

time_file=$(mktemp)
log_file="$bench_dir/e2e-run.log"
status=0
/usr/bin/time -v -o "$time_file" "$build/src/zvx-cmdline2/zvx-cmdline2" --ff 4d --readconfig "$config" >"$log_file" 2>&1 ||
  status=$?
if [ "$status" -ne 0 ]; then
  echo "zvx-cmdline2 failed with status $status; its output is in $log_file" >&2
  tail -n 20 "$log_file" >&2
  rm -f "$time_file"
  exit "$status"
fi

wall=$(awk -F': ' '/Elapsed \(wall clock\) time/ {print $2}' "$time_file")
rss_kb=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$time_file")
rm -f "$time_file"
seconds=$(awk -v t="$wall" 'BEGIN { n = split(t, p, ":"); s = 0; for (i = 1; i <= n; ++i) s = s * 60 + p[i]; print s }')

awk -v peaks="$ms1_peaks" -v frames="$ms1_frames" -v s="$seconds" -v rss="$rss_kb" 'BEGIN {
  decoded = peaks * 8.0
  printf "MS1 frames:              %d\n", frames
  printf "raw MS1 peaks:           %d\n", peaks
  printf "wall time:               %.1f s\n", s
  printf "MS1 peaks per second:    %.3g\n", peaks / s
  printf "peak RSS:                %.1f MiB\n", rss / 1024.0
  printf "decoded MS1 peak bytes:  %.1f MiB\n", decoded / 1048576.0
  printf "RSS / decoded bytes:     %.3f\n", rss * 1024.0 / decoded
}'
ls -l "$acquisition"/*.features "$acquisition"/*.mgf 2>/dev/null || true
if [ "$keep" -eq 0 ]; then
  rm -rf "$acquisition" "${acquisition%.d}.truth.sqlite"
fi
