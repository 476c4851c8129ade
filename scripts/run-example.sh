#!/usr/bin/env bash
# Installs the dependencies, builds the program and runs it on the bundled example acquisition.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset default
cmake --build --preset default -j "$(nproc)"
exe=build/default/src/zvx-cmdline2/zvx-cmdline2
if [ ! -x "$exe" ]; then
  echo "The feature finder is not part of this build yet; the component libraries and their tests are built." >&2
  exit 0
fi
"$exe" "$@"
