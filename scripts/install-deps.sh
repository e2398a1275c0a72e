#!/usr/bin/env bash
# Installs every Debian package that building, testing, fuzzing and benchmarking tessconv needs,
# and the browsers' PDF readers the tests draw pages with (pdf.js and PDFium, from npm, into
# tests/render/node_modules), only when something is missing. Run as root on Debian 12 (or
# later); non-interactive.
set -euo pipefail
cd "$(dirname "$0")/.."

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
# Node.js and npm run the browsers' readers; Debian's, unless the machine has its own.
if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
  packages+=(nodejs npm)
fi

source scripts/packages.sh
missing_packages "${packages[@]}"
install_missing install-deps

# The readers at the versions tests/render/package-lock.json pins, installed afresh when the
# pins are newer than what npm last installed.
render=tests/render
if [ ! -f "$render/node_modules/.package-lock.json" ] ||
   [ "$render/package-lock.json" -nt "$render/node_modules/.package-lock.json" ]; then
  node_major_minor=$(node -p 'process.versions.node.split(".").slice(0, 2).map(Number).join(" ")')
  read -r major minor <<<"$node_major_minor"
  if [ "$major" -lt 20 ] || { [ "$major" -eq 20 ] && [ "$minor" -lt 19 ]; }; then
    echo "install-deps: pdf.js needs Node.js 20.19 or later, this is $(node --version):" \
         "the tests draw no page in pdf.js or PDFium" >&2
  else
    echo "installing: the browsers' PDF readers into $render (npm ci)"
    (cd "$render" && npm ci --no-audit --no-fund --loglevel=error)
  fi
fi
