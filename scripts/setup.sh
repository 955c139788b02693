#!/usr/bin/env bash
# Shared set-up of run.sh and test.sh: installs the Debian packages the build
# needs when any is missing, then configures and builds incrementally in build/.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

packages=(
  g++ cmake ninja-build pkg-config ccache
  qt6-base-dev qt6-declarative-dev qt6-tools-dev qt6-svg-dev
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-templates
  qml6-module-qtquick-layouts qml6-module-qtquick-window qml6-module-qtqml
  qml6-module-qtqml-models qml6-module-qtqml-workerscript qml6-module-qttest
  qml6-module-qt-labs-qmlmodels
  qcoro-qt6-dev nlohmann-json3-dev libyaml-cpp-dev libsodium-dev libzip-dev
  libsqlite3-dev libqt6sql6-sqlite libqrencode-dev ca-certificates openssl python3
  libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth
  clang-format-16 clang-tidy-16 clang-tools-16 lld-16
  qt6-shadertools-dev qml6-module-qt5compat-graphicaleffects libicu-dev
  qt6-webengine-dev qml6-module-qtwebengine
  fonts-noto-color-emoji fonts-jetbrains-mono fonts-material-design-icons-iconfont fonts-noto-cjk
  qt6-multimedia-dev qml6-module-qtmultimedia gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  gstreamer1.0-libav gstreamer1.0-tools
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
if [ "${#missing[@]}" -gt 0 ]; then
  echo "Installing missing packages: ${missing[*]}"
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/qel-ccache}"
export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
# Objects with compressed debug information from every checkout share the cache.
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-20G}"

# Tests run on the optimised build users get (with debug information), so
# undefined behaviour that a Debug build hides shows in CI.
build_type="${QEL_BUILD_TYPE:-RelWithDebInfo}"
build="$root/build"
if [ -f "$build/CMakeCache.txt" ] && ! grep -q "^CMAKE_BUILD_TYPE:STRING=$build_type\$" "$build/CMakeCache.txt"; then
  rm -rf "$build"
fi
# Without a compiler cache to draw on (CCACHE_DISABLE, or none made yet), the
# GoogleTest programs compile against one precompiled header
# (tests/CMakeLists.txt); with one, ccache serves them better.
test_pch=OFF
if [ -n "${CCACHE_DISABLE:-}" ] || [ -z "$(ls -A "$CCACHE_DIR" 2>/dev/null)" ]; then
  test_pch=ON
fi
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE="$build_type" \
    -DQEL_PCH="${QEL_PCH:-OFF}" \
    -DQEL_TEST_PCH="${QEL_TEST_PCH:-$test_pch}" \
    -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
    -DCMAKE_C_COMPILER_LAUNCHER=ccache >/dev/null
fi
jobs="${QEL_BUILD_JOBS:-$(nproc)}"
cmake --build "$build" --parallel "$jobs" "$@"
