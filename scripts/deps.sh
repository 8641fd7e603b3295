#!/usr/bin/env bash
# Installs every Debian package that building, testing, fuzzing and benchmarking need.
# Idempotent: when everything is present it only checks and returns.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build ccache pkg-config clang-14 libclang-rt-14-dev clang-format-14
  # test and benchmark frameworks
  libgtest-dev libgmock-dev libbenchmark-dev
  # Qt 6
  qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev libgl-dev
  # icons: the SVG icon engine and the freely licensed (LGPL-3+) theme our own icons inherit
  libqt6svg6 breeze-icon-theme
  # the help: qhelpgenerator builds the help file, Qt Help shows it (its index is an SQLite file)
  qt6-tools-dev qt6-tools-dev-tools qt6-documentation-tools libqt6help6 libqt6sql6-sqlite
  # format libraries
  zlib1g-dev libdeflate-dev libpng-dev libjpeg-dev libtiff-dev libgif-dev libopenjp2-7-dev libpoppler-qt6-dev
  libzip-dev unzip libpolyclipping-dev libfreetype-dev libfontconfig-dev libdxflib-dev
  libqpdf-dev qpdf libssl-dev libcurl4-openssl-dev libcups2-dev
  ghostscript
  # fonts and stroke data
  fonts-liberation2 fonts-dejavu-core hershey-fonts-data
  # locales (tests run under a decimal-comma locale too)
  locales-all
  # outside oracles used by tests
  poppler-utils libxml2-utils libtiff-tools imagemagick python3-ezdxf hp2xx libopenjp2-tools time
  pngcheck pstoedit plotutils gnuplot-nox librecad gerbv printemf emf2svg libwmf-bin librsvg2-bin python3-olefile libole-storage-lite-perl
  libjpeg-turbo-progs libimage-exiftool-perl sfftobmp
  # the desktop's mail command that sending by e-mail starts
  xdg-utils
  # desktop registration of file associations (-associate) and its checkers
  desktop-file-utils shared-mime-info
  # a private IPP printer for the raw print jobs, and the bus and DNS-SD daemon it needs
  cups-ipp-utils avahi-daemon dbus
  # the outside observer of folder changes (hot-folder tests and benchmark)
  inotify-tools
  # headless display for the few tests that need a real X server
  xvfb xauth
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "deps: installing ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" != 0 ]; then SUDO=sudo; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
