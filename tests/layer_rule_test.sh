#!/usr/bin/env bash
# The layer rule as the build keeps it: a file of the terminal layer that includes a header of
# the poll layer stops the build of the terminal library, in every spelling of the include;
# one of a layer below builds. Each case builds a copy of the sources, beside the build that
# runs it, with the same compiler and build type.
# Usage: layer_rule_test.sh SOURCE-DIR SCRATCH-DIR CMAKE-ARGUMENTS...
set -euo pipefail
source_dir=$1 scratch=$2
shift 2

rm -rf "$scratch"
mkdir -p "$scratch"
trap 'rm -rf "$scratch"' EXIT
cp -r "$source_dir"/{CMakeLists.txt,README.md,NEWS,cmake,src,bench,doc,demo,dist} "$scratch/"
cmake -S "$scratch" -B "$scratch/build" -DBUILD_TESTING=OFF "$@" >"$scratch/configure.log" ||
  { cat "$scratch/configure.log"; exit 1; }

# outcome | file planted in src/terminal/ | its include
cases='
builds|probe.cpp|#include "lowlevel/library.h"
fails|probe.cpp|#include "poll/poll_definition.h"
fails|probe.cpp|#include <poll/poll_definition.h>
fails|probe.cpp|#include "../poll/poll_definition.h"
fails|probe.h|#include "poll/poll_definition.h"
fails|probe.h|#include "../poll/poll_definition.h"
'

status=0
while IFS='|' read -r expected file include; do
  [[ -n $expected ]] || continue
  planted=$scratch/src/terminal/$file
  printf '%s\n' "$include" >"$planted"
  if cmake --build "$scratch/build" --target electa_terminal -j 4 >"$scratch/build.log" 2>&1; then
    outcome=builds
  elif grep -q 'poll_definition.h' "$scratch/build.log"; then
    outcome=fails
  else
    outcome="fails for another reason"
  fi
  rm "$planted"
  if [[ $outcome == "$expected" ]]; then
    echo "ok: $file with $include $outcome"
  else
    echo "WRONG: $file with $include $outcome, not $expected" >&2
    tail -20 "$scratch/build.log" >&2
    status=1
  fi
done <<<"$cases"
exit $status
