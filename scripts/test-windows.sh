#!/usr/bin/env bash
# Builds tessconv.exe, the native 64-bit Windows program, from this tree with mingw-w64, and runs
# its tests under wine:
#   1. installs the cross toolchain and wine (Debian 12, as root; only what is missing);
#   2. fetches the Debian sources of libtiff, libjpeg-turbo, libdeflate, xz-utils (liblzma, for
#      libtiff's LZMA codec, as on Debian) and nettle (the versions
#      of the installed Linux libraries when there are any) and cross-builds them as static
#      libraries into build-windows-deps/prefix; zlib is Debian's libz-mingw-w64-dev, googletest
#      is /usr/src/googletest;
#   3. builds build-windows/tessconv.exe and its tests, and runs them under wine through CTest:
#      the Win32 platform's own tests, the import table of the exe (system DLLs only), and the
#      PDFs of the corpus, which must be those of the Linux build but for /ID and the dates.
# Everything it builds stays in build-windows-deps/ and build-windows/; a second run reuses the
# libraries.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

deps="$root/build-windows-deps"
prefix="$deps/prefix"
host=x86_64-w64-mingw32
jobs=$(nproc)
export DEBIAN_FRONTEND=noninteractive

packages=(g++-mingw-w64-x86-64-posix wine wine64 libz-mingw-w64-dev m4 nasm dpkg-dev
          cmake ninja-build make googletest)
source_packages=(tiff libjpeg-turbo libdeflate xz-utils nettle)

source scripts/packages.sh
missing_packages "${packages[@]}"

# deb-src entries for the suites whose binary packages apt uses: Debian's own archives (the
# release, its updates and its security suite), so that `apt-get source` finds the source of the
# installed libtiff, which usually comes from the security suite.
add_deb_src() {
  local out=/etc/apt/sources.list.d/tessconv-deb-src
  rm -f "$out.sources" "$out.list"
  local f
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -e "$f" ] || continue
    awk 'BEGIN { RS = ""; ORS = "\n\n" }
         /(^|\n)Types:[^\n]*deb/ && /(^|\n)URIs:[^\n]*debian/ && !/(^|\n)Enabled: *no/ {
           sub(/Types:[^\n]*/, "Types: deb-src"); print }' "$f" >> "$out.sources"
  done
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -e "$f" ] || continue
    sed -n 's/^[[:space:]]*deb[[:space:]]\+\(.*debian.*\)$/deb-src \1/p' "$f" >> "$out.list"
  done
  [ -s "$out.sources" ] || rm -f "$out.sources"
  [ -s "$out.list" ] || rm -f "$out.list"
}

echo "== packages and sources (${SECONDS}s)"
have_sources=1
apt-cache showsrc tiff 2>/dev/null | grep -q '^Package: tiff' || have_sources=0
if [ "${#missing[@]}" -gt 0 ] || [ "$have_sources" -eq 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "test-windows: installing ${missing[*]:-} and adding deb-src entries needs root" >&2
    exit 1
  fi
  [ "$have_sources" -eq 1 ] || add_deb_src
  apt-get update -q
  if [ "${#missing[@]}" -gt 0 ]; then
    echo "installing: ${missing[*]}"
    apt-get install -o DPkg::Lock::Timeout=900 -y -q --no-install-recommends "${missing[@]}"
  fi
fi

# Wine keeps its own Windows in a prefix of ours; its server stays up for the whole run (a cold
# start per test program costs seconds, and its helper processes would hold CTest's pipes).
export WINEPREFIX="$deps/wine"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="  # no Mono or Gecko installer prompts
# A prefix whose set-up was cut short (wine.ready missing) is made afresh: wine would take it as
# up to date.
[ -f "$deps/wine.ready" ] || rm -rf "$WINEPREFIX"
rm -f "$deps/wine.ready" "$deps/wineboot.status"
mkdir -p "$deps/src" "$prefix/lib" "$prefix/include" "$WINEPREFIX"
stop_wine() { wineserver -k 2>/dev/null || true; }
trap stop_wine EXIT
wineserver -p
(wine wineboot </dev/null >"$deps/wineboot.log" 2>&1; echo $? >"$deps/wineboot.status") &
wineboot_pid=$!

# The source of each library, in the version of the installed Linux package when there is one
# (Debian's patches included), unpacked once.
source_version() {
  local binary
  case "$1" in
    tiff) binary=libtiff6 ;;
    libjpeg-turbo) binary=libjpeg62-turbo ;;
    libdeflate) binary=libdeflate0 ;;
    xz-utils) binary=liblzma5 ;;
    nettle) binary=libnettle8 ;;
  esac
  dpkg-query -W -f='${source:Version}' "$binary" 2>/dev/null || true
}
# When a mirror lacks that version's files, the newest other one it has.
fetch_source() {
  local pkg=$1 version tried=" "
  for version in $(source_version "$pkg") \
                 $(apt-cache showsrc "$pkg" | awk '/^Version:/ { print $2 }' | sort -r -V); do
    case "$tried" in *" $version "*) continue ;; esac
    tried="$tried$version "
    if apt-get source -q --download-only "$pkg=$version"; then
      dpkg-source -x --no-check "$pkg"_"${version#*:}".dsc >/dev/null
      return 0
    fi
    echo "test-windows: $pkg $version could not be fetched; trying another version" >&2
  done
  return 1
}
cd "$deps/src"
for pkg in "${source_packages[@]}"; do
  ls -d "$pkg"-*/ >/dev/null 2>&1 || fetch_source "$pkg"
done
cd "$root"
srcdir() { ls -d "$deps/src/$1"-*/ | head -n 1; }

cross_cmake=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix"
             -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake"
             -DTESSCONV_WINDOWS_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF)

echo "== static libraries for $host (${SECONDS}s)"
if [ ! -f "$prefix/lib/libz.a" ]; then
  mkdir -p "$prefix/include" "$prefix/lib"
  cp /usr/$host/include/zlib.h /usr/$host/include/zconf.h "$prefix/include/"
  cp /usr/$host/lib/libz.a "$prefix/lib/"
fi
if [ ! -f "$prefix/lib/libdeflate.a" ]; then
  (cd "$(srcdir libdeflate)" &&
   make -s -j "$jobs" CC=$host-gcc-posix AR=$host-ar CFLAGS="-O2" libdeflatestatic.lib &&
   cp libdeflatestatic.lib "$prefix/lib/libdeflate.a" && cp libdeflate.h "$prefix/include/")
fi
if [ ! -f "$prefix/lib/libjpeg.a" ]; then
  cmake -S "$(srcdir libjpeg-turbo)" -B "$deps/build/jpeg" "${cross_cmake[@]}" \
    -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DCMAKE_INSTALL_LIBDIR=lib \
    -DCMAKE_INSTALL_INCLUDEDIR=include >/dev/null
  cmake --build "$deps/build/jpeg" -j "$jobs" --target jpeg-static
  # Only the static library was built, so its install step would fail: its files by hand.
  cp "$deps/build/jpeg/libjpeg.a" "$prefix/lib/"
  cp "$deps/build/jpeg/jconfig.h" "$(srcdir libjpeg-turbo)"/{jpeglib.h,jmorecfg.h,jerror.h} \
     "$prefix/include/"
fi
if [ ! -f "$prefix/lib/liblzma.a" ]; then
  (cd "$(srcdir xz-utils)" &&
   ./configure -q --host=$host CC=$host-gcc-posix --prefix="$prefix" --disable-shared \
     --disable-xz --disable-xzdec --disable-lzmadec --disable-lzmainfo --disable-lzma-links \
     --disable-scripts --disable-doc --disable-nls >/dev/null &&
   make -s -j "$jobs" -C src/liblzma >/dev/null &&
   make -s -C src/liblzma install >/dev/null)
fi
if [ ! -f "$prefix/lib/libnettle.a" ]; then
  (cd "$(srcdir nettle)" &&
   ./configure -q --host=$host CC=$host-gcc-posix --prefix="$prefix" --disable-shared \
     --disable-public-key --disable-documentation --disable-openssl >/dev/null &&
   make -s -j "$jobs" libnettle.a AUTOHEADER=: &&
   make -s install-headers install-static AUTOHEADER=: >/dev/null)
fi
if [ ! -f "$prefix/lib/libtiff.a" ]; then
  cmake -S "$(srcdir tiff)" -B "$deps/build/tiff" "${cross_cmake[@]}" \
    -Dtiff-tools=OFF -Dtiff-tests=OFF -Dtiff-contrib=OFF -Dtiff-docs=OFF -Dtiff-deprecated=OFF \
    -Dcxx=OFF -Dwebp=OFF -Dzstd=OFF -Dlzma=ON -Djbig=OFF -Dlerc=OFF -Dlibdeflate=ON \
    -Djpeg=ON -Dold-jpeg=ON -Dzlib=ON -Dpixarlog=ON -DCMAKE_INSTALL_LIBDIR=lib \
    -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include" \
    -DJPEG_LIBRARY="$prefix/lib/libjpeg.a" -DJPEG_INCLUDE_DIR="$prefix/include" \
    -DDeflate_LIBRARY="$prefix/lib/libdeflate.a" -DDeflate_INCLUDE_DIR="$prefix/include" \
    -DLIBLZMA_LIBRARY="$prefix/lib/liblzma.a" -DLIBLZMA_INCLUDE_DIR="$prefix/include" >/dev/null
  cmake --build "$deps/build/tiff" -j "$jobs" --target tiff
  cmake --install "$deps/build/tiff/libtiff" >/dev/null
fi

echo "== Linux build to compare with (${SECONDS}s)"
linux_bin="${TESSCONV_LINUX_BIN:-$root/build/tessconv}"
if [ ! -x "$linux_bin" ]; then
  ./scripts/install-deps.sh
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSCONV_TESTS=ON >/dev/null
  cmake --build build -j "$jobs" --target tessconv
  linux_bin="$root/build/tessconv"
fi

echo "== tessconv.exe and its tests (${SECONDS}s)"
wait "$wineboot_pid" || true
if [ "$(cat "$deps/wineboot.status" 2>/dev/null)" != "0" ]; then
  echo "test-windows: wineboot failed:" >&2
  cat "$deps/wineboot.log" >&2
  exit 1
fi
touch "$deps/wine.ready"
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B build-windows -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSCONV_TESTS=ON \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DTESSCONV_WINDOWS_PREFIX="$prefix" \
  -DTESSCONV_LINUX_BIN="$linux_bin" "${launcher[@]}"
cmake --build build-windows -j "$jobs"
ctest --test-dir build-windows --output-on-failure -j "$jobs"
echo "tessconv.exe: $root/build-windows/tessconv.exe (${SECONDS}s)"
