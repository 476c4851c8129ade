#!/usr/bin/env bash
# Builds every target of the preset "fuzz" (clang, ASan + UBSan, warnings as errors: every
# library, program and tool, so that the tree stays clang-clean, and the libFuzzer targets with
# their seed generators) and runs the fuzz targets.
#
#   scripts/fuzz.sh                      every target briefly over its seeds (what CI runs):
#                                        QARN_FUZZ_RUNS executions (default 20000), at most
#                                        QARN_FUZZ_SECONDS seconds (default 10) per target,
#                                        QARN_FUZZ_JOBS targets at a time (default: the cores)
#   scripts/fuzz.sh --list               the names of the fuzz targets
#   scripts/fuzz.sh <target> [runs] [libFuzzer options...]
#                                        one target for <runs> executions (default 1000000) over
#                                        its seeds and the corpus kept in build/fuzz/corpus/<target>
#
# Seeds of a target: the files of libs/<component>/fuzz/<name>.seeds/ and what its seed
# generator writes. A finding is saved as build/fuzz/artifacts/<target>-crash-... (or leak-,
# timeout-, oom-) and fails the script; turn it into a regression test of the component.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
build="$root/build/fuzz"
manifest="$build/fuzz-targets.tsv"

# The manifest is written when the preset is configured, so listing needs no build.
cmake --preset fuzz >/dev/null
if [ ! -f "$manifest" ]; then
  echo "fuzz: no manifest $manifest" >&2
  exit 1
fi
if [ "${1:-}" = "--list" ]; then
  cut -f1 "$manifest"
  exit 0
fi
cmake --build --preset fuzz -j "$(nproc)"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

# Fills the folder $2 with the seeds of the manifest line in $1 (tab-separated: name, executable,
# committed seed folder, seed generator; "-" for none).
collect_seeds() {
  local seeds generator
  seeds="$(cut -f3 <<<"$1")"
  generator="$(cut -f4 <<<"$1")"
  rm -rf "$2"
  mkdir -p "$2"
  if [ "$seeds" != "-" ]; then
    cp -R "$seeds"/. "$2"/
  fi
  if [ "$generator" != "-" ]; then
    "$generator" "$2"
  fi
}

# Runs one target: $1 manifest line, $2 work folder for new inputs, then libFuzzer options.
run_target() {
  local line="$1" corpus="$2"
  shift 2
  local name exe
  name="$(cut -f1 <<<"$line")"
  exe="$(cut -f2 <<<"$line")"
  mkdir -p "$corpus" "$build/artifacts"
  collect_seeds "$line" "$build/seeds/$name"
  echo "fuzz: $name $*"
  "$exe" -artifact_prefix="$build/artifacts/$name-" -print_final_stats=1 "$@" "$corpus" "$build/seeds/$name"
}

if [ $# -ge 1 ]; then
  target="$1"
  runs="${2:-1000000}"
  shift $(( $# >= 2 ? 2 : 1 ))
  line="$(awk -F'\t' -v t="$target" '$1 == t' "$manifest")"
  if [ -z "$line" ]; then
    echo "fuzz: no target '$target'; the targets are:" >&2
    cut -f1 "$manifest" >&2
    exit 1
  fi
  run_target "$line" "$build/corpus/$target" -runs="$runs" "$@"
  exit 0
fi

runs="${QARN_FUZZ_RUNS:-20000}"
seconds="${QARN_FUZZ_SECONDS:-10}"
# The brief runs go side by side, at most QARN_FUZZ_JOBS at a time (default: one per core); each
# writes its own log, and the logs are shown in manifest order when all have ended.
jobs="${QARN_FUZZ_JOBS:-$(nproc)}"
logs="$build/run/logs"
rm -rf "$logs"
mkdir -p "$logs"
names=()
pids=()
while IFS= read -r line; do
  [ -n "$line" ] || continue
  name="$(cut -f1 <<<"$line")"
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do
    wait -n || true
  done
  # A fresh corpus per brief run, so every run starts from the seeds alone.
  rm -rf "$build/run/$name"
  run_target "$line" "$build/run/$name" -runs="$runs" -max_total_time="$seconds" </dev/null >"$logs/$name.log" 2>&1 &
  names+=("$name")
  pids+=("$!")
done <"$manifest"
failed=()
for i in "${!names[@]}"; do
  if ! wait "${pids[$i]}"; then
    failed+=("${names[$i]}")
  fi
  cat "$logs/${names[$i]}.log"
done
if [ "${#failed[@]}" -ne 0 ]; then
  echo "fuzz: failed: ${failed[*]} (findings in $build/artifacts)" >&2
  exit 1
fi
echo "fuzz: ${#names[@]} target(s) passed"
