#!/usr/bin/env bash
# Builds the program if needed and runs the poll in local mode on the bundled demo board, in
# this terminal. The demo's data files are copied to build/demo first, so the tracked ones
# stay as they are; run with --fresh to start again from them.
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ ! -x build/electa ]]; then
  cmake --preset release >/dev/null
  cmake --build --preset release -j "$(nproc)" --target electa
fi
if [[ "${1:-}" == "--fresh" || ! -d build/demo ]]; then
  rm -rf build/demo
  cp -r demo build/demo
fi
cd build/demo
exec ../electa ELECTA.CFG LOCAL
