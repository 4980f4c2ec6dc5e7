#!/usr/bin/env bash
# Cold-build cost: builds the whole tree from scratch (ccache off) in a temporary folder and
# prints the CPU seconds, the wall seconds and the CPU seconds per thousand lines of C++.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$ROOT/scripts/install-deps.sh"
DIR="$(mktemp -d)"
trap 'rm -rf "$DIR"' EXIT
JOBS="${VZ_BUILD_JOBS:-$(nproc)}"
export CCACHE_DISABLE=1
cmake -S "$ROOT" -B "$DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
if ! /usr/bin/time -f "%e %U %S" -o "$DIR/time.txt" cmake --build "$DIR" -j "$JOBS" > "$DIR/build-log.txt" 2>&1; then
  tail -n 30 "$DIR/build-log.txt" >&2
  echo "build-cost: the build failed; no figure" >&2
  exit 1
fi
read -r WALL USER SYS < "$DIR/time.txt"
LINES=$(cd "$ROOT" && git ls-files '*.cpp' '*.cc' '*.h' | xargs cat | wc -l)
awk -v wall="$WALL" -v user="$USER" -v sys="$SYS" -v lines="$LINES" -v jobs="$JOBS" 'BEGIN {
  cpu = user + sys
  printf "cold build: %.0f CPU s, %.0f wall s with %d jobs, %d lines of C++, %.2f CPU s per 1000 lines\n", cpu, wall, jobs, lines, cpu * 1000 / lines
}'
