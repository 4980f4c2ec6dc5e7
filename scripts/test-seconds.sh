#!/usr/bin/env bash
# Measures the test units the build's CTest entries are cut from (<build>/TestEntries/*.units:
# a test, a suite or a whole test executable), each alone in a process of its own, and writes
# their seconds into cmake/TestSeconds.txt: the larger of the unit's processor seconds (its
# children included) and its wall seconds, about what it takes on 2 cores with another entry
# beside it. The next build cuts and times the CTest entries by them (cmake/TestEntries.cmake).
# The units run in the environment the entries have (software rendering on one thread, no display).
#   scripts/test-seconds.sh [EXECUTABLE...]   only the units of those test executables (default: all)
# VZ_BUILD_DIR names the build folder, VZ_MEASURE_JOBS the units measured side by side (default 4;
# fewer give steadier figures), VZ_MEASURE_MATCH an extended regular expression the units' names
# ("<executable> <test>") must match (default: all). A failing unit is reported and keeps its
# former line.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${VZ_BUILD_DIR:-$ROOT/build}"
JOBS="${VZ_MEASURE_JOBS:-4}"
FILE="$ROOT/cmake/TestSeconds.txt"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT

shopt -s nullglob
units=("$BUILD_DIR"/TestEntries/*.units)
if [ ${#units[@]} -eq 0 ]; then
  echo "test-seconds: no $BUILD_DIR/TestEntries/*.units; build first" >&2
  exit 1
fi
: > "$WORK/units.txt"
for file in "${units[@]}"; do
  name="$(basename "$file" .units)"
  if [ $# -gt 0 ] && ! printf '%s\n' "$@" | grep -qx "$name"; then
    continue
  fi
  cat "$file" >> "$WORK/units.txt"
done
if [ -n "${VZ_MEASURE_MATCH:-}" ]; then
  awk -F '\t' -v pattern="$VZ_MEASURE_MATCH" '$1 ~ pattern' "$WORK/units.txt" > "$WORK/matched.txt"
  mv "$WORK/matched.txt" "$WORK/units.txt"
fi
count=$(wc -l < "$WORK/units.txt")
echo "test-seconds: $count units, $JOBS side by side; load: $(uptime | sed 's/.*load average: //')" >&2

# One unit: "<executable name> <key>\t<folder>\t<program>\t<filter>" in, "<name> <key> <seconds>" out.
measure() {
  IFS=$'\t' read -r key folder program filter <<< "$1"
  local out="$2/$(echo "$key" | md5sum | cut -c1-16)"
  if (cd "$folder" && env -u DISPLAY -u WAYLAND_DISPLAY LIBGL_ALWAYS_SOFTWARE=1 LP_NUM_THREADS=1 \
      /usr/bin/time -f "%e %U %S" -o "$out.time" "$program" --gtest_brief=1 "--gtest_filter=$filter" > "$out.log" 2>&1); then
    read -r wall user sys < "$out.time"
    awk -v key="$key" -v wall="$wall" -v user="$user" -v sys="$sys" \
      'BEGIN { cpu = user + sys; printf "%s %.1f\n", key, (cpu > wall ? cpu : wall) }'
  else
    echo "test-seconds: $key failed (log kept in $out.log)" >&2
    cp "$out.log" "/tmp/test-seconds-$(echo "$key" | tr ' /*' '__-').log" 2>/dev/null || true
  fi
}
export -f measure
tr '\n' '\0' < "$WORK/units.txt" | xargs -0 -P "$JOBS" -I{} bash -c 'measure "$1" "$2"' _ {} "$WORK" > "$WORK/measured.txt"

# The former lines of the units not measured again stay (the measured list is told apart by its
# name: when it is empty, NR == FNR would hold for the former lines too and drop them all).
touch "$FILE"
awk 'FILENAME == ARGV[1] { measured[$1 " " $2] = 1; next } !(($1 " " $2) in measured) && !/^#/' "$WORK/measured.txt" "$FILE" > "$WORK/kept.txt"
{
  echo "# Seconds of each test unit alone (scripts/test-seconds.sh): test executable, test, suite (Suite.*) or"
  echo "# the whole executable (*), and the larger of its processor and wall seconds."
  sort "$WORK/kept.txt" "$WORK/measured.txt"
} > "$WORK/new.txt"
mv "$WORK/new.txt" "$FILE"
echo "test-seconds: $(wc -l < "$WORK/measured.txt") of $count units measured into $FILE; load: $(uptime | sed 's/.*load average: //')" >&2
