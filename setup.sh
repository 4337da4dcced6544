#!/usr/bin/env bash
# Installs the Debian packages the project needs to build, test and run.
# Safe to run any number of times.
set -euo pipefail
PACKAGES=(
  build-essential cmake ninja-build ccache clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libx11-dev libgl1-mesa-dev libgl1-mesa-dri libglu1-mesa-dev
  zlib1g-dev libpng-dev libsndfile1-dev
  libfreetype-dev fonts-dejavu-core
  xvfb xauth xdotool python3 lld
)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all packages present"
  exit 0
fi
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
