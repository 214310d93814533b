#!/usr/bin/env bash
# Drops the carrier after every single byte of a whole call in turn (the test takes a stride
# over the screens) and prints how many points were tried. Usage: bench/carrier_loss.sh [BUILD]
set -euo pipefail
build=${1:-$(dirname "$0")/../build}
start=$(date +%s.%N)
ELECTA_CARRIER_EVERY_BYTE=1 "$build/scenario_tests" --gtest_filter='CarrierLoss.*' | grep -E 'carrier loss:|OK|FAILED|Failure'
echo "seconds: $(echo "$(date +%s.%N) - $start" | bc)"
