#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ in build-fuzz (with clang, installing what is missing) and
# runs them all at once for SECONDS each (default 30): `scripts/fuzz.sh 600` runs them longer.
# Fails when any target crashes or finds a property broken. Each runs on a scratch copy of its
# seed corpus in fuzz/corpus, so what the fuzzer adds stays out of the repository; a failing input
# is kept in build-fuzz/findings/ and replayed by passing it to the target.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-30}
build="$root/build-fuzz"
targets=(load_save_fuzz append_fuzz entry_fuzz screen_fuzz command_loop_fuzz csv_fuzz vcard_fuzz
  terminal_fuzz)

"$root/scripts/install-deps.sh" --tests
cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DLABELDESK_FUZZ=ON \
  -DLABELDESK_TESTS=OFF -DLABELDESK_WERROR=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"

# The targets' data files go in the scratch directory too (TMPDIR), so a run that stops leaves
# nothing behind; a memory file system keeps the saves quick.
scratch=$(mktemp -d -p "$( [ -w /dev/shm ] && echo /dev/shm || echo "${TMPDIR:-/tmp}")")
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/tmp"
findings="$build/findings"
mkdir -p "$findings"
declare -A running
for target in "${targets[@]}"; do
  mkdir -p "$scratch/$target"
  cp -R "$root/fuzz/corpus/$target/." "$scratch/$target/"
  # -timeout: one input that takes this long is a hang, and a finding.
  TMPDIR="$scratch/tmp" "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 \
    -print_final_stats=1 -artifact_prefix="$findings/$target-" "$scratch/$target" >"$scratch/$target.log" 2>&1 &
  running[$target]=$!
done

failed=0
for target in "${targets[@]}"; do
  if wait "${running[$target]}"; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$scratch/$target.log")
    echo "fuzz $target: ${runs:-?} inputs in ${seconds}s, nothing found"
  else
    failed=1
    echo "fuzz $target: FAILED"
    sed -n '/^property broken\|ERROR: /,$p' "$scratch/$target.log" | grep -vE '^ *#[0-9]+ 0x' |
      head -n 30
    input=$(sed -n 's/.*Test unit written to //p' "$scratch/$target.log")
    echo "replay with: $build/fuzz/$target ${input:-<the input kept in $findings>}"
  fi
done
exit $failed
