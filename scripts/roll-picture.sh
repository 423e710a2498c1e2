#!/usr/bin/env bash
# Draws doc/roll-89x36-dymo.png, the README's picture of a roll label as a label printer's driver
# gets it, again: builds labeldesk-sheet and draws one sample label on roll-89x36, its border
# drawn, inside the margins CUPS's sample DYMO driver (drv:///sample.drv/dymo.ppd) reports for
# its 36 x 89 mm media, turned with the page: 5.26 mm at each end of the roll, 0.71 mm at its
# sides. The form and --queue send that driver the same PDF. The page becomes a PNG at 200 dots an
# inch.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" --tests
cmake -S "$root" -B "$root/build" >/dev/null
cmake --build "$root/build" -j"$(nproc)" --target labeldesk-sheet >/dev/null
scratch=$(mktemp -d "${TMPDIR:-/tmp}/labeldesk-picture-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

printf '%s\r\n' SHOP1 SHOP 'Harbour Street Hardware Ltd.' 'Unit 4, Riverside Trading Park' \
  '17 Quay Road' 'Portsmouth PO1 3AB' 'ABCDEFGHIJKLMNOPQRSTUVWXYZ0123' >"$scratch/label.dat"
"$root/build/labeldesk-sheet" --sheet roll-89x36 --outline --margins 5.26,0.71,5.26,0.71 \
  -o "$scratch/roll.pdf" "$scratch/label.dat"
pdftoppm -png -gray -r 200 -singlefile "$scratch/roll.pdf" "$scratch/roll"
cp "$scratch/roll.png" "$root/doc/roll-89x36-dymo.png"
echo "wrote $root/doc/roll-89x36-dymo.png"
