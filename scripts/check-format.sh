#!/usr/bin/env bash
# The style check: every tracked C++ source is as clang-format (the settings in .clang-format)
# would write it. Prints the files that differ; exits 1 when there is one.
# Usage: scripts/check-format.sh [--fix] [--clean-list FILE]
#   --fix            rewrites the files in place
#   --clean-list F   F records the content hashes of the files a run found formatted (with the
#                    clang-format version and settings); a later run checks only files whose
#                    content is not on that list. Without it, every file is checked.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"
FORMAT="${CLANG_FORMAT:-clang-format}"
FIX=0
CLEAN_LIST=""
while [ $# -gt 0 ]; do
    case "$1" in
    --fix) FIX=1 ;;
    --clean-list) CLEAN_LIST="${2:?--clean-list needs a file}"; shift ;;
    *) echo "check-format: unknown argument $1" >&2; exit 2 ;;
    esac
    shift
done
if ! command -v "$FORMAT" >/dev/null; then
    echo "check-format: $FORMAT not found" >&2
    exit 1
fi
START=$(date +%s)
mapfile -t files < <(git ls-files '*.cpp' '*.cc' '*.h')
if [ "$FIX" = 1 ]; then
    printf '%s\0' "${files[@]}" | xargs -0 -n 64 "$FORMAT" -i
    exit 0
fi

# "<hash> <path>" of every file as it is in the work tree, so edits not yet committed count.
current="$(printf '%s\n' "${files[@]}" | git hash-object --stdin-paths | paste -d' ' - <(printf '%s\n' "${files[@]}"))"
# What the list's hashes were checked with: a new clang-format or new settings check everything.
tool="$("$FORMAT" --version) $(git hash-object .clang-format)"
todo=("${files[@]}")
if [ -n "$CLEAN_LIST" ] && [ -f "$CLEAN_LIST" ] && [ "$(head -n 1 "$CLEAN_LIST")" = "$tool" ]; then
    mapfile -t todo < <(printf '%s\n' "$current" | grep -vxF -f <(tail -n +2 "$CLEAN_LIST") | cut -d' ' -f2-)
fi

bad=""
if [ "${#todo[@]}" -gt 0 ]; then
    bad="$(printf '%s\0' "${todo[@]}" | xargs -0 -P "$(nproc)" -n 8 sh -c '
        for f in "$@"; do "$0" --dry-run -Werror "$f" >/dev/null 2>&1 || echo "not formatted: $f"; done' "$FORMAT")"
fi
echo "check-format: checked ${#todo[@]} of ${#files[@]} files in $(($(date +%s) - START)) s"
if [ -n "$bad" ]; then
    echo "$bad (scripts/check-format.sh --fix)"
    exit 1
fi
if [ -n "$CLEAN_LIST" ]; then
    printf '%s\n%s\n' "$tool" "$current" > "$CLEAN_LIST.tmp"
    mv "$CLEAN_LIST.tmp" "$CLEAN_LIST"
fi
