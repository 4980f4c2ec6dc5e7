#!/usr/bin/env bash
# Builds the archive fuzzer with clang (libFuzzer and AddressSanitizer) from the file-system
# sources, linked with the core library of the CMake build, then fuzzes for a bounded time
# from a seed corpus of every archive kind.
#   run_archive_fuzzer.sh SOURCE_DIR WORK_DIR CORE_LIBRARY [SECONDS]
set -euo pipefail
SRC="$1"
WORK="$2"
CORE="$3"
SECONDS_TO_RUN="${4:-20}"
CXX="${FUZZ_CXX:-clang++}"
FLAGS=(-std=c++20 -O1 -g -fno-omit-frame-pointer -I"$SRC")

mkdir -p "$WORK/obj" "$WORK/corpus" "$WORK/seeds"

# The file-system sources (not their tests), each compiled once per change.
mapfile -t SOURCES < <(find "$SRC/Runtime/VirtualFileSystem" "$SRC/Runtime/File" -name '*.cpp' ! -name '*Tests.cpp' | sort)
compile() {
    local source="$1" object="$2"
    if [ ! -f "$object" ] || [ "$source" -nt "$object" ] || [ -n "$(find "$SRC/Runtime" -name '*.h' -newer "$object" -print -quit)" ]; then
        "$CXX" "${FLAGS[@]}" -fsanitize=fuzzer-no-link,address -c "$source" -o "$object"
    fi
}
export -f compile
export CXX SRC
export FLAGS_STRING="${FLAGS[*]}"
OBJECTS=()
for source in "${SOURCES[@]}" "$SRC/Runtime/VirtualFileSystem/fuzz/ArchiveFuzzer.cc"; do
    OBJECTS+=("$WORK/obj/$(echo "${source#"$SRC"/}" | tr '/' '_').o")
done
jobs=$(nproc)
i=0
for source in "${SOURCES[@]}" "$SRC/Runtime/VirtualFileSystem/fuzz/ArchiveFuzzer.cc"; do
    compile "$source" "${OBJECTS[$i]}" &
    i=$((i + 1))
    if (( i % jobs == 0 )); then wait; fi
done
wait
"$CXX" -fsanitize=fuzzer,address "${OBJECTS[@]}" "$CORE" -llz4 -llzma -lpthread -ldl -o "$WORK/archive_fuzzer"
"$CXX" "${FLAGS[@]}" "$SRC/Runtime/VirtualFileSystem/fuzz/ArchiveFuzzerSeeds.cc" -llz4 -llzma -o "$WORK/archive_fuzzer_seeds"
"$WORK/archive_fuzzer_seeds" "$WORK/seeds"

cd "$WORK"
exec ./archive_fuzzer -max_total_time="$SECONDS_TO_RUN" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 corpus seeds
