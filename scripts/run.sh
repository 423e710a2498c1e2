#!/usr/bin/env bash
# Installs what is missing, builds, and starts labeldesk on QEVA.DAT in the current directory
# (or on the files named as arguments).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build" -DLABELDESK_TESTS=OFF >/dev/null
cmake --build "$root/build" -j"$(nproc)" >/dev/null
exec "$root/build/labeldesk" "$@"
