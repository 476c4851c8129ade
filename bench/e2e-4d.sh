#!/usr/bin/env bash
# End-to-end benchmark of the 4D feature finder (not run in CI).
#
# Generates a large trapped-ion-mobility acquisition with tdf-synth, runs zvx-cmdline2 on it with
# the feature writer and the MS/MS rows on, and reports:
#   - raw MS1 peaks per second, end to end (all MS1 peaks stored in the frame blocks divided by the
#     wall time of the whole program run, start-up and result files included);
#   - CPU-seconds of the whole run, its average busy cores (CPU-seconds / wall seconds) and the
#     kernel's share of them (system / (user + system)), on the wall-time line and below;
#   - peak resident set size, and its ratio to the decoded MS1 peak bytes (8 bytes per peak: a
#     32-bit flight-time index and a 32-bit intensity, as the frame blocks decode);
#   - per stage: the wall seconds of its node (items x average time from the program's time
#     statistics), the interval in which its node ran (first begin to last end of its items, from
#     the workflow's trace lines), the CPU-seconds the process spent in that interval, the busy
#     cores there, the kernel's share of those CPU-seconds, and the peak RSS reached in it. Stages
#     that run at the same time share their CPU-seconds (the process is measured, not the stage).
#   - the MS/MS phase: precursors per second from the program's INFO lines, from the line that
#     hands the MS1 result's precursor ids to the MS/MS phase to the line that reports every MS/MS
#     peak list read. The stage traces cost the MS/MS phase most (several lines per precursor
#     through one console), so take this figure from a run with --untraced;
#   - the digests of the MGF and ".features" files (bench/output-digests.sh), for A/B pairs.
#
# CPU and RSS are sampled from /proc every 50 ms; a stage's peak RSS is the process's high-water
# mark where that grew during the stage, else the largest sample inside it.
#
# Usage: bench/e2e-4d.sh [--keep] [--threads N] [--program PATH] [--untraced] [tdf-synth options...]
#   Without tdf-synth options the acquisition is tdf-synth's --large preset (about 430 million
#   peaks; needs several GB of disk under $BENCH_DIR, default build/bench-e2e). Give options for a
#   smaller run, e.g. the reference acquisition  bench/e2e-4d.sh --frames 2400 --features 16000
#   --keep leaves the acquisition in place for a rerun (it is reused when present; delete it, or
#   set BENCH_DIR, when the options change).
#   --threads N runs the program on the first N cores (taskset), so that its task pool has N
#   threads; default all cores.
#   --program PATH runs another build of zvx-cmdline2 (for A/B pairs on the same acquisition).
#   --untraced runs without the stage traces (INFO lines only): the stage table then shows each
#   node's wall time alone, and the run and its MS/MS phase go at their own pace.
# The configuration is the bundled example configuration without its recalibration lines.
set -euo pipefail
cd "$(dirname "$0")/.."

keep=0
traced=1
threads=0
program=""
while [ $# -gt 0 ]; do
  case "$1" in
    --keep) keep=1; shift ;;
    --threads) threads=$2; shift 2 ;;
    --program) program=$2; shift 2 ;;
    --untraced) traced=0; shift ;;
    *) break ;;
  esac
done
synth_options=("$@")
if [ ${#synth_options[@]} -eq 0 ]; then synth_options=(--large); fi

build=build/default
bench_dir=${BENCH_DIR:-build/bench-e2e}
acquisition="$bench_dir/e2e.d"
cmake --preset default >/dev/null
cmake --build --preset default -j 6 --target tdf-synth zvx-cmdline2 >/dev/null
if [ -z "$program" ]; then program="$build/src/zvx-cmdline2/zvx-cmdline2"; fi

mkdir -p "$bench_dir"
if [ ! -f "$acquisition/analysis.tdf" ]; then
  # A preset such as --large must come first on the generator's command line; seed 41 unless the
  # options name one.
  seed_option=(--seed 41)
  for o in "${synth_options[@]}"; do [ "$o" = "--seed" ] && seed_option=(); done
  "$build/tools/tdf-synth/tdf-synth" "${synth_options[@]}" "${seed_option[@]}" --overwrite "$acquisition"
fi
# Results of an earlier run would be replaced anyway; start clean so that sizes are comparable.
rm -f "$acquisition"/*.features "$acquisition"/*.mgf

ms1_peaks=$(sqlite3 -readonly "$acquisition/analysis.tdf" "SELECT SUM(NumPeaks) FROM Frames WHERE MsMsType = 0")
ms1_frames=$(sqlite3 -readonly "$acquisition/analysis.tdf" "SELECT COUNT(*) FROM Frames WHERE MsMsType = 0")

# The bundled example configuration (required keys, MS/MS rows on) with this acquisition, without
# the recalibration against planted calibrants (the generated acquisition has no calibration
# segment unless asked for).
config="$bench_dir/e2e.config"
sed -e "s#^analysisDirectory=.*#analysisDirectory=$acquisition#" \
  -e '/^useCalibrationSegment=/d' -e '/^PeltaWorkflow.referenceMassLists=/d' -e '/^PeltaWorkflow.rawMassTolerance/d' \
  -e '/^PeltaWorkflow.calibrantIntensityThreshold=/d' scripts/example-4d.config >"$config"

# Trace lines of the workflow's own logger only (one begin and one end line per node item); none with
# --untraced.
logconf="$bench_dir/e2e-logconf.xml"
stage_traces='<logger name="Velquist" level="TRACE"/>'
if [ "$traced" -eq 0 ]; then stage_traces=""; fi
echo "<qarn-logconf><sink name=\"console\" class=\"qarn.logging.ConsoleSink\"/><root level=\"INFO\"><sink ref=\"console\"/></root>$stage_traces</qarn-logconf>" >"$logconf"

pin=()
if [ "$threads" -gt 0 ]; then pin=(taskset -c "0-$((threads - 1))"); fi

time_file=$(mktemp)
samples="$bench_dir/e2e-samples.txt"
log_file="$bench_dir/e2e-run.log"
clock_ticks=$(getconf CLK_TCK)
export TZ=UTC
QARN_LOGGING_LOGCONF_PATH="$logconf" "${pin[@]}" /usr/bin/time -v -o "$time_file" "$program" --ff 4d --readconfig "$config" \
  >"$log_file" 2>&1 &
runner=$!
# The program is the child of /usr/bin/time (itself possibly under taskset, which execs).
child=""
for _ in $(seq 200); do
  child=$(pgrep -P "$runner" -n || true)
  if [ -n "$child" ]; then break; fi
  sleep 0.01
done
: >"$samples"
if [ -n "$child" ]; then
  # epoch seconds, CPU ticks (user + system), VmRSS kB, VmHWM kB, system CPU ticks
  while [ -r "/proc/$child/stat" ]; do
    stat=$(cat "/proc/$child/stat" 2>/dev/null) || break
    status=$(cat "/proc/$child/status" 2>/dev/null) || break
    fields=${stat##*) }
    read -r -a f <<<"$fields"
    rss=$(awk '/^VmRSS:/ {print $2}' <<<"$status")
    hwm=$(awk '/^VmHWM:/ {print $2}' <<<"$status")
    echo "$EPOCHREALTIME $(((f[11] + f[12]))) ${rss:-0} ${hwm:-0} ${f[12]}" >>"$samples"
    sleep 0.05
  done
fi
status=0
wait "$runner" || status=$?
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

awk -v peaks="$ms1_peaks" -v frames="$ms1_frames" -v s="$seconds" -v rss="$rss_kb" -v u="$user" -v sy="$system" \
  -v threads="$threads" 'BEGIN {
  decoded = peaks * 8.0
  printf "threads:                 %s\n", (threads > 0 ? threads : "all cores")
  printf "MS1 frames:              %d\n", frames
  printf "raw MS1 peaks:           %d\n", peaks
  cpu = u + sy
  printf "wall time:               %.1f s (%.2f busy cores, kernel %.1f %% of CPU)\n", s, cpu / s, (cpu > 0 ? 100 * sy / cpu : 0)
  printf "CPU time:                %.1f s (user %.1f, system %.1f)\n", cpu, u, sy
  printf "average busy cores:      %.2f\n", cpu / s
  printf "kernel share of CPU:     %.1f %%\n", (cpu > 0 ? 100 * sy / cpu : 0)
  printf "MS1 peaks per second:    %.3g\n", peaks / s
  printf "peak RSS:                %.1f MiB\n", rss / 1024.0
  printf "decoded MS1 peak bytes:  %.1f MiB\n", decoded / 1048576.0
  printf "RSS / decoded bytes:     %.3f\n", rss * 1024.0 / decoded
}'

# Per stage. The program's statistics give "<node> [NUM PROCESSED ITEMS = n; AVG WALLTIME PER
# ITEM = t s]"; the trace lines "<date> <time> ... begin: Node '<node>'" and "... end: Node ...".
# MsmsSource's items are traced under the name of its per-input pipeline.
awk -v ticks="$clock_ticks" -v samples="$samples" -v peaks="$ms1_peaks" -v stageTraces="$traced" '
function epoch(d, t,    a, b, c) {
  split(d, a, "-"); split(t, b, ":"); c = b[3] + 0
  return mktime(a[1] " " a[2] " " a[3] " " b[1] " " b[2] " " int(c)) + (c - int(c))
}
# Cumulative CPU-seconds at time x, interpolated between samples (of the column c: sc all, ss system).
function interpolate(c, x,    i) {
  if (n == 0) return 0
  if (x <= st[1]) return c[1]
  for (i = 2; i <= n; ++i) if (st[i] >= x) return c[i - 1] + (c[i] - c[i - 1]) * (x - st[i - 1]) / (st[i] - st[i - 1])
  return c[n]
}
function cpuAt(x) { return interpolate(sc, x) }
function sysAt(x) { return interpolate(ss, x) }
function hwmAt(x,    i, h) { h = 0; for (i = 1; i <= n && st[i] <= x; ++i) h = sh[i]; return h }
function rssPeak(a, b,    i, m, h0, h1) {
  m = 0
  for (i = 1; i <= n; ++i) if (st[i] >= a && st[i] <= b + 0.05 && sr[i] > m) m = sr[i]
  h0 = hwmAt(a); h1 = hwmAt(b + 0.05)
  if (h1 > h0) m = h1
  return m
}
BEGIN {
  n = 0
  while ((getline line < samples) > 0) {
    split(line, f, " ")
    ++n; st[n] = f[1]; sc[n] = f[2] / ticks; sr[n] = f[3]; sh[n] = f[4]; ss[n] = f[5] / ticks
  }
  split("ReadTimsData PrecursorInfoSource Clustering ClusterDeisotoping IsotopeClustersOutput MiniFeatureConverter " \
        "MsmsSource SplitQuelfData MSMSDeisotopingAlgo FeatureMsmsAssignment MGFOutput MsmsSqliteOutput", order, " ")
  traced["MsmsSource"] = "ChunkProducerPipeline"
  q = "\047"
}
index($0, " begin: Node " q) || index($0, "   end: Node " q) {
  at = index($0, "Node " q); name = substr($0, at + 6); name = substr(name, 1, index(name, q) - 1)
  t = epoch($1, $2)
  if (index($0, " begin: Node " q)) { if (!(name in first)) first[name] = t } else last[name] = t
  next
}
/\[NUM PROCESSED ITEMS = / {
  name = $1
  items = $0; sub(/.*NUM PROCESSED ITEMS = /, "", items); sub(/;.*/, "", items)
  avg = $0; sub(/.*AVG WALLTIME PER ITEM = /, "", avg); sub(/s\].*/, "", avg)
  count[name] = items; nodeWall[name] = items * avg
}
/PrepareMsmsExtraction: Assigned [0-9]+ precursor IDs/ { if (msmsStart == "") msmsStart = epoch($1, $2) }
/Msms peaklists for [0-9]+ precursors have been read/ {
  msmsEnd = epoch($1, $2)
  msmsCount = $0; sub(/.*Msms peaklists for /, "", msmsCount); sub(/ precursors.*/, "", msmsCount)
}
END {
  printf "\n%-22s %7s %10s %9s %8s %6s %7s %10s\n", "stage", "items", "node wall", "interval", "CPU-s", "cores", "kernel", "peak RSS"
  for (k = 1; k in order; ++k) {
    s = order[k]; tn = (s in traced) ? traced[s] : s
    if (!(s in count)) continue
    if ((tn in first) && (tn in last) && last[tn] >= first[tn]) {
      a = first[tn]; b = last[tn]; span = b - a; cpu = cpuAt(b) - cpuAt(a); sys = sysAt(b) - sysAt(a)
      printf "%-22s %7d %9.2fs %8.2fs %8.1f %6.2f %6.1f%% %7.0f MiB\n", s, count[s], nodeWall[s], span, cpu,
             (span > 0 ? cpu / span : 0), (cpu > 0 ? 100 * sys / cpu : 0), rssPeak(a, b) / 1024.0
    } else {
      printf "%-22s %7d %9.2fs %9s %8s %6s %7s %10s\n", s, count[s], nodeWall[s], "-", "-", "-", "-", "-"
    }
  }
  if (msmsStart != "" && msmsEnd != "" && msmsEnd > msmsStart) {
    printf "\nMS/MS phase:             %d precursors in %.3f s, %.0f per second (%s)\n", msmsCount,
           msmsEnd - msmsStart, msmsCount / (msmsEnd - msmsStart), (stageTraces ? "with the stage traces" : "untraced")
  }
}' "$log_file"

ls -l "$acquisition"/*.features "$acquisition"/*.mgf 2>/dev/null || true
bench/output-digests.sh "$acquisition"
if [ "$keep" -eq 0 ]; then
  rm -rf "$acquisition" "${acquisition%.d}.truth.sqlite"
fi
