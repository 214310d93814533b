#!/usr/bin/env bash
# The system calls a door makes from exec to its first byte to the caller, by kind, counted
# with strace on the benchmark's door (a folder with ELECTA.CFG and a 31-line DOOR.SYS, run as
# `electa --com=stdio ELECTA.CFG` with standard input a pipe kept open and standard output a
# pipe). With a second program, the two side by side (an older build, for before and after).
# Usage: bench/start_syscalls.sh [PROGRAM [OTHER-PROGRAM]]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# Named from here on, as the door runs in a folder of its own.
programs=("$(realpath "${1:-$here/../build/electa}")")
[[ $# -ge 2 ]] && programs+=("$(realpath "$2")")
command -v strace >/dev/null || {
  echo "start_syscalls: strace is not installed" >&2
  exit 1
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The door's folder, made anew for each run as the benchmark makes it.
make_door() {
  rm -rf "$work/door" && mkdir "$work/door"
  printf 'DOOR.SYS\r\nBench BBS\r\nSam\r\nSysop\r\n' >"$work/door/ELECTA.CFG"
  local line
  for line in COM1: 2400 8 1 N Y N Y N "JOHN DOE" "SPRINGFIELD, IL" 555-1234 555-5678 SECRET \
    100 5 12-01-26 3600 60 GR 24 N 1,2,3 1 12-31-99 42 Z 3 4 1024 2048; do
    printf '%s\r\n' "$line"
  done >"$work/door/DOOR.SYS"
}

# The calls before the first write to standard output, one name a line.
calls_of() {
  local program=$1 trace=$2
  make_door
  mkfifo "$work/in"
  (
    cd "$work/door"
    timeout 30 strace -f -o "$trace-strace" "$program" --com=stdio ELECTA.CFG <"$work/in" | head -c 1 >/dev/null
  ) &
  local door=$!
  exec 3>"$work/in"  # the caller's side stays open until the first byte has come
  wait "$door" 2>/dev/null || true
  exec 3>&-
  rm -f "$work/in"
  # Each call's name, as strace begins its line with it after the process number.
  awk '/^[0-9]+ +write\(1,/ { exit }
       match($0, /^[0-9]+ +[a-z_0-9]+\(/) { sub(/^[0-9]+ +/, ""); sub(/\(.*/, ""); print }' \
    "$trace-strace" >"$trace"
}

calls=()
for i in "${!programs[@]}"; do
  calls_of "${programs[$i]}" "$work/calls.$i"
  calls+=("$work/calls.$i")
done
# One row a kind, the most frequent first; a column a program.
awk '{ kinds[$0]++ } END { for (k in kinds) print kinds[k], k }' "${calls[@]}" | sort -k1,1nr -k2 | awk '{ print $2 }' >"$work/kinds"
printf '%-20s' "system call"
for program in "${programs[@]}"; do printf ' %14s' "$(basename "$program" | cut -c1-14)"; done
echo
while read -r kind; do
  printf '%-20s' "$kind"
  for i in "${!programs[@]}"; do printf ' %14s' "$(grep -cx -- "$kind" "$work/calls.$i" || true)"; done
  echo
done <"$work/kinds"
printf '%-20s' "all, to the title"
for i in "${!programs[@]}"; do printf ' %14s' "$(wc -l <"$work/calls.$i")"; done
echo
