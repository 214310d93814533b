#!/usr/bin/env bash
# The build keeps the layer rule itself: each layer's library sees only its own headers and
# those of the layers below it (CMakeLists.txt), so an include of a higher layer does not
# compile. What the build cannot tell is a system header from a header of the C++ library:
# this fails when a layer between the emulated PC and the host includes one. Those layers
# reach Linux only through the platform (its DOS services), the base layer under it (whole
# files, their checks and UTF-8, for the host and the door alike) and the host; a C or POSIX
# header there (<unistd.h>, <sys/stat.h>) would tie the door's own logic to this system.
set -euo pipefail
cd "$(dirname "$0")/.."

# Below them, base/ and platform/ are the system's side and may include its headers.
middle_layers=(runtime lowlevel terminal door poll)
# The compiler's own vector instructions, for a scan the runtime speeds up where it can.
allowed='emmintrin\.h'

status=0
for layer in "${middle_layers[@]}"; do
  while IFS=: read -r file line text; do
    grep -qE "<($allowed)>" <<<"$text" && continue
    echo "$file:$line: $layer includes a system header: $text" >&2
    status=1
  done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<[^>]*\.h>' "src/$layer" || true)
done
((status == 0)) && echo "layers: the layers between the platform and the host include no system header"
exit $status
