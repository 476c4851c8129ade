#!/usr/bin/env bash
# Prints the digests of the result files in an acquisition folder, for checking that two builds
# wrote the same results: the md5 of each MGF file, and of each ".features" file's `sqlite3 .dump`
# both as printed and with its lines sorted. The sorted form does not depend on the order in which
# the file's schema table lists its objects, nor on the physical order of rows without a row id
# column; the rows and every schema text still enter it.
# Usage: bench/output-digests.sh FOLDER
set -euo pipefail
folder=$1
for mgf in "$folder"/*.mgf; do
  [ -f "$mgf" ] || continue
  echo "digest $(basename "$mgf"): md5 $(md5sum <"$mgf" | cut -c1-32)"
done
for features in "$folder"/*.features; do
  [ -f "$features" ] || continue
  if ! command -v sqlite3 >/dev/null 2>&1; then
    echo "digest $(basename "$features"): sqlite3 not installed"
    continue
  fi
  dump=$(mktemp)
  sqlite3 -readonly "$features" .dump >"$dump"
  echo "digest $(basename "$features"): dump md5 $(md5sum <"$dump" | cut -c1-32), sorted dump md5 $(LC_ALL=C sort "$dump" | md5sum | cut -c1-32)"
  rm -f "$dump"
done
