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
  python3 python3-numpy python3-pil python3-tifffile python3-pikepdf
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -eq 0 ]; then
  exit 0
fi

echo "installing: ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
  echo "install-deps: these packages are missing and installing them needs root: ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q --no-install-recommends "${missing[@]}"
