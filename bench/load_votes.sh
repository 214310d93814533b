#!/usr/bin/env bash
# N door processes (default 50) on one working folder, each caller voting at the same
# moment; fails unless every vote is counted and every voter listed, and prints how long
# the doors took to end. Usage: bench/load_votes.sh [N] [BUILD-FOLDER]
set -euo pipefail
doors=${1:-50}
build=${2:-$(dirname "$0")/../build}
ELECTA_LOAD_DOORS=$doors "$build/e2e_tests" --gtest_filter='Load.*' | grep -E 'load:|OK|FAILED|Failure'
