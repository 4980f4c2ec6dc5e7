#!/usr/bin/env bash
# Installs what is missing, configures, builds and runs every test. The full test log goes to
# <build>/test-log.txt; the console gets the failures and the summary.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")" && pwd)"
BUILD_DIR="${VZ_BUILD_DIR:-$ROOT/build}"
"$ROOT/scripts/configure.sh"
LOG="$BUILD_DIR/test-log.txt"
cd "$BUILD_DIR"
if ctest --output-on-failure -j "$(nproc)" "$@" > "$LOG" 2>&1; then
  tail -n 3 "$LOG"
else
  grep -E "^\[  FAILED  \]|\*\*\*Failed|\*\*\*Timeout|\*\*\*Exception|Test Failed" "$LOG" || true
  tail -n 12 "$LOG"
  echo "full log: $LOG"
  exit 1
fi
