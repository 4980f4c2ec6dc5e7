#!/usr/bin/env bash
# Runs the benchmark pairs of bench/pairs.txt (project path against its best peer) and prints one
# table: path, project, peer, ratio (project time / peer time, medians), goal ("<=R", or "within R"
# for a ratio between 1/R and R). A goal ending in "per object" compares the time per processed
# item (from the items-per-second medians), for pairs that do different amounts of the same work;
# one ending in "cpu" compares the processor time medians (benchmarks that measure the process's
# processor time count every thread's), for paths that spread their work over threads.
# Each executable runs once, its benchmarks interleaved at random over the repetitions, so that
# load on the machine falls on both sides alike. The load average is printed (stderr) before each
# executable and after the last.
# Usage: scripts/bench.sh [executable ...]   (default: every executable named in bench/pairs.txt)
# Variables: VZ_BUILD_DIR (default build), VZ_BENCH_REPETITIONS (default 5).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${VZ_BUILD_DIR:-$ROOT/build}"
REPS="${VZ_BENCH_REPETITIONS:-5}"
PAIRS="$ROOT/bench/pairs.txt"
"$ROOT/scripts/configure.sh" >/dev/null
# A peer written Executable::name belongs to another executable, which runs too: the part before
# "::" names a benchmark program of bench/ or bench/peers/ (a name such as AppendChar<std::string>
# does not).
mapfile -t wanted < <({ if [ $# -gt 0 ]; then printf '%s\n' "$@"; else
    grep -v '^\s*#' "$PAIRS" | awk -F'|' 'NF >= 5 { gsub(/ /, "", $2); print $2 }'; fi
    grep -v '^\s*#' "$PAIRS" | awk -F'|' -v list=" $* " 'NF >= 5 { exe = $2; gsub(/ /, "", exe); peer = $4; gsub(/ /, "", peer)
        if (index(peer, "::") && (list == "  " || index(list, " " exe " "))) print substr(peer, 1, index(peer, "::") - 1) }' |
    while read -r other; do if [[ "$other" =~ ^[A-Za-z_][A-Za-z0-9_]*$ && ( -f "$ROOT/bench/$other.cpp" || -f "$ROOT/bench/peers/$other.cpp" ) ]]; then echo "$other"; fi; done; } | sort -u)
cmake --build "$BUILD_DIR" --target "${wanted[@]}" >/dev/null
OUT="$(mktemp -d)"
trap 'rm -rf "$OUT"' EXIT
# A program that fails loses only its own rows ("missing"); the run then ends with status 1.
failed=()
for exe in "${wanted[@]}"; do
    echo "running $exe ... (load average $(cut -d' ' -f1-3 /proc/loadavg))" >&2
    if ! "$BUILD_DIR/bench/$exe" --benchmark_repetitions="$REPS" --benchmark_enable_random_interleaving=true \
        --benchmark_report_aggregates_only=true --benchmark_format=json --benchmark_out_format=json \
        --benchmark_out="$OUT/$exe.json" >/dev/null; then
        echo "$exe failed: its rows are missing" >&2
        failed+=("$exe")
        rm -f "$OUT/$exe.json"
    fi
done
echo "all run (load average $(cut -d' ' -f1-3 /proc/loadavg))" >&2
python3 - "$PAIRS" "$OUT" "${wanted[@]}" <<'PY'
import json, os, sys
pairs, out, wanted = sys.argv[1], sys.argv[2], set(sys.argv[3:])
bench = os.path.dirname(pairs)
medians = {}
per_item = {}
cpu = {}
for exe in wanted:
    if not os.path.exists(os.path.join(out, exe + ".json")):
        continue
    with open(os.path.join(out, exe + ".json")) as f:
        for b in json.load(f)["benchmarks"]:
            if b.get("aggregate_name") == "median":
                scale = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}[b.get("time_unit", "ns")]
                medians[(exe, b["run_name"])] = b["real_time"] * scale
                cpu[(exe, b["run_name"])] = b["cpu_time"] * scale
                if b.get("items_per_second"):
                    per_item[(exe, b["run_name"])] = 1e9 / b["items_per_second"]
rows = [("path", "project ns", "peer ns", "ratio", "goal", "")]
for line in open(pairs):
    if line.strip().startswith("#") or line.count("|") < 4:
        continue
    path, exe, project, peer, goal = [c.strip() for c in line.split("|")[:5]]
    if exe not in wanted:
        continue
    peerExe, peerName = exe, peer
    if "::" in peer:
        other, name = peer.split("::", 1)
        if other.isidentifier() and any(os.path.exists(os.path.join(bench, d, other + ".cpp")) for d in ("", "peers")):
            peerExe, peerName = other, name
    times = per_item if goal.endswith("per object") else cpu if goal.endswith("cpu") else medians
    p, q = times.get((exe, project)), times.get((peerExe, peerName))
    if p is None or q is None:
        rows.append((path, project, peer, "missing", goal, ""))
        continue
    ratio = p / q
    met = ""
    if goal.startswith("<=+"):
        met = "met" if p - q <= float(goal[3:].split()[0]) else "OFF"
    elif goal.startswith("<="):
        met = "met" if ratio <= float(goal[2:].split()[0]) else "OFF"
    elif goal.startswith("within "):
        bound = float(goal.split()[1])
        met = "met" if 1 / bound <= ratio <= bound else "OFF"
    rows.append((path, "%.4g" % p, "%.4g" % q, "%.2f" % ratio, goal, met))
widths = [max(len(r[i]) for r in rows) for i in range(6)]
for r in rows:
    print("  ".join(c.ljust(w) for c, w in zip(r, widths)).rstrip())
PY
if [ ${#failed[@]} -gt 0 ]; then
    echo "failed: ${failed[*]}" >&2
    exit 1
fi
