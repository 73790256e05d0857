#!/usr/bin/env bash
# Designs the built-in neural models again, in place
# (thrum/resources/models/*.json), with tools/models/design_models.py
# (python3, standard library only). Every run gives the same bytes, so an
# unchanged design leaves git with nothing to commit; the test
# BuiltInModelsRegenerateUnchanged checks the committed files against a run.
#   scripts/assets/models.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/common.sh

ferrox_install_packages python3

python3 tools/models/design_models.py --out thrum/resources/models
