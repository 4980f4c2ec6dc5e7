#!/usr/bin/env bash
# Cold-build and test cost: builds the whole tree from scratch (ccache off) in a temporary folder,
# runs every test there as ./test.sh does, and prints the build's CPU seconds, wall seconds and CPU
# seconds per thousand lines of C++, the tests' CPU seconds and wall seconds with the machine's load
# before and after them, and the ten costliest CTest entries. VZ_BUILD_JOBS sets the build's jobs
# and the entries run side by side (default: the processors); VZ_COST_TESTS=0 leaves the tests out.
# VZ_COST_BASE=<commit> first builds that commit the same way (its files from git, in a folder of
# its own, removed after it) and prints its cost beside the tree's and the tree's share of it.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$ROOT/scripts/install-deps.sh"
DIR="$(mktemp -d)"
BASE_DIR=""
trap 'rm -rf "$DIR" ${BASE_DIR:+"$BASE_DIR"}' EXIT
JOBS="${VZ_BUILD_JOBS:-$(nproc)}"
export CCACHE_DISABLE=1

# cold_build <source folder> <build folder> <what> <lines of C++>: configures and builds from
# scratch, prints the cost line and leaves "<build folder>/cost.txt" holding the CPU seconds.
cold_build() {
  local source="$1" build="$2" what="$3" lines="$4"
  cmake -S "$source" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  if ! /usr/bin/time -f "%e %U %S" -o "$build/time.txt" cmake --build "$build" -j "$JOBS" > "$build/build-log.txt" 2>&1; then
    tail -n 30 "$build/build-log.txt" >&2
    echo "build-cost: the build of $what failed; no figure" >&2
    exit 1
  fi
  local wall user sys
  read -r wall user sys < <(tail -n 1 "$build/time.txt")
  awk -v wall="$wall" -v user="$user" -v sys="$sys" -v lines="$lines" -v jobs="$JOBS" -v what="$what" 'BEGIN {
    cpu = user + sys
    printf "cold build of %s: %.0f CPU s, %.0f wall s with %d jobs, %d lines of C++, %.2f CPU s per 1000 lines\n", what, cpu, wall, jobs, lines, cpu * 1000 / lines
  }'
  awk -v user="$user" -v sys="$sys" 'BEGIN { printf "%.1f\n", user + sys }' > "$build/cost.txt"
}

if [ -n "${VZ_COST_BASE:-}" ]; then
  BASE_DIR="$(mktemp -d)"
  mkdir "$BASE_DIR/source"
  (cd "$ROOT" && git archive "$VZ_COST_BASE") | tar -x -C "$BASE_DIR/source"
  cold_build "$BASE_DIR/source" "$BASE_DIR/build" "$VZ_COST_BASE" \
    "$(cd "$BASE_DIR/source" && find . -name '*.cpp' -o -name '*.cc' -o -name '*.h' | xargs cat | wc -l)"
  BASE_CPU=$(cat "$BASE_DIR/build/cost.txt")
  rm -rf "$BASE_DIR"
fi
cold_build "$ROOT" "$DIR" "the tree" "$(cd "$ROOT" && git ls-files '*.cpp' '*.cc' '*.h' | xargs cat | wc -l)"
read -r WALL USER SYS < <(tail -n 1 "$DIR/time.txt")
if [ -n "${VZ_COST_BASE:-}" ]; then
  awk -v base="$BASE_CPU" -v head="$(cat "$DIR/cost.txt")" -v what="$VZ_COST_BASE" \
    'BEGIN { printf "the tree against %s: %.1f %% of its CPU seconds\n", what, head * 100 / base }'
fi
if [ "${VZ_COST_TESTS:-1}" = "0" ]; then
  exit 0
fi
# The tests' processor time is that of ctest and every process it waited for.
STATUS=0
LOAD_BEFORE=$(cut -d ' ' -f 1 /proc/loadavg)
(cd "$DIR" && /usr/bin/time -f "%e %U %S" -o "$DIR/test-time.txt" ctest -j "$JOBS" > "$DIR/test-log.txt" 2>&1) || STATUS=$?
LOAD_AFTER=$(cut -d ' ' -f 1 /proc/loadavg)
# time writes "Command exited with non-zero status N" before its figures when the tests fail.
read -r TWALL TUSER TSYS < <(tail -n 1 "$DIR/test-time.txt")
awk -v wall="$TWALL" -v user="$TUSER" -v sys="$TSYS" -v jobs="$JOBS" -v bwall="$WALL" -v buser="$USER" -v bsys="$SYS" \
    -v before="$LOAD_BEFORE" -v after="$LOAD_AFTER" '
  / Test +#[0-9]+: / {
    for (i = 1; i < NF; i++) if ($(i + 1) == "sec") { seconds[$4] = $i + 0; total += $i }
    count++
  }
  END {
    printf "tests: %.0f CPU s, %.0f wall s with %d entries side by side (load %s before, %s after), %d entries, %.0f entry-seconds\n", user + sys, wall, jobs, before, after, count, total
    printf "build and tests: %.0f CPU s, %.0f wall s\n", buser + bsys + user + sys, bwall + wall
    # The ten costliest entries, longest first.
    print "costliest entries:"
    for (k = 0; k < 10 && k < count; k++) {
      longest = -1
      for (name in seconds) if (seconds[name] > longest) { longest = seconds[name]; longestName = name }
      printf "  %6.1f s  %s\n", longest, longestName
      delete seconds[longestName]
    }
  }' "$DIR/test-log.txt"
if [ "$STATUS" -ne 0 ]; then
  grep -E "\*\*\*Failed|\*\*\*Timeout|\*\*\*Exception|Not Run" "$DIR/test-log.txt" >&2 || true
  echo "build-cost: tests failed; the figures include them" >&2
  exit 1
fi
