#!/usr/bin/env bash
# Runs the plug-in validators on the three bundles of a build folder:
#   PLUGINVAL=... VST3_VALIDATOR=... scripts/run-validators.sh <build folder>
# PLUGINVAL names pluginval, VST3_VALIDATOR Steinberg's vst3-validator; a
# validator that is not given is skipped (and says so). pluginval runs at
# strictness level 10 with its editor test, in a virtual display with a
# window manager; Thrum runs once more without one (as plain CI machines run
# it), and its "Parameter thread safety" test 20 times over. Exits non-zero
# when any run fails, after showing that run's output.
set -uo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh

build=${1:?build folder}
declare -A bundles=(
  [Thrum]="$build/thrum/plugin/Thrum_artefacts/Release/VST3/Thrum.vst3"
  [Marrow]="$build/marrow/Marrow_artefacts/Release/VST3/Marrow.vst3"
  [Tallow]="$build/bin/Tallow.vst3"
)
names=(Thrum Marrow Tallow)

# The bundles write their settings and logs under this home, not the user's.
home="$(cd "$build" && pwd)/validator-home"
logs="$build/validator-logs"
mkdir -p "$home" "$logs"
failed=0

# run_logged <name> <command...>: runs it, shows a line, and the output when it fails.
run_logged() {
  local name=$1
  shift
  local log="$logs/$name.log"
  local start=$SECONDS
  if HOME="$home" "$@" >"$log" 2>&1; then
    echo "passed: $name ($((SECONDS - start)) s)"
  else
    echo "FAILED: $name ($((SECONDS - start)) s), output:"
    cat "$log"
    failed=1
  fi
}

with_window_manager() {
  xvfb-run -a -s "-screen 0 1280x1024x24" sh -c 'openbox >/dev/null 2>&1 & sleep 1; exec "$@"' sh "$@"
}

without_window_manager() {
  xvfb-run -a -s "-screen 0 1280x1024x24" "$@"
}

if [ -z "${VST3_VALIDATOR:-}" ]; then
  echo "VST3_VALIDATOR not set: Steinberg's VST3 validator skipped"
else
  for name in "${names[@]}"; do
    run_logged "vst3-validator $name" "$VST3_VALIDATOR" "${bundles[$name]}"
  done
fi

if [ -z "${PLUGINVAL:-}" ]; then
  echo "PLUGINVAL not set: pluginval skipped"
else
  ferrox_install_packages "${FERROX_VALIDATOR_PACKAGES[@]}"
  pluginval=("$PLUGINVAL" --strictness-level 10 --timeout-ms 300000)
  for name in "${names[@]}"; do
    run_logged "pluginval $name" with_window_manager "${pluginval[@]}" --validate "${bundles[$name]}"
  done
  run_logged "pluginval Thrum, no window manager" without_window_manager "${pluginval[@]}" --validate "${bundles[Thrum]}"

  # The list leaves out every test but "Parameter thread safety".
  only_thread_safety="$PWD/tests/validators/pluginval-only-parameter-thread-safety.txt"
  run_logged "pluginval Thrum, parameter thread safety x20" with_window_manager "${pluginval[@]}" --repeat 20 \
    --disabled-tests "$only_thread_safety" --validate "${bundles[Thrum]}"
fi

exit $failed
