#!/usr/bin/env bash
# Builds everything with the tests and runs them; exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/common.sh

ferrox_install_packages "${FERROX_BUILD_PACKAGES[@]}" "${FERROX_TEST_PACKAGES[@]}"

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
