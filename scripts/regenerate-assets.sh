#!/usr/bin/env bash
# Regenerates every asset Thrum and Marrow embed that a program of ours makes:
# runs each step in scripts/assets/ (impulse responses, schematics and images,
# models, ...), which rewrites its files in place. thrum/resources/PROVENANCE.md
# lists every asset with its generator, seed and command. Afterwards
# `git status` shows what changed; the deterministic generators change nothing.
set -euo pipefail
cd "$(dirname "$0")/.."

shopt -s nullglob
steps=(scripts/assets/*.sh)
if [ ${#steps[@]} -eq 0 ]; then
  echo "no asset steps in scripts/assets/"
  exit 1
fi
for step in "${steps[@]}"; do
  echo "=== $step"
  bash "$step"
done
