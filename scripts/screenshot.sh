#!/usr/bin/env bash
# Draws doc/main-screen.svg, the README's picture of the main screen, again from the program as it
# is built now: installs what is missing, builds labeldesk and labeldesk_screenshot, and runs it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" --tests
cmake -S "$root" -B "$root/build" -DLABELDESK_TESTS=ON -DLABELDESK_TESTS_REQUIRED=ON >/dev/null
cmake --build "$root/build" -j"$(nproc)" --target labeldesk labeldesk_screenshot >/dev/null
"$root/build/tests/labeldesk_screenshot" "$root/doc/main-screen.svg"
echo "wrote $root/doc/main-screen.svg"
