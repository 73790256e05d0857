# Shared by build.sh and test.sh: Debian packages and the CMake configuration.
# shellcheck shell=bash

FERROX_BUILD_PACKAGES=(
  cmake ninja-build g++ pkg-config git
  juce-modules-source dpf-source
  nlohmann-json3-dev libconcurrentqueue-dev libeigen3-dev libxsimd-dev libsamplerate0-dev libfftw3-dev
  libasound2-dev libfreetype-dev libfontconfig1-dev
  libx11-dev libxext-dev libxinerama-dev libxrandr-dev libxcursor-dev
  libgl-dev libgl1-mesa-dev libglu1-mesa-dev libdbus-1-dev
  libpng-dev libjpeg-dev libflac-dev libvorbis-dev libogg-dev
  fonts-dejavu-core fonts-roboto-unhinted
)

FERROX_TEST_PACKAGES=(
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth openbox libgl1-mesa-dri
)

# The checks that rerun the asset generators (python3, standard library only).
FERROX_TEST_PACKAGES+=(python3)

# ferrox_install_packages PKG...: installs whichever of the packages are missing.
ferrox_install_packages() {
  local missing=()
  local pkg
  for pkg in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$pkg")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0

  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then
      sudo=(sudo)
    else
      echo "error: missing packages (${missing[*]}) and no sudo to install them" >&2
      return 1
    fi
  fi

  echo "Installing: ${missing[*]}"
  "${sudo[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
}

ferrox_jobs() {
  nproc 2>/dev/null || echo 4
}

# The fuzz targets need clang's libFuzzer.
FERROX_FUZZ_PACKAGES=(clang-14 libclang-rt-14-dev)

# What pluginval needs at run time (scripts/run-validators.sh installs them
# when it is given pluginval).
FERROX_VALIDATOR_PACKAGES=(
  libasound2 libbrotli1 libflac12 libfreetype6 libjpeg62-turbo libogg0 libpng16-16
  libvorbis0a libvorbisenc2 libvorbisfile3 xvfb xauth openbox
)

# ferrox_build_asset_tools TARGET...: builds the asset generators named into
# build/assets (the folder scripts/assets/ steps share), configuring it with
# the asset tools on when needed. FERROX_ASSET_JOBS limits the parallel jobs.
ferrox_build_asset_tools() {
  local build=build/assets
  if [ -f "$build/CMakeCache.txt" ]; then
    cmake -S . -B "$build" -DFERROX_BUILD_ASSET_TOOLS=ON >/dev/null
  else
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DFERROX_BUILD_ASSET_TOOLS=ON >/dev/null
  fi
  cmake --build "$build" --parallel "${FERROX_ASSET_JOBS:-$(ferrox_jobs)}" --target "$@"
}

