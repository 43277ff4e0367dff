#!/usr/bin/env bash
# Installs the Debian packages Latchkey needs to build, run and test. Skips the work when all are present.
set -euo pipefail
packages=(
  build-essential cmake pkg-config
  libsdl2-dev libsdl2-mixer-dev libvorbis-dev libcairo2-dev librsvg2-dev libgdk-pixbuf-2.0-dev libpango1.0-dev libfontconfig-dev
  libcurl4-openssl-dev libpugixml-dev libmpv-dev ffmpeg
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-quicksand fonts-dejavu-core
  xvfb xauth sox python3
  desktop-file-utils appstream librsvg2-bin dpkg-dev file
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then exit 0; fi
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
echo "Installing: ${missing[*]}"
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
