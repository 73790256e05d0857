#!/usr/bin/env bash
# Regenerates, in place, the schematics and images of Thrum that programs of
# this repository make:
#   thrum/resources/schematics/*.svg                   (tools/schematics)
#   thrum/resources/images/blue-brick-wall-texture.jpeg (tools/textures)
# Both are deterministic: the drawings come from hand-made layouts and the
# processors' netlists, the texture from a fixed seed, so a run on an
# unchanged tree leaves every file as it is. The knob pointer arrow
# (thrum/resources/icons/arrow-up-solid.svg) is a drawing written by hand and
# is not regenerated.
#
# Run from the repository root. The tools are built in build/assets
# (FERROX_ASSET_JOBS sets the build's parallel jobs).
set -euo pipefail
source scripts/common.sh

ferrox_install_packages "${FERROX_BUILD_PACKAGES[@]}"

build_dir=build/assets
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DFERROX_BUILD_TESTS=OFF -DFERROX_BUILD_ASSET_TOOLS=ON
cmake --build "$build_dir" --parallel "${FERROX_ASSET_JOBS:-$(ferrox_jobs)}" --target draw_schematics make_brick_texture

"$build_dir/tools/schematics/draw_schematics" thrum/resources/schematics
"$build_dir/tools/textures/make_brick_texture" thrum/resources/images/blue-brick-wall-texture.jpeg
echo "Regenerated the schematics and the brick-wall texture"
