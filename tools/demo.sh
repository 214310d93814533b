#!/usr/bin/env bash
# Builds the program if needed and runs the poll in local mode on the bundled demo board, in
# this terminal. The demo's data files are copied to build/demo first, so the tracked ones
# stay as they are; run with --fresh to start again from them. With --club it runs the demo's
# second poll instead, the club's own question from demo/club/club.poll in its own folder,
# and keeps its standing as a bulletin in build/demo/club/BULLETIN.ANS.
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ ! -x build/electa ]]; then
  cmake --preset release >/dev/null
  cmake --build --preset release -j "$(nproc)" --target electa
fi
fresh=0 club=0
for arg in "$@"; do
  case "$arg" in
    --fresh) fresh=1 ;;
    --club) club=1 ;;
    *) echo "usage: tools/demo.sh [--fresh] [--club]" >&2; exit 2 ;;
  esac
done
if ((fresh)) || [[ ! -d build/demo ]]; then
  rm -rf build/demo
  cp -r demo build/demo
fi
if ((club)); then
  cd build/demo/club
  exec ../../electa --poll=club.poll --bulletin=BULLETIN.ANS ELECTA.CFG LOCAL
fi
cd build/demo
exec ../electa ELECTA.CFG LOCAL
