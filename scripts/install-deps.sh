#!/usr/bin/env bash
# Installs every Debian package the project needs. Idempotent: apt-get runs only
# when something is missing.
set -euo pipefail

PACKAGES=(
  build-essential g++ cmake ninja-build pkg-config ccache python3
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libmono-2.0-dev mono-mcs mono-runtime
  python3-aiosmtpd
  qpdf poppler-utils libjpeg-turbo-progs
  libxxhash-dev liblz4-dev liblzma-dev zlib1g-dev uuid-dev clang clang-format libclang-rt-14-dev
  rapidjson-dev libplist-dev attr
  libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri libglu1-mesa-dev libpng-dev librsvg2-dev libstb-dev libjpeg62-turbo-dev libtinyexr-dev
  libfreetype-dev libfontconfig-dev fonts-liberation2 libharfbuzz-dev
  libsdl2-dev xvfb xauth libx11-dev
  libvorbis-dev libopenal-dev libyuv-dev libwebm-dev libvpx-dev
  libcurl4-openssl-dev libssl-dev openssl iproute2 strace libmbedtls-dev ca-certificates
  libeigen3-dev libglm-dev libabsl-dev libtbb-dev libboost-dev libmimalloc-dev libsparsehash-dev libbullet-dev libchipmunk-dev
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

# Another package manager (an unattended upgrade, a second install) may hold apt's or dpkg's lock.
# Such a run is waited for, up to VZ_APT_LOCK_TIMEOUT seconds (default 600); any other failure ends
# the install at once with apt's exit code.
LOCK_TIMEOUT="${VZ_APT_LOCK_TIMEOUT:-600}"
LOCK_POLL_SECONDS=3
apt_waiting_for_lock() {
  local deadline=$((SECONDS + LOCK_TIMEOUT)) log status
  log="$(mktemp)"
  while true; do
    status=0
    "$@" 2>"$log" || status=$?
    cat "$log" >&2
    if [ "$status" -eq 0 ]; then rm -f "$log"; return 0; fi
    if ! grep -qE "Could not get lock|Unable to acquire the dpkg frontend lock|Unable to lock" "$log"; then
      rm -f "$log"
      return "$status"
    fi
    if [ "$SECONDS" -ge "$deadline" ]; then
      echo "install-deps: the package manager's lock was still held after ${LOCK_TIMEOUT} s; giving up" >&2
      rm -f "$log"
      return "$status"
    fi
    echo "install-deps: waiting for the package manager's lock, held by another apt or dpkg process" \
      "($((deadline - SECONDS)) s left)" >&2
    sleep "$LOCK_POLL_SECONDS"
  done
}

apt_waiting_for_lock $SUDO apt-get update -qq
apt_waiting_for_lock $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
