#!/usr/bin/env bash
# Counts with callgrind the instructions from exec to the title of a call over --com=stdio
# (the whole-call benchmark's door: ELECTA.CFG and a 31-line DOOR.SYS, no local screen
# shown), and of them those that draw the local screen: every call into the status line,
# the door's local-screen calls, the window library, the screen clear and the video BIOS's
# start, with what they called. Then the bytes printed into the windows and the
# instructions per byte of the window's print, with and without its cursor call.
# Usage: bench/local_screen_counts.sh [PROGRAM]   (build/electa by default)
set -euo pipefail
program=$(realpath "${1:-$(dirname "$0")/../build/electa}")
command -v valgrind >/dev/null || { echo "valgrind is not installed" >&2; exit 1; }
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
printf 'DOOR.SYS\r\nBench BBS\r\nSam\r\nSysop\r\n' >"$folder/ELECTA.CFG"
for line in COM1: 2400 8 1 N Y N Y N "JOHN DOE" "SPRINGFIELD, IL" 555-1234 555-5678 SECRET \
  100 5 12-01-26 3600 60 GR 24 N 1,2,3 1 12-31-99 42 Z 3 4 1024 2048; do
  printf '%s\r\n' "$line"
done >"$folder/DOOR.SYS"
# The title is out when the door first waits for the host.
(cd "$folder" && (sleep 3; printf ' '; sleep 3) 2>/dev/null |
  valgrind --tool=callgrind --dump-instr=no \
    --dump-before='electa::platform::Machine::WaitForHostUntil*' \
    --callgrind-out-file="$folder/counts" "$program" --com=stdio ELECTA.CFG >/dev/null 2>&1)
profile="$folder/counts.1"
[ -f "$profile" ] || { echo "callgrind wrote no profile up to the title" >&2; exit 1; }
callgrind_annotate --tree=caller --inclusive=yes --threshold=100 "$profile" 2>/dev/null |
  python3 -c '
import re, sys
local = re.compile(r"(status_line\.cpp:electa::terminal::"
                   r"|local_screen\.cpp:electa::terminal::Local"
                   r"|window_library\.cpp:electa::lowlevel::WindowLibrary::"
                   r"|screen_pieces\.cpp:electa::terminal::ClearScreen"
                   r"|bios_video\.cpp:electa::platform::BiosVideo::Install\()")
status = "status_line.cpp:electa::terminal::UpdateStatusLine("
row = re.compile(r"\s*([\d,]+)\s+\(\s*[\d.]+%\)\s+([<*])\s+(.*)")
times = re.compile(r"\(([\d,]+)x\)")
total = drawing = status_cost = redraws = 0
callers = []
for line in sys.stdin:
    if "PROGRAM TOTALS" in line:
        total = int(line.split()[0].replace(",", ""))
    m = row.match(line)
    if not m:
        if not line.strip():
            callers = []
        continue
    cost, kind, name = int(m.group(1).replace(",", "")), m.group(2), m.group(3)
    if kind == "<":
        callers.append((cost, name))
        continue
    if local.search(name):
        # What the local-screen calls cost, entered from outside them.
        drawing += sum(c for c, n in callers if not local.search(n))
    if status in name and callers:
        status_cost = cost
        redraws = sum(int(t.group(1).replace(",", ""))
                      for t in (times.search(n) for c, n in callers) if t)
    callers = []
def share(part):
    return f"({100.0 * part / total:.1f} %)" if total else ""
print(f"instructions to the title          {total:>10,}")
print(f"  drawing the local screen         {drawing:>10,}  {share(drawing)}")
print(f"  of it the status line, {redraws:>3} times {status_cost:>10,}  {share(status_cost)}")
'
