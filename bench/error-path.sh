#!/usr/bin/env bash
# How fast zvx-cmdline2 reports a failure (not run in CI): runs the program of the default build
# with a directory that does not exist, several times, and reports per run the wall seconds and
# the CPU seconds (user + system, the program and its children) until it exits with status 1.
# The console gets the failure's line and the log file's name first; the stack trace, written to the
# log file after that, waits at most 0.05 s for addr2line, which alone needs seconds to load the
# debug information of the executable. The bound for the whole run is 0.2 s.
#
# Usage: bench/error-path.sh [runs]   (default 5)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}

cmake --preset default >/dev/null
cmake --build --preset default -j 6 --target zvx-cmdline2 >/dev/null
program=build/default/src/zvx-cmdline2/zvx-cmdline2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
missing="$work/missing.d"

python3 - "$program" "$missing" "$work" "$runs" <<'PY'
import os, resource, subprocess, sys, time
program, missing, work, runs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
env = {"HOME": work, "ZVX_CMDLINE2_LOG_DIR": work, "PATH": os.environ.get("PATH", "/usr/bin:/bin")}
print("run  status  wall_s  cpu_s  message_names_directory")
for i in range(1, runs + 1):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.monotonic()
    done = subprocess.run([program, "--ff", "4d", "--analysisDirectory", missing], env=env, capture_output=True, text=True)
    wall = time.monotonic() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    named = "yes" if missing in done.stderr else "no"
    print(f"{i:<4} {done.returncode:<7} {wall:<7.3f} {cpu:<6.3f} {named}")
PY
