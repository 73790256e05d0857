#!/usr/bin/env bash
# Draws the schematics and the brick-wall texture again, in place:
#   thrum/resources/schematics/*.svg                    (tools/schematics)
#   thrum/resources/images/blue-brick-wall-texture.jpeg (tools/textures)
# The drawings come from hand-made layouts and the processors' netlists, the
# texture from a fixed seed, so every run gives the same bytes and an
# unchanged tree leaves git with nothing to commit. The knob pointer arrow
# (thrum/resources/icons/arrow-up-solid.svg) is drawn by hand and not
# regenerated. The tools are built into build/assets first
# (FERROX_ASSET_JOBS limits the build's parallel jobs).
#   scripts/assets/schematics-and-images.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/common.sh

ferrox_install_packages "${FERROX_BUILD_PACKAGES[@]}"

build=build/assets
ferrox_build_asset_tools draw_schematics make_brick_texture

"$build/tools/schematics/draw_schematics" thrum/resources/schematics
"$build/tools/textures/make_brick_texture" thrum/resources/images/blue-brick-wall-texture.jpeg
