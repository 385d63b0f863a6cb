#!/usr/bin/env bash
# Installs everything Tamber needs to build, test and run on Debian 12.
# Idempotent: packages already present are left alone, so a second run is
# quick. Needs root (or sudo) for apt-get.
set -euo pipefail

packages=(
  build-essential g++ cmake ninja-build pkg-config git
  libpugixml-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  clang libclang-rt-14-dev
  locales
  qt6-base-dev libgl-dev xvfb xauth x11-apps fonts-dejavu-core
  fonts-wine  # Tahoma's metric-compatible clone: the dialog font
  libx11-dev libxi-dev libdbus-1-dev
)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "bootstrap: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  as_root apt-get update -qq
  as_root apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# A decimal-comma locale, so the tests can prove that numbers are written and
# read the same whatever the process locale is.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  echo "bootstrap: generating de_DE.UTF-8"
  as_root localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
