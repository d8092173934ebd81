#!/usr/bin/env bash
# Installs what the build and the tests need from Debian's packages, and does
# nothing when everything is there already.
set -eu
need=()
have() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

arch_ok=1
dpkg --print-foreign-architectures | grep -qx i386 || arch_ok=0
# The packages, one a line, so that each area adds its own.
pkgs=(
  cmake
  ninja-build
  g++
  python3
  mingw-w64
  g++-mingw-w64-i686
  wine
  wine32:i386
  bison
  xvfb
  xauth
  xdotool
  x11-apps
  x11-utils
  diffutils
  util-linux
  procps
  gzip
  ncompress
  cpio
  m4
)
for p in "${pkgs[@]}"; do
  have "$p" || need+=("$p")
done
if [ "$arch_ok" = 1 ] && [ ${#need[@]} -eq 0 ]; then
  exit 0
fi
sudo=""
[ "$(id -u)" = 0 ] || sudo=sudo
echo "setup: installing ${need[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
[ "$arch_ok" = 1 ] || $sudo dpkg --add-architecture i386
$sudo apt-get update -qq
$sudo apt-get install -y -qq "${need[@]}" >/dev/null
