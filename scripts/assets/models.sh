#!/usr/bin/env bash
# Writes the built-in neural models (thrum/resources/models/*.json) from their
# designs in tools/models/design_models.py. Run from the repository root; the
# output is committed, and a test checks that this reproduces it exactly.
set -euo pipefail
python3 tools/models/design_models.py --out thrum/resources/models
