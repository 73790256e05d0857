#!/usr/bin/env bash
# Builds everything with the tests and runs them; then the checking builds:
# the unit tests under AddressSanitizer + UndefinedBehaviorSanitizer and
# under ThreadSanitizer, and each fuzz target for a bounded time when clang
# is there. Exits non-zero on any failure.
#
# FERROX_FUZZ_SECONDS (default 20) is each fuzz target's time;
# FERROX_SKIP_SANITIZERS=1 runs the plain tests (and the validators) alone;
# PLUGINVAL and VST3_VALIDATOR, when set, name the two plug-in validators
# that then check the built bundles.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/common.sh

ferrox_install_packages "${FERROX_BUILD_PACKAGES[@]}" "${FERROX_TEST_PACKAGES[@]}" "${FERROX_FUZZ_PACKAGES[@]}"

# Each stage's line gives the clock and the CPU time the run's finished
# commands have used so far, so a log shows where the time goes.
cpu_minutes() { awk -v hz="$(getconf CLK_TCK)" '{ printf "%.1f", ($16 + $17) / hz / 60 }' /proc/$$/stat; }
stage() { echo "=== $* ($(date +%T), $(cpu_minutes) CPU-minutes so far)"; }
trap 'stage "end, exit status $?"' EXIT

stage "plain build and tests"
build_dir=build/test
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DFERROX_BUILD_TESTS=ON
cmake --build "$build_dir" --parallel "$(ferrox_jobs)"

ctest_cmd=(ctest --test-dir "$build_dir" --output-on-failure --parallel "$(ferrox_jobs)" --timeout 300)

if [ -n "${DISPLAY:-}" ]; then
  "${ctest_cmd[@]}"
else
  # JUCE windows need a window manager's atoms, so one runs inside the
  # virtual display before the tests start.
  xvfb-run -a -s "-screen 0 1600x1200x24" \
    sh -c 'openbox >/dev/null 2>&1 & sleep 1; exec "$@"' sh "${ctest_cmd[@]}"
fi

# The validators on the bundles just built, when they are given: PLUGINVAL
# and VST3_VALIDATOR name the programs.
stage "plug-in validators"
scripts/run-validators.sh "$build_dir"

[ "${FERROX_SKIP_SANITIZERS:-0}" = 1 ] && exit 0

# The checking builds: the libraries and the tests of tests/Sanitizers.cmake
# only, at -O1, without a display.
for variant in asan:address,undefined tsan:thread; do
  folder=build/${variant%%:*}
  stage "$folder: -fsanitize=${variant#*:}"
  cmake -S . -B "$folder" -G Ninja -DCMAKE_BUILD_TYPE=Release -DFERROX_BUILD_TESTS=ON \
    -DFERROX_BUILD_BENCHMARKS=OFF -DFERROX_SANITIZE="${variant#*:}"
  cmake --build "$folder" --parallel "$(ferrox_jobs)" --target ferrox_sanitizer_tests
  env -u DISPLAY ctest --test-dir "$folder" --output-on-failure --parallel "$(ferrox_jobs)" --timeout 600
done

# The fuzz targets, each for FERROX_FUZZ_SECONDS from its seeds and earlier
# findings, several at a time.
if ! command -v clang++-14 >/dev/null 2>&1; then
  echo "clang++-14 not found: fuzz targets skipped"
  exit 0
fi
stage "build/fuzz: libFuzzer targets"
CC=clang-14 CXX=clang++-14 cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Release -DFERROX_FUZZ=ON
cmake --build build/fuzz --parallel "$(ferrox_jobs)" --target ferrox_fuzzers
scripts/run-fuzzers.sh build/fuzz "${FERROX_FUZZ_SECONDS:-20}"
