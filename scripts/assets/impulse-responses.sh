#!/usr/bin/env bash
# Designs the impulse responses again, in place: Thrum's four cabinets and ten
# lo-fi responses (thrum/resources/impulse_responses) and Marrow's cabinet
# (marrow/resources/default_ir.wav). The designer, tools/impulse_responses, is
# built into build/assets first. Every run gives the same bytes, so an
# unchanged design leaves git with nothing to commit.
#   scripts/assets/impulse-responses.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/common.sh

ferrox_install_packages "${FERROX_BUILD_PACKAGES[@]}"

build=build/assets
ferrox_build_asset_tools design_impulse_responses

"$build/tools/impulse_responses/design_impulse_responses" thrum/resources/impulse_responses marrow/resources
