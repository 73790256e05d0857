#!/usr/bin/env bash
# Writes the built-in neural models (thrum/resources/models/*.json) from their
# designs in tools/models/design_models.py (python3, standard library only).
# The output is committed; the test BuiltInModelsRegenerateUnchanged checks
# that this reproduces it byte for byte.
set -euo pipefail
cd "$(dirname "$0")/../.."
python3 tools/models/design_models.py --out thrum/resources/models
