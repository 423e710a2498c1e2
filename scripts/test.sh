#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. With --sanitize, builds in build-asan with
# AddressSanitizer and UndefinedBehaviorSanitizer; with --clang, builds in build-clang with clang++.
# It builds what the tests need and no more: the benchmark is left off (scripts/bench.sh builds it).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"
flags=(-DLABELDESK_WERROR=ON -DLABELDESK_BENCH=OFF)
case "${1:-}" in
  --sanitize)
    build="$root/build-asan"
    flags+=(-DCMAKE_BUILD_TYPE=Debug -DLABELDESK_SANITIZE=ON)
    # Leaks that are a library's own, not the program's (the file says which), passed over in
    # silence: the tests read what the programs write on standard error.
    export LSAN_OPTIONS="suppressions=$root/tests/lsan-suppressions.txt:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
    ;;
  --clang)
    build="$root/build-clang"
    flags+=(-DCMAKE_CXX_COMPILER=clang++)
    ;;
  "") ;;
  *)
    echo "usage: scripts/test.sh [--sanitize | --clang]" >&2
    exit 2
    ;;
esac
"$root/scripts/install-deps.sh" --tests
cmake -S "$root" -B "$build" -DLABELDESK_TESTS=ON -DLABELDESK_TESTS_REQUIRED=ON "${flags[@]}" >/dev/null
cmake --build "$build" -j"$(nproc)"
cd "$build"
ctest --output-on-failure --no-tests=error -j"$(( $(nproc) < 8 ? $(nproc) : 8 ))" --timeout 300
