#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build folder for a bounded time, several
# at a time: scripts/run-fuzzers.sh <build folder> <seconds each> [target...]
# Each starts from its seeds (tests/fuzz/corpus/<target>) and the inputs of
# earlier findings (tests/fuzz/regressions/<target>); what it learns goes to
# <build>/fuzz-work/<target>, an input that fails to <build>/fuzz-findings/.
# Exits non-zero when any target finds something.
set -uo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh

build=${1:?build folder}
seconds=${2:?seconds per target}
shift 2
if [ $# -gt 0 ]; then
  targets=("$@")
else
  mapfile -t targets < "$build/fuzz_targets.txt"
fi

mkdir -p "$build/fuzz-work" "$build/fuzz-findings" "$build/fuzz-logs"
jobs=${FERROX_FUZZ_JOBS:-$(ferrox_jobs)}

run_one() {
  local name=$1
  local corpora=("$build/fuzz-work/$name" "tests/fuzz/corpus/$name")
  [ -d "tests/fuzz/regressions/$name" ] && corpora+=("tests/fuzz/regressions/$name")
  mkdir -p "$build/fuzz-work/$name"
  # A home, settings, data and temporary folder of its own, new for each
  # run: what a target writes never reaches the user's folders or another target.
  local home="$build/fuzz-home/$name"
  rm -rf "$home"
  mkdir -p "$home/.config" "$home/.local/share" "$home/.cache" "$home/tmp"
  HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
    XDG_CACHE_HOME="$home/.cache" TMPDIR="$home/tmp" \
  "$build/tests/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$build/fuzz-findings/$name-" "${corpora[@]}" \
    > "$build/fuzz-logs/$name.log" 2>&1
}

pids=()
for name in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do sleep 1; done
  run_one "$name" &
  pids+=($!)
done

passed=0
failed=0
for i in "${!targets[@]}"; do
  name=${targets[$i]}
  if wait "${pids[$i]}"; then
    passed=$((passed + 1))
    status=ok
  else
    failed=$((failed + 1))
    status=FAILED
    tail -n 60 "$build/fuzz-logs/$name.log"
  fi
  execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/fuzz-logs/$name.log" | grep -o '[0-9]*$' || echo "?")
  echo "fuzz_$name: $status, $execs executions in ${seconds} s"
done

echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
