#!/usr/bin/env bash
# Draws doc/preview-labels.png, the README's picture of a preview, again: builds labeldesk-sheet
# and has it preview four labels, a German, a Japanese, a Korean and a Chinese address, on a
# small sheet of 2 x 2 labels, in DejaVu Sans, centred, each first line bold: the picture is
# labeldesk-sheet's own, at 150 dots an inch, the labels outlined in grey. LABELDESK_BUILD_DIR
# names the build folder (build unless set).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${LABELDESK_BUILD_DIR:-$root/build}
"$root/scripts/install-deps.sh" --tests
cmake -S "$root" -B "$build" >/dev/null
cmake --build "$build" -j"$(nproc)" --target labeldesk-sheet >/dev/null
scratch=$(mktemp -d "${TMPDIR:-/tmp}/labeldesk-picture-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# A UTF-8 data file: seven CR LF lines a label, code, sort key and lines 1 to 5.
cr=$'\r'
{
  printf 'DE1%s\nPOST%s\nDr. Hans Mueller%s\nHauptstrasse 12%s\n10115 Berlin%s\nGermany%s\n%s\n' \
    "$cr" "$cr" "$cr" "$cr" "$cr" "$cr" "$cr"
  printf 'JP1%s\nPOST%s\n山田 太郎 様%s\n千代田区丸の内1-1%s\n東京都 100-0005%s\nJapan%s\n%s\n' \
    "$cr" "$cr" "$cr" "$cr" "$cr" "$cr" "$cr"
  printf 'KR1%s\nPOST%s\n김철수 님%s\n세종대로 110%s\n서울특별시 04524%s\nKorea%s\n%s\n' \
    "$cr" "$cr" "$cr" "$cr" "$cr" "$cr" "$cr"
  printf 'CN1%s\nPOST%s\n王小明 先生%s\n朝阳区建国路1号%s\n北京市 100022%s\nChina%s\n%s\n' \
    "$cr" "$cr" "$cr" "$cr" "$cr" "$cr" "$cr"
} >"$scratch/labels.dat"

"$build/labeldesk-sheet" --sheet custom:105x74:2x2:52.5x37:0,0:52.5,37 --font "DejaVu Sans" \
  --align centre --bold-first-line -o "$scratch/preview.png" "$scratch/labels.dat"
cp "$scratch/preview.png" "$root/doc/preview-labels.png"
echo "wrote $root/doc/preview-labels.png"
