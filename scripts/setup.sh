# Shared by scripts/play and scripts/test: install what is missing, then build.
# Sourced, not run.

LUMENFOLD_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
LUMENFOLD_BUILD="$LUMENFOLD_ROOT/build"

# Debian 12 packages the build and the tests need.
LUMENFOLD_PACKAGES=(
  g++ cmake ninja-build pkg-config
  libsdl2-dev libpng-dev
  libfreetype-dev libfontconfig-dev fonts-ipafont-gothic
  libfluidsynth-dev libvorbis-dev libspeexdsp-dev libxxhash-dev timgm6mb-soundfont
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xdotool x11-apps
)
# What scripts/fuzz needs on top: clang with libFuzzer and the sanitizer runtimes.
LUMENFOLD_FUZZ_PACKAGES=(clang-14 libclang-rt-14-dev)
# What scripts/test and scripts/check_format need on top: the pinned formatter.
LUMENFOLD_FORMAT_PACKAGES=(clang-format-14)

# Installs what is missing of LUMENFOLD_PACKAGES and of the packages given.
lumenfold_install_missing() {
  local missing=()
  local pkg
  for pkg in "${LUMENFOLD_PACKAGES[@]}" "$@"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$pkg")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing missing packages: ${missing[*]}"
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
      echo "error: these packages are missing and sudo is not available: ${missing[*]}" >&2
      return 1
    fi
    sudo=(sudo)
  fi
  "${sudo[@]}" apt-get update -qq || return 1
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${missing[@]}" || return 1
}

lumenfold_build() {
  cmake -S "$LUMENFOLD_ROOT" -B "$LUMENFOLD_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DLUMENFOLD_WERROR=ON || return 1
  cmake --build "$LUMENFOLD_BUILD" -j "$(nproc)" "$@"
}
