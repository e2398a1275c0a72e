#!/usr/bin/env bash
# The README's recipes for an archive spread over several machines, run here on one: GNU parallel
# starts one tessconv per shard, each with a run log of its own, in skip mode; a shard is a
# subfolder of the archive (s1 and s3 here) or a list of names that split has cut from find's
# (the files of s2 and s4, in lists of 40 names). One list's run is stopped part-way (SIGTERM,
# as parallel and batch schedulers stop a job); the same commands are then run again. Every PDF
# must then be the one a single run over the whole archive writes (byte for byte once /ID and
# the dates are set aside), no hidden temporary file may be left, and every shard's log must end
# with a finished run.
# Exit status 77 (skipped) when there is no corpus.
#   parallel_shards_test.sh <tessconv> <corpus folder>
set -euo pipefail
trap 'echo "parallel_shards: failed with status $?: $BASH_COMMAND" >&2' ERR
tessconv=$1
corpus=$2

if [ ! -d "$corpus/real" ]; then
  echo "no corpus at $corpus: skipped"
  exit 77
fi
if ! command -v parallel >/dev/null; then
  echo "GNU parallel is not installed (scripts/install-deps.sh installs it)" >&2
  exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Old-style JPEG files are copied into the application-data folder on their way: it must be
# empty again at the end.
export XDG_DATA_HOME="$work/appdata"
shards=(s1 s2 s3 s4)

# The archive: the corpus's files dealt out over four subfolders, s2 given copies besides so
# that the run of its first list is still going when it is stopped. Names are unique over the
# archive, so a single run over all of them can write every PDF into one folder.
mkdir -p "$work/all" "$work/archive" "$work/pdf" "$work/logs" "$work/single" "$work/lists"
for s in "${shards[@]}"; do mkdir "$work/archive/$s"; done
i=0
for f in "$corpus"/real/*.tif "$corpus"/real/*.tiff "$corpus"/ojpeg/ojpeg-first-3p.tif; do
  [ -f "$f" ] || continue
  s=${shards[$((i % 4))]}
  cp "$f" "$work/archive/$s/"
  i=$((i + 1))
done
for k in $(seq -w 1 60); do
  cp "$corpus/real/tiff_adobe_deflate.tif" "$work/archive/s2/copy-$k.tif"
done
for s in "${shards[@]}"; do cp "$work/archive/$s"/* "$work/all/"; done

# The lists, as README makes them: find's names inside the archive, sorted, cut into lists.
(cd "$work/archive" && find s2 s4 -type f \( -iname '*.tif' -o -iname '*.tiff' \) | sort) |
  split -l 40 - "$work/lists/"
lists=$(ls "$work/lists")
[ "$(echo "$lists" | wc -l)" -ge 3 ] || { echo "too few lists: $lists" >&2; exit 1; }

# The two recipes, as README gives them, both at once: a shard per subfolder, its PDFs in a
# folder of its own; a shard per list, the PDFs of all lists in one folder; a run log per
# shard, skip mode (the default, written out) so a rerun finishes only what is missing.
run_shards() {
  printf '%s\n' s1 s3 |
    parallel --will-cite --workdir . --jobs 4 \
      "mkdir -p $work/pdf/{} && $tessconv -sd $work/archive/{} -dd $work/pdf/{} -om 0 -mtif all \
       -ps auto -bs 0 -logf $work/logs/{}.log 2>>$work/logs/{}.err" >/dev/null &
  local folders=$! status=0
  ls "$work/lists" |
    parallel --will-cite --workdir . --jobs 4 \
      "$tessconv -sd $work/archive -sfl $work/lists/{} -dd $work/pdf -om 0 -mtif all -ps auto \
       -bs 0 -logf $work/logs/{}.log 2>>$work/logs/{}.err" >/dev/null || status=$?
  # Both recipes end before the function does, the stopped run's included.
  wait "$folders" || status=$?
  return "$status"
}

# The list's tessconv, found by its command line (bash builtins only: a fork per process would
# let the run finish meanwhile).
list_pid() {
  local p comm args
  for p in /proc/[0-9]*; do
    read -r comm 2>/dev/null <"$p/comm" || continue
    [ "$comm" = tessconv ] || continue
    mapfile -d '' args 2>/dev/null <"$p/cmdline" || continue
    if [ "${args[4]:-}" = "$work/lists/$1" ]; then
      echo "${p#/proc/}"
      return 0
    fi
  done
  return 1
}

# The PDFs the names of a list have in the destination folder.
pdfs_of_list() {
  local name count=0
  while read -r name; do
    if [ -f "$work/pdf/${name##*/}.pdf" ]; then count=$((count + 1)); fi
  done <"$work/lists/$1"
  echo "$count"
}

first=$(echo "$lists" | head -n 1)
first_pdf="$work/pdf/$(head -n 1 "$work/lists/$first" | sed 's|.*/||').pdf"
run_shards &
runner=$!
# Stop the first list's run once its first PDF is there.
for _ in $(seq 1 3000); do
  [ -f "$first_pdf" ] && break
  sleep 0.01
done
pid=$(list_pid "$first") || { echo "list $first ended before it could be stopped" >&2; exit 1; }
kill -TERM "$pid"
wait "$runner" || true

expected=$(wc -l <"$work/lists/$first")
got=$(pdfs_of_list "$first")
if [ "$got" -ge "$expected" ]; then
  echo "list $first was not stopped part-way ($got PDF files of $expected sources)" >&2
  exit 1
fi
echo "first pass: list $first stopped after $got of $expected files"
leftover=$(find "$work/pdf" -name '.tessconv-*' | wc -l)
[ "$leftover" -eq 0 ] || { echo "the stopped run left $leftover temporary files" >&2; exit 1; }

run_shards

# The reference: one run over the whole archive.
"$tessconv" -sd "$work/all" -dd "$work/single" -om 0 -mtif all -ps auto -bs 0 >/dev/null 2>&1

normalise() {
  perl -0777 -pe 's{/ID \[<[0-9A-Fa-f]*><[0-9A-Fa-f]*>\]}{/ID [<><>]}g;
                  s{/(CreationDate|ModDate) \(D:[^)]*\)}{/$1 (D:)}g' "$1"
}

(cd "$work/single" && ls -A) >"$work/single.list"
find "$work/pdf" -type f -printf '%f\n' | sort >"$work/shards.list"
if ! diff -u "$work/single.list" "$work/shards.list"; then
  echo "the shards wrote other files than the single run" >&2
  exit 1
fi
count=$(wc -l <"$work/single.list")
[ "$count" -gt 40 ] || { echo "only $count PDF files written" >&2; exit 1; }
different=0
while read -r f; do
  name=$(basename "$f")
  if ! cmp -s <(normalise "$f") <(normalise "$work/single/$name"); then
    echo "differs: ${f#"$work/pdf/"}" >&2
    different=$((different + 1))
  fi
done < <(find "$work/pdf" -type f)
[ "$different" -eq 0 ] || { echo "$different of $count PDF files differ" >&2; exit 1; }

leftover=$(find "$work/pdf" "$work/appdata" -type f -name '.tessconv-*' -o -type f -path "$work/appdata/*" | wc -l)
[ "$leftover" -eq 0 ] || { echo "$leftover temporary files left" >&2; exit 1; }

# Each shard's log: its last run finished (the stop stamp), the stopped shard's log shows both.
for s in s1 s3 $lists; do
  grep -v '^$' "$work/logs/$s.log" | tail -n 1 | grep -q '^Building Finished: ' ||
    { echo "$s's log does not end with a finished run" >&2; tail -n 5 "$work/logs/$s.log" >&2; exit 1; }
done
echo "$count PDF files from two folders and $(echo "$lists" | wc -l) lists, one stopped and" \
  "rerun: identical to a single run's"
