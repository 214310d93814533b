#!/usr/bin/env bash
# Builds the fuzz targets with clang, libFuzzer and the address and undefined-behaviour
# sanitizers in build-fuzz/, runs each for a while, and prints what every run did.
#
#   tools/fuzz.sh [SECONDS] [TARGET ...]    SECONDS per target (default 60), every target
#                                           unless some are named (number_rule, ...)
#
# FUZZ_JOBS runs that many targets at once (default 4; keep it at 6 or less on a shared
# machine). FUZZ_KEEP_GOING=1 runs each target in a child process that is restarted after
# a finding, so one known fault does not end the run. Each target keeps its growing corpus in build-fuzz/fuzz-runs/NAME/corpus, so a
# later run goes on from there; the seeds in fuzz/corpus/NAME are read too but never
# written. Inputs that crash, leak, hang or run out of memory land in
# build-fuzz/fuzz-runs/NAME/findings; the full log of the run is beside them.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
(($# > 0)) && shift
jobs=${FUZZ_JOBS:-4}
build=build-fuzz
runs=$build/fuzz-runs
timeout_s=10       # one input running longer than this is a hang
rss_limit_mb=2048  # and one growing past this a runaway
max_len=8192       # longer than the runtime's 512-byte read-ahead, so items straddle refills
# The data-file target writes and syncs files on every input: in memory that costs nothing.
if [[ -d /dev/shm && -w /dev/shm ]]; then
  export TMPDIR=/dev/shm
fi

if [[ ! $seconds =~ ^[0-9]+$ ]]; then
  echo "usage: tools/fuzz.sh [SECONDS] [TARGET ...]" >&2
  exit 2
fi

echo "== building the fuzz targets ($build)"
cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DELECTA_FUZZ=ON >/dev/null
targets=("$@")
if ((${#targets[@]} == 0)); then
  for src in fuzz/*_fuzz.cpp; do
    name=$(basename "$src" _fuzz.cpp)
    targets+=("$name")
  done
fi
programs=()
for name in "${targets[@]}"; do
  [[ -f fuzz/${name}_fuzz.cpp ]] || { echo "no fuzz target '$name'" >&2; exit 2; }
  programs+=("${name}_fuzz")
done
cmake --build "$build" -j "$(nproc)" --target "${programs[@]}"

keep_going=()
if [[ ${FUZZ_KEEP_GOING:-0} == 1 ]]; then
  keep_going=(-fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1)
fi

run_one() {
  local name=$1 dir=$runs/$1 started
  mkdir -p "$dir/corpus" "$dir/findings"
  started=$(date +%s)
  "$build/${name}_fuzz" "$dir/corpus" "fuzz/corpus/$name" "${keep_going[@]}" \
    -max_total_time="$seconds" -timeout="$timeout_s" -rss_limit_mb="$rss_limit_mb" \
    -max_len="$max_len" -artifact_prefix="$dir/findings/" >"$dir/log" 2>&1 || true
  echo $(($(date +%s) - started)) >"$dir/seconds"
}

echo "== fuzzing ${targets[*]}: ${seconds}s each, $jobs at once"
running=0
for name in "${targets[@]}"; do
  if ((running >= jobs)); then
    wait -n || true
    running=$((running - 1))
  fi
  run_one "$name" &
  running=$((running + 1))
done
wait

# Per target: the last status line of the log ("#N ... cov: C ft: F corp: U/S ..."; a
# keep-going run writes "#N: cov: C ft: F corp: U ...", counting coverage its own way) and
# the findings.
number_after() { grep -o "$1 *[0-9]*" <<<"$2" | grep -o '[0-9]*$' || echo "-"; }
printf '\n%-18s %12s %8s %7s %9s %7s  %s\n' target executions exec/s cov features corpus findings
found=0
for name in "${targets[@]}"; do
  dir=$runs/$name
  status=$(grep -E '^#[0-9]+' "$dir/log" | tail -1 || true)
  executions=$(grep -o '^#[0-9]*' <<<"$status" | tr -d '#' || true)
  elapsed=$(cat "$dir/seconds")
  rate=-
  [[ -n $executions ]] && ((elapsed > 0)) && rate=$((executions / elapsed))
  kinds=""
  for kind in crash leak timeout oom slow-unit; do
    n=$(find "$dir/findings" -name "$kind-*" -type f | wc -l)
    ((n > 0)) && kinds+="$n $kind "
    found=$((found + n))
  done
  printf '%-18s %12s %8s %7s %9s %7s  %s\n' "$name" "${executions:--}" "$rate" \
    "$(number_after cov: "$status")" "$(number_after ft: "$status")" \
    "$(number_after corp: "$status")" "${kinds:-none}"
done
# What broke, by the first report line of each finding replayed (at most 50 a target): a
# keep-going run's log does not hold its children's reports.
if ((found > 0)); then
  echo
  echo "what broke (replay an input with: $build/NAME_fuzz FILE):"
  report_pattern='fuzz rule broken|ERROR: AddressSanitizer|ERROR: LeakSanitizer|runtime error:'
  report_pattern+='|ERROR: libFuzzer: (timeout|out-of-memory)|uncaught exception|terminate called'
  for name in "${targets[@]}"; do
    find "$runs/$name/findings" -type f | sort | head -50 | while read -r input; do
      report=$(timeout 60 "$build/${name}_fuzz" -rss_limit_mb="$rss_limit_mb" -timeout="$timeout_s" \
                 "$input" 2>&1 || true)
      line=$(grep -m1 -E "$report_pattern" <<<"$report" |
               sed -E 's/^==[0-9]+==//; s/ on address 0x[0-9a-f]+.*//' || true)
      echo "${line:-does not fail again on its own}"
    done | sort | uniq -c | sed "s/^/  $name: /"
  done
  for name in "${targets[@]}"; do
    find "$runs/$name/findings" -type f | sort | head -5
  done
fi
