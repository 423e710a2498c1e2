#!/usr/bin/env bash
# Draws doc/sheet-a4-3x7.png, the README's picture of a label sheet, again: builds labeldesk-sheet,
# draws 21 sample labels on an a4-3x7 sheet with the labels' borders, and turns page 1 into a PNG
# at 50 dots an inch. Draws doc/barcode-label.png, a roll-62x29 label with its code as a QR code
# and its border, at 150 dots an inch, too.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" --tests
cmake -S "$root" -B "$root/build" >/dev/null
cmake --build "$root/build" -j"$(nproc)" --target labeldesk-sheet >/dev/null
scratch=$(mktemp -d "${TMPDIR:-/tmp}/labeldesk-picture-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# Seven CR LF lines a label in code page 437: code, sort key, lines 1 to 5. Every third label
# has a frame of box-drawing bytes (0xC9 is the top left corner), every fourth an accented name.
cr=$'\r'
for n in $(seq 1 21); do
  printf 'L%02d%s\nSHOP%s\n' "$n" "$cr" "$cr"
  if [ $((n % 3)) -eq 0 ]; then
    printf '\311\315\315\315\315\315\315\315\315\315\315\315\315\273%s\n' "$cr"
    printf '\272 PARCEL %03d \272%s\n' "$n" "$cr"
    printf '\310\315\315\315\315\315\315\315\315\315\315\315\315\274%s\n' "$cr"
    printf 'Handle with care%s\n%s\n' "$cr" "$cr"
  elif [ $((n % 4)) -eq 0 ]; then
    printf 'Ren\202e Lef\212vre%s\n12 rue de la Gare%s\n75010 Paris%s\nFrance%s\n%s\n' \
      "$cr" "$cr" "$cr" "$cr" "$cr"
  else
    printf 'Customer %d%s\n%d Harbour Road%s\nPort Ellen%s\nIsle of Islay PA42 7%s\n%s\n' \
      "$n" "$cr" "$n" "$cr" "$cr" "$cr" "$cr"
  fi
done >"$scratch/labels.dat"

"$root/build/labeldesk-sheet" --sheet a4-3x7 --outline -o "$scratch/sheet.pdf" "$scratch/labels.dat"
pdftoppm -png -r 50 -f 1 -l 1 -singlefile "$scratch/sheet.pdf" "$scratch/sheet"
cp "$scratch/sheet.png" "$root/doc/sheet-a4-3x7.png"
echo "wrote $root/doc/sheet-a4-3x7.png"

printf 'SHELF-A1-0042%s\nSTORE%s\nShelf A1, bin 42%s\nScrews M4 x 20, zinc%s\nBox of 200%s\n' \
  "$cr" "$cr" "$cr" "$cr" "$cr" >"$scratch/shelf.dat"
printf 'Reorder at 2 boxes%s\nStores, building 3%s\n' "$cr" "$cr" >>"$scratch/shelf.dat"
"$root/build/labeldesk-sheet" --sheet roll-62x29 --barcode qr --outline -o "$scratch/shelf.pdf" \
  "$scratch/shelf.dat"
pdftoppm -png -r 150 -singlefile "$scratch/shelf.pdf" "$scratch/shelf"
cp "$scratch/shelf.png" "$root/doc/barcode-label.png"
echo "wrote $root/doc/barcode-label.png"
