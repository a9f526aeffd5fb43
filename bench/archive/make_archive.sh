#!/usr/bin/env bash
# Generates an archive of session logs with bench/genlog/genlog.py: COUNT
# logs of about BYTES bytes each, log NNN.LOG made with seed NNN, so the same
# arguments always give the same files. A stamp file records the arguments;
# an archive already complete for them is kept as it is. The archive lives
# in a temporary directory and is never committed; other benchmarks may use
# it too.
#
# Usage: bench/archive/make_archive.sh [DIR] [COUNT] [BYTES]
#   DIR    default: ${TMPDIR:-/tmp}/rova-archive
#   COUNT  default: 500
#   BYTES  default: 2097152 (500 logs: about 1 GB)
# Prints the directory.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
genlog=$here/../genlog/genlog.py
dir=${1:-${TMPDIR:-/tmp}/rova-archive}
count=${2:-500}
bytes=${3:-2097152}
stamp="genlog $(sha256sum "$genlog" | cut -c1-16) count=$count bytes=$bytes"

mkdir -p "$dir"
if [ -f "$dir/STAMP" ] && [ "$(cat "$dir/STAMP")" = "$stamp" ]; then
  echo "$dir"
  exit 0
fi
rm -f "$dir"/*.LOG "$dir/STAMP"
jobs=$(nproc)
seq 1 "$count" | xargs -P "$jobs" -I{} sh -c \
  'n=$(printf "%03d" {}); python3 "$1" -s {} -b "$2" -o "$3/$n.LOG" > /dev/null 2>&1' _ "$genlog" "$bytes" "$dir"
echo "$stamp" > "$dir/STAMP"
echo "$dir"
