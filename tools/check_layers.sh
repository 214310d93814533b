#!/usr/bin/env bash
# Fails when a source file includes a header of a higher layer. The layers, lowest first:
# platform, runtime, lowlevel, terminal, door, poll, host; src/main.cpp stands above them all.
# A layer may include its own headers and those of any layer below it.
set -euo pipefail
cd "$(dirname "$0")/.."

layers=(platform runtime lowlevel terminal door poll host)
declare -A rank
for i in "${!layers[@]}"; do rank[${layers[$i]}]=$i; done

status=0
for layer in "${layers[@]}"; do
  while IFS=: read -r file line text; do
    included=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]+"([a-z_]+)\/.*/\1/' <<<"$text")
    [[ -n ${rank[$included]+x} ]] || continue
    if ((rank[$included] > rank[$layer])); then
      echo "$file:$line: $layer includes a header of the higher layer $included: $text" >&2
      status=1
    fi
  done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]+"[a-z_]+/' "src/$layer" || true)
done
((status == 0)) && echo "layers: no file includes a header of a higher layer"
exit $status
