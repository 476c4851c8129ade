#!/usr/bin/env bash
# Cross-builds the Windows platform layer (preset windows: sysutils, logger and diagnostics with
# their Windows tests) and runs its tests under Wine, in a fresh Wine prefix that is removed at
# the end. Nothing is downloaded and nothing prompts: Mono and Gecko are switched off.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="$(nproc)"

prefix="$(mktemp -d)"
export WINEPREFIX="$prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
  # Ends the Wine server of this prefix only.
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$prefix" "$prefix.boot.log"
}
trap cleanup EXIT

cmake --preset windows
cmake --build --preset windows -j "$jobs"
# wineboot can return while the new prefix is still being set up: wait until every process of it
# has ended, so that the test programs never start in a prefix that is not ready. Now and then
# wineboot fails on a busy host; the prefix is then made once more from nothing, and a second
# failure ends the stage with what wineboot printed.
boot_prefix() {
  wineboot --init >"$prefix.boot.log" 2>&1 && wineserver -w
}
if ! boot_prefix; then
  echo "test-windows: wineboot failed ($(tail -n 1 "$prefix.boot.log")); making the Wine prefix again" >&2
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$prefix" && mkdir "$prefix"
  if ! boot_prefix; then
    cat "$prefix.boot.log" >&2
    exit 1
  fi
fi
# The windows test preset runs a failed test once more: now and then a program under Wine ends at
# once, with no output, when it starts while the server is ending; a real fault fails both runs.
ctest --preset windows -j "$jobs"
