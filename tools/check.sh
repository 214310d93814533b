#!/usr/bin/env bash
# Checks the sources' format and layering, then builds the program and its tests twice, as a
# release build (build/) and with address and undefined-behaviour sanitizers (build-asan/), and
# runs every test in both. Warnings are errors here.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}  # JOBS=N bash tools/check.sh builds and tests N at a time

echo "== source checks"
bash tools/check_format.sh
bash tools/check_layers.sh

for preset in release asan; do
  echo "== $preset build"
  cmake --preset "$preset" -DELECTA_WERROR=ON >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  echo "== $preset tests"
  ctest --preset "$preset" -j "$jobs"
done
