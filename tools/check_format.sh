#!/usr/bin/env bash
# Fails when a C++ source under src/, tests/, fuzz/ or bench/ does not follow .clang-format.
# `clang-format -i FILE ...` puts a file right.
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t files < <(git ls-files -co --exclude-standard -- src tests fuzz bench |
                       grep -E '\.(cpp|h)$')
if ! clang-format --dry-run -Werror "${files[@]}"; then
  echo "format: the files above do not follow .clang-format (clang-format -i FILE ... mends them)" >&2
  exit 1
fi
echo "format: ${#files[@]} files follow .clang-format"
