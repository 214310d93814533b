#!/usr/bin/env bash
# Renders the title art as a caller's screen shows it: writes the bytes each form sends
# (colour.ans, plain.ans: every text followed by CR LF) and turns them into PNG pictures
# (colour.png, plain.png) with ansilove, which reads code page 437 ANSI art.
#
#   tools/art_png.sh [OUTPUT-FOLDER]      default: build/art
#   ART_SCALE=2 tools/art_png.sh          pictures at twice the size
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-$root/build/art}"
mkdir -p "$out"

command -v ansilove >/dev/null || { echo "art_png.sh: ansilove is not installed" >&2; exit 1; }

g++ -std=c++20 -O1 -Wall -Wextra -Wpedantic -Wshadow -Werror -I "$root/src" \
  "$root/tools/art_bytes.cpp" "$root/src/poll/title_art.cpp" -o "$out/art_bytes"

scale=()
if [[ -n "${ART_SCALE:-}" && "${ART_SCALE}" != 1 ]]; then scale=(-R "$ART_SCALE"); fi

for form in colour plain; do
  "$out/art_bytes" "$form" >"$out/$form.ans"
  ansilove -q "${scale[@]}" -o "$out/$form.png" "$out/$form.ans"
  echo "$out/$form.png"
done
