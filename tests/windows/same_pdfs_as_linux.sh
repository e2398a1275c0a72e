#!/usr/bin/env bash
# Converts every file of the corpus with tessconv.exe under wine and with the Linux build, one PDF
# per TIFF, every page at its image's size, and fails unless both give the same PDF files, byte
# for byte once the file identifier (/ID) and the dates, which differ from run to run, are set
# aside. Exit status 77 (skipped) when there is no corpus.
#   same_pdfs_as_linux.sh <tessconv.exe> <Linux tessconv> <corpus folder>
set -euo pipefail
trap 'echo "same_pdfs_as_linux: failed with status $?: $BASH_COMMAND" >&2' ERR
exe=$1
linux=$2
corpus=$3

if [ ! -d "$corpus" ]; then
  echo "no corpus at $corpus: skipped"
  exit 77
fi
if [ ! -x "$linux" ]; then
  echo "no Linux build of tessconv at $linux" >&2
  exit 1
fi

work=$(mktemp -d)
trap 'tail -n 3 "$work/windows.err" "$work/windows.out" >&2 2>/dev/null; rm -rf "$work"' EXIT
mkdir "$work/linux" "$work/windows"

# The corpus is read in place: it may be read-only, and so would be copies of it under wine.
"$linux" -sd "$corpus" -dd "$work/linux" -mtif all -ps auto >"$work/linux.out" 2>"$work/linux.err"
# Windows paths with a drive letter, as a Windows user gives them.
wine "$exe" -sd "$(winepath -w "$corpus")" -dd "$(winepath -w "$work/windows")" -mtif all -ps auto \
  </dev/null >"$work/windows.out" 2>"$work/windows.err"

# The identifiers and dates take the same number of bytes in both files (the same time zone),
# so nothing else moves.
normalise() {
  perl -0777 -pe 's{/ID \[<[0-9A-Fa-f]*><[0-9A-Fa-f]*>\]}{/ID [<><>]}g;
                  s{/(CreationDate|ModDate) \(D:[^)]*\)}{/$1 (D:)}g' "$1"
}

(cd "$work/linux" && ls) >"$work/linux.list"
(cd "$work/windows" && ls) >"$work/windows.list"
if ! diff -u "$work/linux.list" "$work/windows.list"; then
  echo "the two builds wrote different files" >&2
  exit 1
fi
count=$(wc -l <"$work/linux.list")
if [ "$count" -eq 0 ]; then
  echo "no PDF written from $corpus" >&2
  exit 1
fi
different=0
while IFS= read -r name; do
  if ! cmp -s <(normalise "$work/linux/$name") <(normalise "$work/windows/$name"); then
    echo "differs: $name" >&2
    different=$((different + 1))
  fi
done <"$work/linux.list"
if [ "$different" -ne 0 ]; then
  echo "$different of $count PDF files differ" >&2
  exit 1
fi
echo "$count PDF files the same"
