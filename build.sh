#!/usr/bin/env bash
# Builds the three plug-ins in Release and installs the bundles into ~/.vst3.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/common.sh

ferrox_install_packages "${FERROX_BUILD_PACKAGES[@]}"

build_dir=build/release
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DFERROX_BUILD_TESTS=OFF
cmake --build "$build_dir" --parallel "$(ferrox_jobs)" --target Thrum_VST3 Marrow_VST3 Tallow-vst3

dest="$HOME/.vst3"
mkdir -p "$dest"
bundles=(
  "$build_dir/thrum/plugin/Thrum_artefacts/Release/VST3/Thrum.vst3"
  "$build_dir/marrow/Marrow_artefacts/Release/VST3/Marrow.vst3"
  "$build_dir/bin/Tallow.vst3"
)
for bundle in "${bundles[@]}"; do
  name=$(basename "$bundle")
  rm -rf "${dest:?}/$name"
  cp -R "$bundle" "$dest/$name"
  echo "Installed $dest/$name"
done
