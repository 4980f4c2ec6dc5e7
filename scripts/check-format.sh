#!/usr/bin/env bash
# The style check: every tracked C++ source is as clang-format (the settings in .clang-format)
# would write it. Prints the files that differ; exits 1 when there is one.
# Usage: scripts/check-format.sh [--fix]   (--fix rewrites the files in place)
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"
FORMAT="${CLANG_FORMAT:-clang-format}"
if ! command -v "$FORMAT" >/dev/null; then
    echo "check-format: $FORMAT not found" >&2
    exit 1
fi
mapfile -t files < <(git ls-files '*.cpp' '*.cc' '*.h')
if [ "${1:-}" = "--fix" ]; then
    printf '%s\0' "${files[@]}" | xargs -0 -n 64 "$FORMAT" -i
    exit 0
fi
bad="$(printf '%s\0' "${files[@]}" | xargs -0 -P "$(nproc)" -n 8 sh -c '
    for f in "$@"; do "$0" --dry-run -Werror "$f" >/dev/null 2>&1 || echo "not formatted: $f"; done' "$FORMAT")"
if [ -n "$bad" ]; then
    echo "$bad (scripts/check-format.sh --fix)"
    exit 1
fi
