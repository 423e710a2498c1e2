#!/usr/bin/env bash
# Fails when a curses header is included outside terminal/, a CUPS header outside printer/, or a
# cairo, Pango, fontconfig, zint or expat header outside sheet/.
# The build fences the project's own headers by folder; system headers it cannot fence.
# The tests of those two folders may include them too.
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"
status=0
check() {
    local pattern=$1 allowed=$2
    local found
    # The options come before the pattern and the folder, as POSIX grep (POSIXLY_CORRECT) wants.
    found=$(grep -rnE --include='*.h' --include='*.cpp' --exclude-dir=build --exclude-dir='build-*' \
        --exclude-dir=.git -e "^[[:space:]]*#[[:space:]]*include[[:space:]]*[<\"]($pattern)" . |
        grep -vE "^\./($allowed)" || true)
    if [ -n "$found" ]; then
        echo "$found"
        status=1
    fi
}
check 'n?curses(w)?[/.]|ncursesw?/|term\.h|panel\.h' 'terminal/|tests/unit/terminal_|fuzz/terminal_'
check 'cups/' 'printer/|tests/e2e/cups_printer_test'
# cairo, Pango and the fonts are drawn with only by labeldesk-sheet, a program of its own; the
# preview's tests read its pictures back with cairo.
check 'cairo|pango|fontconfig/|ft2build' 'sheet/|tests/e2e/sheet_type_test'
# So is a barcode, with libzint.
check 'q?zint\.h' 'sheet/'
# So are the label products' template files, read with expat.
check 'expat' 'sheet/'
[ $status -eq 0 ] && echo "curses, CUPS, cairo, Pango, zint and expat headers are included only where they belong"
exit $status
