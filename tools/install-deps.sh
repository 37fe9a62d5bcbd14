#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing the game need.
# Only missing packages are installed; runs apt-get as root, or through sudo when available.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config
  libode-dev
  freeglut3-dev libglu1-mesa-dev libgl-dev
  libtiff-dev libjpeg-dev libpng-dev
  libopenal-dev libopenal1 libsndfile1-dev
  # Two players over a LAN.
  libenet-dev
  # Over the internet: the host's router asked to open the port (UPnP, NAT-PMP); the tests' own
  # router in network namespaces, and its clients for looking at its mappings.
  libminiupnpc-dev libnatpmp-dev
  miniupnpd-nftables nftables miniupnpc natpmpc iproute2
  libfreetype-dev fonts-dejavu-core
  libgtest-dev googletest
  xvfb xdotool x11-utils xauth imagemagick
  # Reads back the words of a screen in the end-to-end tests.
  tesseract-ocr
  clang libclang-rt-14-dev
  # Programs the test and tool scripts run beyond a minimal system's: the JSON checks of the scene
  # tool test, and ps in the end-to-end diagnostics.
  python3 procps
  # The install and package tests: the desktop entry's validator, dpkg-shlibdeps and file for cpack.
  desktop-file-utils dpkg-dev file
)
# Peer 3DS readers, used only by the reader benchmark for comparison; the heap profiler whose
# record of a match gives the benchmark's breakdown of peak memory by cause.
OPTIONAL=(libassimp-dev lib3ds-dev heaptrack)

missing=()
for p in "${PACKAGES[@]}" "${OPTIONAL[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  SUDO=()
elif command -v sudo >/dev/null 2>&1; then
  SUDO=(sudo)
else
  echo "install-deps: these packages are missing and neither root nor sudo is available: ${missing[*]}" >&2
  exit 1
fi

echo "install-deps: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
"${SUDO[@]}" apt-get update -qq
if ! "${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null; then
  # The optional peers may be absent from a mirror; the game needs only the required set.
  "${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${PACKAGES[@]}" >/dev/null
fi
