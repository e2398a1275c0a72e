#!/usr/bin/env bash
# Installs what is missing, builds tessconv, and converts the bundled sample TIFFs in samples/:
# one PDF per TIFF into out/each/, and every page of every sample into out/all-samples.pdf.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSCONV_TESTS=OFF
cmake --build build -j "$(nproc)" --target tessconv

mkdir -p out/each
./build/tessconv -sd samples -dd out/each -mtif all -om 1
./build/tessconv -sd samples -dd out -bm 1 -df all-samples.pdf -mtif all -ps auto -om 1
echo
ls -l out/each out/all-samples.pdf
