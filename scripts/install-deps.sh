#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the benchmarks need.
# Idempotent: packages already present are left alone.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config binutils
  # The compiler cache every preset compiles through when it is present (cmake/QarnCompilerCache.cmake).
  ccache
  libboost-all-dev
  libtbb-dev
  libopencv-core-dev libopencv-imgproc-dev
  libsqlite3-dev sqlite3
  zlib1g-dev libzstd-dev liblzf-dev
  libvigraimpex-dev
  libutfcpp-dev
  libfftw3-dev liblapacke-dev liblapack-dev libblas-dev
  libgtest-dev libgmock-dev googletest
  libbenchmark-dev
  # The fuzz preset: clang 14, its libFuzzer and sanitizer runtimes, and its OpenMP runtime
  # (the project configures OpenMP with whatever compiler builds it).
  clang libclang-rt-14-dev libomp-14-dev
  # The Windows platform layer (preset windows): the mingw-w64 cross compiler (POSIX thread
  # model) with its Windows headers and libraries, and Wine to run its tests (64-bit only).
  g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev wine wine64
)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then
    SUDO="sudo"
  fi
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -eq 0 ]; then
  echo "install-deps: all ${#PACKAGES[@]} packages present"
  exit 0
fi

if [ "$(id -u)" -ne 0 ] && [ -z "$SUDO" ]; then
  echo "install-deps: missing packages ${missing[*]}; run this script as root (sudo is not installed)" >&2
  exit 1
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
