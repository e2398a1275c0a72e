#!/usr/bin/env bash
# Installs every Debian package that building, testing, fuzzing and benchmarking tessconv needs,
# and only when something is missing. Run as root on Debian 12 (or later); non-interactive.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libtiff-dev libjpeg-dev zlib1g-dev libdeflate-dev nettle-dev
  libqpdf-dev qpdf
  libgtest-dev libgmock-dev
  clang libclang-rt-14-dev
  poppler-utils mupdf-tools ghostscript
  groff-base
  parallel
  python3 python3-numpy python3-pil python3-tifffile python3-pikepdf
)

source "$(dirname "$0")/packages.sh"
missing_packages "${packages[@]}"
install_missing install-deps
