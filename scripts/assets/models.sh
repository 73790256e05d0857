#!/usr/bin/env bash
# Trains the built-in neural models on, in place
# (thrum/resources/models/*.json), with tools/models/train_models.py: Debian's
# python3-torch on the CPU, one thread per model (OpenBLAS too), fixed seeds.
# The training data comes from render_training_data (tools/training), built
# into build/assets first, which runs our own processors as the targets. Each
# model starts from its committed file when that does better than a fresh
# start, and a file is replaced only by one that beats it on the held-out
# render; the trainer then rewrites its entry of
# thrum/resources/models/training_record.json and the "Neural models" section
# of thrum/resources/PROVENANCE.md (--gate and --commit check and commit each
# one). Training stops on a time budget, so a rerun gives other weights of
# about the same error: this is a developer step, CI never runs it.
#   scripts/assets/models.sh [trainer options, e.g. --models centaur_0,centaur_25 --minutes 5]
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/common.sh

ferrox_install_packages "${FERROX_BUILD_PACKAGES[@]}" python3 python3-numpy python3-torch libopenblas0-pthread

build=build/assets
ferrox_build_asset_tools render_training_data

export OPENBLAS_NUM_THREADS=1 OMP_NUM_THREADS=1
/usr/bin/python3 tools/models/train_models.py --render "$build/tools/training/render_training_data" --jobs 6 "$@"
