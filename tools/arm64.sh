#!/usr/bin/env bash
# Builds Latchkey for arm64 (Linux phones and boards) with Debian's aarch64 cross compiler, runs its
# headless tests under qemu-user and makes its Debian package (build-arm64/latchkey_*_arm64.deb).
# On first use it adds the arm64 architecture and installs the cross compiler, qemu-user and the arm64
# libraries beside the machine's own (multiarch); it stops if apt would remove anything to do so.
# Debian 12's libmpv-dev cannot be installed for amd64 and arm64 at once, so the arm64 build takes the
# machine's mpv headers and runs without libmpv: the walkthrough overlay shows its failed state, and the
# tests that play a video are left out here (the amd64 build runs them).
set -euo pipefail
cd "$(dirname "$0")/.."
start=$SECONDS
bash tools/setup.sh

packages=(crossbuild-essential-arm64 qemu-user
  libsdl2-dev:arm64 libsdl2-mixer-dev:arm64 libcairo2-dev:arm64 librsvg2-dev:arm64 libgdk-pixbuf-2.0-dev:arm64
  libpango1.0-dev:arm64 libfontconfig-dev:arm64 libcurl4-openssl-dev:arm64 libpugixml-dev:arm64
  libgtest-dev:arm64 libgmock-dev:arm64)
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if ! dpkg --print-foreign-architectures | grep -qx arm64; then
    "${sudo_cmd[@]}" dpkg --add-architecture arm64
  fi
  "${sudo_cmd[@]}" apt-get update -qq
  if apt-get install -s --no-install-recommends "${missing[@]}" | grep -q '^Remv'; then
    echo "arm64: installing ${missing[*]} would remove packages of this machine:" >&2
    apt-get install -s --no-install-recommends "${missing[@]}" | grep '^Remv' >&2
    exit 1
  fi
  echo "Installing: ${missing[*]}"
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

jobs="$(nproc)"
export SDL_AUDIODRIVER=dummy
cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-aarch64.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DLATCHKEY_BENCH=OFF > /dev/null
cmake --build build-arm64 -j"$jobs"
file build-arm64/latchkey
# Headless tests only; left out: the window's (an X server for the emulated game), those that play a
# video (libmpv), and those that start another program of the build themselves (qemu-user runs only the
# program it is handed; with binfmt_misc set up for aarch64 they would run too).
skip="^window_|^WalkthroughTest\.|^OnlineScriptTest\.Walkthrough$|^script\.walkthrough_"
skip="$skip|^HostileAssetsTest\.|^OnlineScriptTest\.Catalog$|^RatingMemoryTest\.TheCommandLine|^recording_"
skip="$skip|^hint_player\.after_random_play$"
(cd build-arm64 && ctest -j"$jobs" --output-on-failure -E "$skip")
(cd build-arm64 && cpack -G DEB > /dev/null && ls -l ./*.deb)
echo "arm64: built, tested and packaged in $(( (SECONDS - start) / 60 )) min $(( (SECONDS - start) % 60 )) s"
