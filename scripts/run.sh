#!/usr/bin/env bash
# Installs what is missing, builds, and starts labeldesk on QEVA.DAT in the current directory
# (or on the files named as arguments). Says what it is doing, so a first run does not look hung.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
echo "labeldesk: checking the packages it needs..." >&2
"$root/scripts/install-deps.sh"
echo "labeldesk: building (the first build takes a minute)..." >&2
cmake -S "$root" -B "$root/build" -DLABELDESK_TESTS=OFF >/dev/null
# The build's progress lines and any error; a failed build stops here (pipefail).
cmake --build "$root/build" -j"$(nproc)" 2>&1 |
  { grep --line-buffered -E '^\[ *[0-9]+%\]|[Ee]rror' >&2 || true; }
exec "$root/build/labeldesk" "$@"
