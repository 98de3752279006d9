#!/usr/bin/env bash
# Builds every fuzz target with clang in build-fuzz and runs each for SECONDS from its seed
# corpus, as many at once as there are processors. Fails, saying why, when a target does not
# build, has no seed corpus (or a corpus no target), does not run, or finds a failing input.
# Usage: tools/fuzz_all.sh SECONDS
# New inputs go to build-fuzz/corpus (the repo's corpus stays as it is); an input that breaks a
# target is kept in build-fuzz/artifacts.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:?usage: tools/fuzz_all.sh SECONDS}

targets=()
for source in fuzz/fuzz_*.cpp; do
  target="$(basename "$source" .cpp)"
  targets+=("${target#fuzz_}")
done
failed=0
for target in "${targets[@]}"; do
  if [ ! -d "fuzz/corpus/$target" ]; then
    echo "FAILED: fuzz_$target has no seed corpus (fuzz/corpus/$target)" >&2
    failed=1
  fi
done
for corpus in fuzz/corpus/*/; do
  if [ ! -f "fuzz/fuzz_$(basename "$corpus").cpp" ]; then
    echo "FAILED: $corpus is the corpus of no fuzz target" >&2
    failed=1
  fi
done
[ $failed = 0 ] || exit 1

if ! cmake -S . -B build-fuzz -DZOBRIX_FUZZ=ON -DZOBRIX_BUILD_TESTS=OFF -DZOBRIX_WERROR=ON \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo ||
  ! cmake --build build-fuzz --target fuzz_targets -j "$(nproc)"; then
  echo "FAILED: the fuzz targets do not build (above)" >&2
  exit 1
fi
for target in "${targets[@]}"; do
  if [ ! -x "build-fuzz/fuzz/fuzz_$target" ]; then
    echo "FAILED: fuzz/fuzz_$target.cpp is not built (missing from fuzz/CMakeLists.txt?)" >&2
    failed=1
  fi
done
[ $failed = 0 ] || exit 1

# The targets write scratch files; a tmpfs keeps that fast where there is one.
fuzz_tmp="${TMPDIR:-/tmp}"
if [ -d /dev/shm ] && [ -w /dev/shm ]; then fuzz_tmp=/dev/shm; fi
mkdir -p build-fuzz/artifacts build-fuzz/logs
for target in "${targets[@]}"; do mkdir -p "build-fuzz/corpus/$target"; done

# One target's run; its log is build-fuzz/logs/TARGET.log. A run counts only when libFuzzer
# says how many inputs it executed and that number is not zero.
run_target() {
  local target=$1 rc=0 log="build-fuzz/logs/$1.log"
  TMPDIR="$fuzz_tmp" "build-fuzz/fuzz/fuzz_$target" -max_total_time="$seconds" \
    -print_final_stats=1 -artifact_prefix="build-fuzz/artifacts/$target-" \
    "build-fuzz/corpus/$target" "fuzz/corpus/$target" >"$log" 2>&1 || rc=$?
  local executed
  executed="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
  if [ $rc != 0 ]; then
    tail -40 "$log" >&2
    echo "FAILED: fuzz_$target ended with exit code $rc: a failing input, if it found one, is" \
      "in build-fuzz/artifacts/$target-*; the end of its log is above" >&2
    return 1
  fi
  if [ -z "$executed" ] || [ "$executed" = 0 ]; then
    tail -40 "$log" >&2
    echo "FAILED: fuzz_$target ran no input" >&2
    return 1
  fi
  echo "fuzz_$target: $seconds seconds, $executed inputs"
}
export -f run_target
export seconds fuzz_tmp
parallel=$(( $(nproc) < 4 ? $(nproc) : 4 ))
if ! printf '%s\n' "${targets[@]}" | xargs -P "$parallel" -I{} bash -c 'run_target {}'; then
  echo "FAILED: a fuzz target failed (above)" >&2
  exit 1
fi
echo "fuzzing: ${#targets[@]} targets ran, no finding"
