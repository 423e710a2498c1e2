#!/usr/bin/env bash
# Installs what is missing, builds, and starts labeldesk on QEVA.DAT in the current directory
# (or on the files named as arguments). Says what it is doing, so a first run does not look hung.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
echo "labeldesk: checking the packages it needs..." >&2
"$root/scripts/install-deps.sh"
echo "labeldesk: building (the first build takes a minute)..." >&2
# build/ is the tests' build folder too (scripts/test.sh): its options are left as they are, and
# only the programs are built, so that neither script makes the other's build stale.
# What CMake says is shown only when configuring fails (its warning that the tests are not built
# without their libraries is no news to someone who only wants the program).
log=$(mktemp)
trap 'rm -f "$log"' EXIT
cmake -S "$root" -B "$root/build" >"$log" 2>&1 || { cat "$log" >&2; exit 1; }
# The build's progress lines and any error; a failed build stops here (pipefail).
cmake --build "$root/build" -j"$(nproc)" --target labeldesk labeldesk-sheet labeldesk-csv 2>&1 |
  { grep --line-buffered -E '^\[ *[0-9]+%\]|[Ee]rror' >&2 || true; }
rm -f "$log"
exec "$root/build/labeldesk" "$@"
