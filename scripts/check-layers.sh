#!/usr/bin/env bash
# The layer check: the libraries form a one-way stack, and nothing may depend on a library above
# its own. Reads <build>/layers.txt (written by CMake: one line per library, lowest first: name,
# archive, the highest library its test executable links, source folders) and prints every
# upward edge:
#  - symbols: a symbol a library's objects leave undefined that only a higher library defines
#    (nm; a strong definition counts before a weak one, the lowest library first);
#  - includes: an #include "..." of a header in a higher library's folder, from a library's code;
#    test code (a file whose name holds "Test", or under a fuzz/ folder) may reach up to the
#    highest library its test executable links.
# Exits 1 when there is an upward edge. Usage: scripts/check-layers.sh <build>/layers.txt
set -euo pipefail
LAYERS="${1:?usage: check-layers.sh <build>/layers.txt}"
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT

# Symbols: "<layer> <D|W|U> <symbol> <object>" for every library.
layer=0
while read -r name archive ceiling folders; do
  [ -n "$name" ] || continue
  if [ ! -f "$archive" ]; then
    echo "layer check: $name has no archive $archive (build first)" >&2
    exit 2
  fi
  nm -A -P -g --defined-only "$archive" |
    awk -v layer="$layer" '{ sub(/:$/, "", $1); sub(/^.*\[/, "", $1); sub(/\]$/, "", $1)
                             print layer, ($3 == "W" || $3 == "V" ? "W" : "D"), $2, $1 }'
  nm -A -P -u "$archive" |
    awk -v layer="$layer" '{ sub(/:$/, "", $1); sub(/^.*\[/, "", $1); sub(/\]$/, "", $1); print layer, "U", $2, $1 }'
  layer=$((layer + 1))
done < "$LAYERS" > "$WORK/symbols"

awk 'NR == FNR { names[FNR - 1] = $1; next }
     $2 == "D" && (!($3 in strong) || $1 < strong[$3]) { strong[$3] = $1; strongObject[$3] = $4 }
     $2 == "W" && (!($3 in weak) || $1 < weak[$3]) { weak[$3] = $1; weakObject[$3] = $4 }
     $2 != "U" { own[$1 SUBSEP $3] = 1 }
     $2 == "U" { uses[++count] = $0 }
     END {
       for (i = 1; i <= count; ++i) {
         split(uses[i], use, " ")
         user = use[1]; symbol = use[3]
         if ((user SUBSEP symbol) in own) continue
         if (symbol in strong) { definer = strong[symbol]; object = strongObject[symbol] }
         else if (symbol in weak) { definer = weak[symbol]; object = weakObject[symbol] }
         else continue
         if (definer > user)
           print "upward symbol: " names[user] " -> " names[definer] ": " use[4] " uses " symbol " (defined in " object ")"
       }
     }' "$LAYERS" "$WORK/symbols" | sort -u | c++filt > "$WORK/symbol-edges"

# Includes: every folder's layer, then every quoted include of every file under the folders.
awk '{ for (i = 4; i <= NF; ++i) print $i, NR - 1 }' "$LAYERS" > "$WORK/folders"
awk '{ print NR - 1, $1, $3 }' "$LAYERS" > "$WORK/libraries"
cd "$ROOT"
# shellcheck disable=SC2046
grep -rnE --include='*.h' --include='*.cpp' --include='*.cc' --include='*.inl' '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' \
  $(awk '{ print $1 }' "$WORK/folders") /dev/null |
  awk -v foldersFile="$WORK/folders" -v librariesFile="$WORK/libraries" '
    BEGIN {
      while ((getline line < foldersFile) > 0) { split(line, f, " "); folder[f[1]] = f[2] }
      while ((getline line < librariesFile) > 0) { split(line, l, " "); name[l[1]] = l[2]; byName[l[2]] = l[1]; ceilingName[l[1]] = l[3] }
      for (i in ceilingName) ceiling[i] = byName[ceilingName[i]]
    }
    # The layer of a path: its longest folder prefix; -1 outside every library.
    function layerOf(path,    best, length_, f) {
      best = -1; length_ = 0
      for (f in folder)
        if ((path == f || index(path, f "/") == 1) && length(f) > length_) { best = folder[f]; length_ = length(f) }
      return best
    }
    {
      file = $0; sub(/:.*/, "", file)
      rest = substr($0, length(file) + 2); lineNumber = rest; sub(/:.*/, "", lineNumber)
      header = rest; sub(/^[^"]*"/, "", header); sub(/".*/, "", header)
      if (!(file in fileLayer)) {
        fileLayer[file] = layerOf(file)
        base = file; sub(/.*\//, "", base)
        isTest[file] = base ~ /Test/ || file ~ /\/fuzz\//
      }
      user = fileLayer[file]
      if (!(header in headerLayer)) headerLayer[header] = layerOf(header)
      target = headerLayer[header]
      limit = isTest[file] ? ceiling[user] : user
      if (target > limit)
        print "upward include: " file ":" lineNumber " (" name[user] (isTest[file] ? " tests" : "") ") -> " header " (" name[target] ")"
    }' | sort -u > "$WORK/include-edges"

cat "$WORK/symbol-edges" "$WORK/include-edges"

edges=$(( $(wc -l < "$WORK/symbol-edges") + $(wc -l < "$WORK/include-edges") ))
libraries=$(wc -l < "$WORK/libraries")
if [ "$edges" -ne 0 ]; then
  echo "layer check: $edges upward dependencies among $libraries libraries"
  exit 1
fi
echo "layer check: no upward dependency among $libraries libraries ($(awk '$2 == "U"' "$WORK/symbols" | wc -l) symbol references, $(grep -c . "$WORK/folders") folders)"
