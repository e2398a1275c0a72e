#!/usr/bin/env bash
# Installs what bench/run.py needs besides the build dependencies of scripts/install-deps.sh: the
# two converters it measures tessconv against (run as black boxes, by the benchmark only), poppler
# to check that their pages render, and matplotlib for the chart. Only when something is missing;
# run as root on Debian 12 (or later), non-interactive.
set -euo pipefail

packages=(libtiff-tools img2pdf poppler-utils python3-matplotlib)

source "$(dirname "$0")/../scripts/packages.sh"
missing_packages "${packages[@]}"
install_missing install-peers
