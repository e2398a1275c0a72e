#!/usr/bin/env bash
# Installs what is missing, builds tessconv, and converts the bundled sample TIFFs in samples/:
# one PDF per TIFF into out/each/, and every page of every sample into out/all-samples.pdf.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh
cmake -S . -B build-demo -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSCONV_TESTS=OFF
cmake --build build-demo -j "$(nproc)" --target tessconv

mkdir -p out/each
./build-demo/tessconv -sd samples -dd out/each -mtif all -om 1
./build-demo/tessconv -sd samples -dd out -bm 1 -df all-samples.pdf -mtif all -ps auto -om 1
echo
ls -l out/each out/all-samples.pdf
