#!/usr/bin/env bash
# Kills a door with SIGKILL at a random moment while it stores a vote, N times (default
# 1000) on one working folder, and prints how the votes fell: stored, not stored, or caught
# between the voter list's write and the tally's. Any torn tally stops it with a failure.
# Usage: bench/crash_votes.sh [N] [BUILD-FOLDER]
set -euo pipefail
runs=${1:-1000}
build=${2:-$(dirname "$0")/../build}
ELECTA_CRASH_RUNS=$runs "$build/e2e_tests" --gtest_filter='CrashVotes.*' | grep -E 'crash votes:|OK|FAILED|Failure' 
