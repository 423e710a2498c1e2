#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. With --sanitize, builds in build-asan with
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"
flags=(-DLABELDESK_WERROR=ON)
if [ "${1:-}" = "--sanitize" ]; then
  build="$root/build-asan"
  flags+=(-DCMAKE_BUILD_TYPE=Debug -DLABELDESK_SANITIZE=ON)
  # Leaks that are a library's own, not the program's (the file says which).
  export LSAN_OPTIONS="suppressions=$root/tests/lsan-suppressions.txt${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
fi
"$root/scripts/install-deps.sh" --tests
cmake -S "$root" -B "$build" -DLABELDESK_TESTS=ON "${flags[@]}" >/dev/null
cmake --build "$build" -j"$(nproc)"
cd "$build"
ctest --output-on-failure --no-tests=error -j"$(( $(nproc) < 8 ? $(nproc) : 8 ))" --timeout 300
