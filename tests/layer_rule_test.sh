#!/usr/bin/env bash
# The layer rule as the build keeps it: a file of the terminal layer that includes a header of
# the poll layer stops the build of the terminal library, in every spelling of the include;
# one of a layer below builds, the base layer under them all among them; and the base layer
# sees no layer above it, not even the emulated PC. Each case builds a copy of the sources, beside the build that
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

# outcome | the layer | file planted in its folder | its include | the header that stops it
cases='
builds|terminal|probe.cpp|#include "lowlevel/library.h"|
builds|terminal|probe.cpp|#include "base/utf8.h"|
fails|terminal|probe.cpp|#include "poll/poll_definition.h"|poll_definition.h
fails|terminal|probe.cpp|#include <poll/poll_definition.h>|poll_definition.h
fails|terminal|probe.cpp|#include "../poll/poll_definition.h"|poll_definition.h
fails|terminal|probe.h|#include "poll/poll_definition.h"|poll_definition.h
fails|terminal|probe.h|#include "../poll/poll_definition.h"|poll_definition.h
fails|base|probe.cpp|#include "platform/machine.h"|machine.h
'

status=0
while IFS='|' read -r expected layer file include header; do
  [[ -n $expected ]] || continue
  planted=$scratch/src/$layer/$file
  printf '%s\n' "$include" >"$planted"
  if cmake --build "$scratch/build" --target "electa_$layer" -j 4 >"$scratch/build.log" 2>&1; then
    outcome=builds
  elif [[ -n $header ]] && grep -q "$header" "$scratch/build.log"; then
    outcome=fails
  else
    outcome="fails for another reason"
  fi
  rm "$planted"
  if [[ $outcome == "$expected" ]]; then
    echo "ok: src/$layer/$file with $include $outcome"
  else
    echo "WRONG: src/$layer/$file with $include $outcome, not $expected" >&2
    tail -20 "$scratch/build.log" >&2
    status=1
  fi
done <<<"$cases"
exit $status
