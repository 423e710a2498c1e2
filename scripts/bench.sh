#!/usr/bin/env bash
# Builds labeldesk and its benchmark in build-bench (an optimised build), runs it with nano and
# less beside it, and writes the table with the date and the core count to bench/RESULTS.md.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-bench"
"$root/scripts/install-deps.sh" --bench
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLABELDESK_BENCH=ON \
  -DLABELDESK_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target labeldesk labeldesk-csv labeldesk-sheet \
  labeldesk_bench labeldesk_store_bench labeldesk_floor_screen
table=$(mktemp)
stores=$(mktemp)
trap 'rm -f "$table" "$stores"' EXIT
"$build/bench/labeldesk_bench" "$table"
"$build/bench/labeldesk_store_bench" --benchmark_min_time=0.2 | tee "$stores"
{
  echo "# Benchmark results"
  echo
  echo "$(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, $(uname -m), commit" \
    "$(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo unknown)"
  echo
  echo "Made by scripts/bench.sh: labeldesk in an 80x25 pseudo-terminal read through libvterm."
  echo "Start-up times leave out the 500 ms the start-up notice stays; the floor of a screen"
  echo "change is the fewest bytes that make it on the terminal (xterm-256color, or vt100 and"
  echo "vt220 where named): the changed cells' glyphs, the cheapest cursor moves, and el, ech, ed,"
  echo "clear and rep where its terminfo description lists them (the erases with bce, or for blanks"
  echo "in the terminal's own background; rep only after a glyph of one byte, as tmux takes it),"
  echo "and the cheapest colour changes and switches in and out of line drawing the changed cells"
  echo "need, from the pen the output left. labeldesk-csv and labeldesk-sheet run to their end, timed"
  echo "with their peak memory from a small launcher's fork, beside Python 3's csv module doing the"
  echo "same (writing export's rows, reading import's into a data file) and beside the same mailing"
  echo "without barcodes."
  echo
  cat "$table"
  echo
  echo "LoadDatabase and SaveDatabase (Google Benchmark):"
  echo
  echo '```'
  cat "$stores"
  echo '```'
} >"$root/bench/RESULTS.md"
echo "written to bench/RESULTS.md"
