#!/usr/bin/env bash
# Replays a whole session of the app and checks it: scripts/session.sh NAME [--update]
#
# Runs Classes/Sessions/NAME.hostscript headless on the virtual clock on the landscape tablet with a
# fresh host home, drawing only the frames that are taken (--host-draw-taken-only: the checkpoints
# and the app's own reads of the screen), twice side by side: the second run with another time
# zone, language, host-home path and host name. Each run writes its checkpoint frames ("screenshot NAME.png" lines), its sound (--host-audio)
# and what the app keeps (saved books, exported PDFs, the mail outbox). The two runs must be byte
# for byte the same; then the first is compared with the goldens in Classes/Sessions/golden/NAME/:
# checkpoint frames downscaled to 1024 x 768, the saved book's pages (decoded pixels), the PDF
# (page count, A4 pages, qpdf --check, each page rendered by pdftoppm), the mail (headers and MIME
# structure, its date, the message id's host and the boundaries masked) and the sound (length and RMS per second).
# A failed comparison writes the actual and a difference picture beside the golden one and names
# them, and the first checkpoint that differs. --update rewrites the goldens from the first run.
#
# Variables: VZ_BUILD_DIR (build folder, default build), VZ_SESSION_DIR (work folder, default
# <build>/Sessions/NAME), VZ_SESSION_TOLERANCE (per-channel tolerance, default 6) and
# VZ_SESSION_PIXELS (differing pixels allowed per picture, default 24).
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD_DIR="${VZ_BUILD_DIR:-$ROOT/build}"
BUILD_DIR="$(cd "$BUILD_DIR" && pwd)"
NAME="${1:-}"
UPDATE=""
if [ "${2:-}" = "--update" ]; then UPDATE="--update"; fi
if [ -z "$NAME" ] || { [ $# -gt 1 ] && [ -z "$UPDATE" ]; } || [ $# -gt 2 ]; then
  echo "usage: scripts/session.sh NAME [--update]" >&2
  exit 2
fi
SCRIPT="$ROOT/Classes/Sessions/$NAME.hostscript"
GOLDEN="$ROOT/Classes/Sessions/golden/$NAME"
PLAYER="$BUILD_DIR/Classes/VuzadPlayer"
COMPARE="$BUILD_DIR/Tools/SessionCompare/SessionCompare"
WORK="${VZ_SESSION_DIR:-$BUILD_DIR/Sessions/$NAME}"
TOLERANCE="${VZ_SESSION_TOLERANCE:-6}"
PIXELS="${VZ_SESSION_PIXELS:-24}"
for needed in "$SCRIPT" "$PLAYER" "$COMPARE"; do
  if [ ! -e "$needed" ]; then
    echo "session $NAME: $needed is missing (build first)" >&2
    exit 2
  fi
done
rm -rf "$WORK"
mkdir -p "$WORK"

# One run: its number, its home folder, its time zone, language and host name. The player runs in
# its checkpoint folder, so the script's relative screenshot paths land there; the host name is
# set in a UTS namespace of the run's own where the system allows one.
run_session() {
  local number="$1" home="$2" zone="$3" language="$4" host="$5"
  local out="$WORK/run$number"
  mkdir -p "$out/checkpoints" "$home"
  local command=(env -u DISPLAY -u WAYLAND_DISPLAY LIBGL_ALWAYS_SOFTWARE=1 TZ="$zone" LANG="$language" LC_ALL="$language"
    HOSTNAME="$host" "$PLAYER" --host=headless --host-clock=virtual --host-device=iPad7,5 --host-home="$home"
    --host-script="$SCRIPT" --host-frames=1000000 --host-audio="$out/sound.wav" --host-draw-taken-only)
  local status=0
  if unshare -r -u true 2>/dev/null; then
    (cd "$out/checkpoints" && unshare -r -u sh -c 'hostname "$0" && exec "$@"' "$host" "${command[@]}") > "$out/log.txt" 2>&1 || status=$?
  else
    (cd "$out/checkpoints" && "${command[@]}") > "$out/log.txt" 2>&1 || status=$?
  fi
  if [ "$status" -ne 0 ]; then
    echo "session $NAME: run $number ended with $status; its log: $out/log.txt" >&2
    tail -n 20 "$out/log.txt" >&2
    exit 1
  fi
  # What the run keeps, under names that do not depend on the run: the saved books, the exported
  # PDFs in the order they were made, the outbox's mails with what differs per mail masked.
  mkdir -p "$out/kept"
  local file index=0
  for file in "$home"/Documents/PictureBookSavedBookNum_*.json; do
    if [ -e "$file" ]; then cp "$file" "$out/kept/"; fi
  done
  while IFS= read -r file; do
    cp "$file" "$out/kept/export$index.pdf"
    index=$((index + 1))
  done < <(find "$home/Documents" -name '*.pdf' -printf '%T@ %p\n' 2>/dev/null | sort -n | cut -d' ' -f2-)
  index=0
  while IFS= read -r file; do
    sed -E -e 's/^Date: .*/Date: (masked)/I' -e 's/^(Message-ID: <[^@]*@).*/\1(masked)>/I' -e 's/boundary_([0-9]+)_[0-9a-fA-F-]+/boundary_\1_(masked)/g' "$file" > "$out/kept/mail$index.txt"
    index=$((index + 1))
  done < <(find "$home/Outbox" -type f 2>/dev/null | sort)
}

# The two runs side by side, the second with another time zone, language, home path and host name.
echo "session $NAME: two runs (the second with another time zone, language, home path and host name)"
run_session 1 "$WORK/home" UTC C.UTF-8 vz-session-one &
first_run=$!
run_session 2 "$WORK/elsewhere/a longer home" Pacific/Chatham de_DE.UTF-8 another-host.example &
second_run=$!
runs_failed=0
wait "$first_run" || runs_failed=1
wait "$second_run" || runs_failed=1
if [ "$runs_failed" -ne 0 ]; then exit 1; fi

# The two runs byte for byte: every checkpoint, the sound and what the app kept.
first_differing=""
repeat_failed=0
for dir in checkpoints kept; do
  if ! diff <(cd "$WORK/run1/$dir" && find . -type f | sort) <(cd "$WORK/run2/$dir" && find . -type f | sort) > /dev/null; then
    echo "session $NAME: DIFFERS between the runs: the files in $dir differ:"
    diff <(cd "$WORK/run1/$dir" && find . -type f | sort) <(cd "$WORK/run2/$dir" && find . -type f | sort) || true
    repeat_failed=1
  fi
done
while IFS= read -r file; do
  if [ -e "$WORK/run2/$file" ] && ! cmp -s "$WORK/run1/$file" "$WORK/run2/$file"; then
    echo "session $NAME: DIFFERS between the runs: $file ($WORK/run1/$file, $WORK/run2/$file)"
    if [ -z "$first_differing" ]; then first_differing="$file"; fi
    repeat_failed=1
  fi
done < <(cd "$WORK/run1" && { find checkpoints -type f | sort; find kept -type f | sort; echo sound.wav; })
if [ "$repeat_failed" -ne 0 ]; then
  if [ -n "$first_differing" ]; then echo "session $NAME: the first file that differs between the runs: $first_differing"; fi
  exit 1
fi
echo "session $NAME: the two runs are byte for byte the same"

# Against the goldens.
RUN="$WORK/run1"
mkdir -p "$GOLDEN"
if [ -n "$UPDATE" ]; then
  rm -rf "$GOLDEN"
  mkdir -p "$GOLDEN"
fi
failed=0
first_failed=""
note_failure() {
  failed=1
  if [ -z "$first_failed" ]; then first_failed="$1"; fi
}
picture_options=(--tolerance "$TOLERANCE" --pixels "$PIXELS" $UPDATE)

# Checkpoints in the order the script takes them.
checkpoints=()
while IFS= read -r line; do
  checkpoints+=("$line")
done < <(sed -n -E 's/^[^#]*[[:space:]]screenshot[[:space:]]+"?([^"[:space:]]+)"?.*/\1/p' "$SCRIPT")
if [ -z "$UPDATE" ]; then
  for golden in "$GOLDEN"/checkpoint-*.png; do
    [ -e "$golden" ] || continue
    case "$golden" in *.actual.png | *.diff.png) continue ;; esac
    base="$(basename "$golden" .png)"
    base="${base#checkpoint-}"
    found=0
    for shot in "${checkpoints[@]}"; do
      if [ "$(basename "$shot" .png)" = "$base" ]; then found=1; fi
    done
    if [ "$found" -eq 0 ]; then
      echo "checkpoint $base: DIFFERS: the golden has it, the script takes no such screenshot"
      note_failure "checkpoint $base"
    fi
  done
fi
for shot in "${checkpoints[@]}"; do
  base="$(basename "$shot" .png)"
  "$COMPARE" frame "checkpoint $base" "$RUN/checkpoints/$shot" "$GOLDEN/checkpoint-$base.png" --size 1024 768 "${picture_options[@]}" ||
    note_failure "checkpoint $base"
done

# Saved books: their pages' pictures.
books=("$RUN"/kept/PictureBookSavedBookNum_*.json)
if [ -e "${books[0]}" ]; then
  for book in "${books[@]}"; do
    stem="$(basename "$book" .json)"
    "$COMPARE" book "$book" "$GOLDEN" "book-${stem#PictureBookSavedBookNum_}" "${picture_options[@]}" || note_failure "book ${stem#PictureBookSavedBookNum_}"
  done
fi
book_count="$(find "$RUN/kept" -name 'PictureBookSavedBookNum_*.json' | wc -l)"

# PDFs: valid, their page count, A4 pages and each page's rendering.
pdf_summary=""
for pdf in "$RUN"/kept/export*.pdf; do
  [ -e "$pdf" ] || continue
  stem="$(basename "$pdf" .pdf)"
  if ! qpdf --check "$pdf" > "$RUN/$stem.qpdf.txt" 2>&1; then
    echo "$stem: DIFFERS: qpdf --check fails ($RUN/$stem.qpdf.txt)"
    note_failure "$stem"
  fi
  pages="$(pdfinfo "$pdf" 2> /dev/null | sed -n 's/^Pages:[[:space:]]*//p')"
  a4="$(pdfinfo -f 1 -l "${pages:-0}" "$pdf" 2> /dev/null | grep -c -E '^Page +[0-9]+ size: +59[56](\.[0-9]+)? x 84[12](\.[0-9]+)? pts \(A4\)' || true)"
  echo "$stem: $pages pages, $a4 of them A4"
  pdf_summary+="$stem pages ${pages:-0} a4 $a4"$'\n'
  rm -f "$RUN/$stem"-page*.png
  pdftoppm -r 36 -png "$pdf" "$RUN/$stem-page"
  page=0
  for rendered in "$RUN/$stem"-page*.png; do
    [ -e "$rendered" ] || continue
    "$COMPARE" frame "$stem page $page" "$rendered" "$GOLDEN/$stem-page$page.png" "${picture_options[@]}" || note_failure "$stem page $page"
    page=$((page + 1))
  done
done
summary="books $book_count"$'\n'"$pdf_summary"
if [ -n "$UPDATE" ]; then
  printf '%s' "$summary" > "$GOLDEN/kept.txt"
elif ! diff <(printf '%s' "$summary") "$GOLDEN/kept.txt" > "$RUN/kept.diff" 2>&1; then
  echo "kept files: DIFFERS from $GOLDEN/kept.txt:"
  cat "$RUN/kept.diff"
  note_failure "kept files"
fi

# Mails: headers and MIME structure with the masked lines.
for mail in "$RUN"/kept/mail*.txt; do
  [ -e "$mail" ] || continue
  stem="$(basename "$mail" .txt)"
  if [ -n "$UPDATE" ]; then
    cp "$mail" "$GOLDEN/$stem.txt"
  elif ! diff "$GOLDEN/$stem.txt" "$mail" > "$RUN/$stem.diff" 2>&1; then
    echo "$stem: DIFFERS: $mail against the golden $GOLDEN/$stem.txt ($RUN/$stem.diff)"
    head -n 20 "$RUN/$stem.diff"
    note_failure "$stem"
  else
    echo "$stem: alike"
  fi
done
if [ -z "$UPDATE" ]; then
  for golden in "$GOLDEN"/mail*.txt; do
    if [ -e "$golden" ] && [ ! -e "$RUN/kept/$(basename "$golden")" ]; then
      echo "$(basename "$golden" .txt): DIFFERS: not written"
      note_failure "$(basename "$golden" .txt)"
    fi
  done
fi

# The sound.
"$COMPARE" wav "$RUN/sound.wav" "$GOLDEN/sound.txt" $UPDATE || note_failure "sound"

if [ -n "$UPDATE" ]; then
  echo "session $NAME: goldens written to $GOLDEN"
  exit 0
fi
if [ "$failed" -ne 0 ]; then
  echo "session $NAME: FAILED; the first that differs: $first_failed"
  exit 1
fi
echo "session $NAME: passed"
