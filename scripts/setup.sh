#!/bin/sh
# Installs every Debian package that building, testing and the demo need.
# Idempotent: asks the archive only when something is missing.
set -eu
packages="cmake ninja-build g++ googletest python3 clang libclang-rt-14-dev
  wine64 g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix mingw-w64-tools
  binutils-mingw-w64-x86-64 binutils-mingw-w64-i686
  osslsigncode openssl libgcab-dev gcab pkg-config
  xvfb xdotool x11-apps netpbm fonts-wine
  wine32:i386"
missing=""
for package in $packages; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing="$missing $package"
done
if [ -n "$missing" ]; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    # The 32-bit Wine, which runs the shipping 32-bit build, comes from the i386 architecture.
    if ! dpkg --print-foreign-architectures | grep -qx i386; then
        echo "Adding the i386 architecture"
        $sudo dpkg --add-architecture i386
    fi
    echo "Installing:$missing"
    $sudo apt-get update -q
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends $missing
fi
