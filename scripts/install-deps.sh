#!/usr/bin/env bash
# Installs every Debian package the project needs. Idempotent: apt-get runs only
# when something is missing.
set -euo pipefail

PACKAGES=(
  build-essential g++ cmake ninja-build pkg-config ccache python3
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libmono-2.0-dev mono-mcs mono-runtime
  libxxhash-dev liblz4-dev liblzma-dev zlib1g-dev uuid-dev clang clang-format libclang-rt-14-dev
  rapidjson-dev libplist-dev attr
  libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri libpng-dev
  libsdl2-dev xvfb xauth libx11-dev
  libeigen3-dev libglm-dev libabsl-dev libtbb-dev libboost-dev libmimalloc-dev libsparsehash-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
