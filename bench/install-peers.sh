#!/usr/bin/env bash
# Installs what bench/run.py needs besides the build dependencies of scripts/install-deps.sh: the
# two converters it measures tessconv against (run as black boxes, by the benchmark only), poppler
# to check that their pages render, and matplotlib for the chart. Only when something is missing;
# run as root on Debian 12 (or later), non-interactive.
set -euo pipefail

packages=(libtiff-tools img2pdf poppler-utils python3-matplotlib)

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
  echo "install-peers: these packages are missing and installing them needs root: ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q --no-install-recommends "${missing[@]}"
