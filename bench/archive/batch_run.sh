#!/usr/bin/env bash
# rova --export and batch organization (-o) over the archive of generated
# logs (make_archive.sh, 500 logs, about 1 GB, in a temporary directory):
#   - --export jsonl with one worker (--jobs=1) and with all cores: wall time
#     and the speed-up; the two outputs must be the same, byte for byte;
#   - --export mbox with all cores, the same check against one worker on the
#     first fifth;
#   - -o (major classification into category files; the logs are kept) as
#     one process runs it;
#   - peak memory (/usr/bin/time %M: the largest process of the run, the
#     parent or one worker) of each, over the first fifth of the archive and
#     over all of it, to show that it does not grow with the archive.
# One run of the program takes at most 256 logs (the file list of the
# design), so each command goes through the archive 250 logs at a time, one
# run after another, as a user would.
# Every command runs in a HOME of its own with a ROVA.CFG made from
# samples/ROVA.CFG whose major classes name category files per forum room,
# mail, news, board and the rest; -o writes into a fresh directory each run.
#
# Usage: bench/archive/batch_run.sh [ROVA_BINARY] [RUNS]
#   ROVA_BINARY  default: build-bench/rova, built here in Release mode
#   RUNS         runs per command, alternating; medians count (default 3)
# Environment: ARCHIVE_DIR, ARCHIVE_LOGS, ARCHIVE_LOG_BYTES (make_archive.sh),
#   JOBS (default: nproc).
# Needs: python3, /usr/bin/time, sha256sum.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
rova=${1:-}
[ -n "$rova" ] && rova=$(cd "$(dirname "$rova")" && pwd)/$(basename "$rova")
runs=${2:-3}
jobs=${JOBS:-$(nproc)}

if [ -z "$rova" ]; then
  cmake -S "$root" -B "$root/build-bench" -G Ninja -DCMAKE_BUILD_TYPE=Release -DROVA_TESTS=OFF >/dev/null
  cmake --build "$root/build-bench" --target rova >/dev/null
  rova=$root/build-bench/rova
fi

dir=$("$here/make_archive.sh" "${ARCHIVE_DIR:-${TMPDIR:-/tmp}/rova-archive}" "${ARCHIVE_LOGS:-500}" \
  "${ARCHIVE_LOG_BYTES:-2097152}")
work=$(mktemp -d "${TMPDIR:-/tmp}/rova-bench-batch.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/config/rova" "$work/data" "$work/tmp"
python3 - "$root/samples/ROVA.CFG" "$work/config/rova/ROVA.CFG" <<'EOF'
import sys
text = open(sys.argv[1], encoding="utf-8").read()
old = "大分類\n001=雑談\n002=技術\n003=お知らせ\n"
assert old in text, "samples/ROVA.CFG: the major classes are not where they were"
new = ("大分類\n000=OTHER.TXT\n002=HP$h.TXT\n003=MAIL.TXT\n004=$F$M.MES\n005=NEWS.TXT\n"
       "006=BOARD.TXT\n")
open(sys.argv[2], "w", encoding="utf-8").write(text.replace(old, new))
EOF
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data TMP=$work/tmp LC_ALL=C.UTF-8
cd "$dir"
logs=(*.LOG)
fifth=("${logs[@]:0:$(( ${#logs[@]} / 5 ))}")
gbytes() { cat "$@" | wc -c | awk '{ printf "%.2f", $1 / 1e9 }'; }
# chunked.sh CMD... -- LOG...: CMD on 250 logs at a time, their output in turn.
cat > "$work/chunked.sh" <<'EOF'
cmd=()
while [ "$1" != -- ]; do cmd+=("$1"); shift; done
shift
rc=0
while [ $# -gt 0 ]; do
  n=$(( $# < 250 ? $# : 250 ))
  "${cmd[@]}" "${@:1:n}" || rc=$?
  shift "$n"
done
exit "$rc"
EOF

# One timed run: "seconds peak_kib".
timed() {
  /usr/bin/time -f '%e %M' -o "$work/time" "$@" > /dev/null || true
  cat "$work/time"
}

# The commands, by name: NAME_all over the whole archive, NAME_fifth over
# its first fifth.
names=(jsonl_1_all jsonl_n_all mbox_n_all organize_all jsonl_1_fifth jsonl_n_fifth organize_fifth)
set_of() { case $1 in *_fifth) echo fifth ;; *) echo all ;; esac; }
run() {
  local n=$1 set
  set=$(set_of "$n")
  local -a L
  if [ "$set" = fifth ]; then L=("${fifth[@]}"); else L=("${logs[@]}"); fi
  case $n in
    jsonl_1_*) timed bash "$work/chunked.sh" "$rova" --export jsonl --jobs=1 -- "${L[@]}" ;;
    jsonl_n_*) timed bash "$work/chunked.sh" "$rova" --export jsonl --jobs="$jobs" -- "${L[@]}" ;;
    mbox_n_*) timed bash "$work/chunked.sh" "$rova" --export mbox --jobs="$jobs" -- "${L[@]}" ;;
    organize_*)
      rm -rf "$work/categories"
      mkdir "$work/categories"
      timed bash "$work/chunked.sh" "$rova" -o -D "$work/categories" -- "${L[@]}" ;;
  esac
}

cat "${logs[@]}" > /dev/null  # into the page cache
declare -A wall rss load
for n in "${names[@]}"; do : > "$work/$n.times"; : > "$work/$n.load"; done
for ((r = 0; r < runs; r++)); do
  for n in "${names[@]}"; do
    cut -d' ' -f1 /proc/loadavg >> "$work/$n.load"
    run "$n" >> "$work/$n.times"
  done
done
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
for n in "${names[@]}"; do
  wall[$n]=$(cut -d' ' -f1 "$work/$n.times" | median)
  rss[$n]=$(cut -d' ' -f2 "$work/$n.times" | sort -n | tail -1)
  load[$n]=$(median < "$work/$n.load")
done

# The same output with one worker and with all of them.
sum() { bash "$work/chunked.sh" "$rova" --export "$1" --jobs="$2" -- "${@:3}" | sha256sum | cut -c1-16; }
j1=$(sum jsonl 1 "${logs[@]}")
jn=$(sum jsonl "$jobs" "${logs[@]}")
m1=$(sum mbox 1 "${fifth[@]}")
mn=$(sum mbox "$jobs" "${fifth[@]}")
same_jsonl=$([ "$j1" = "$jn" ] && echo yes || echo NO)
same_mbox=$([ "$m1" = "$mn" ] && echo yes || echo NO)
left=$(find "$work/tmp" -type f | wc -l)

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b < 0.001) b = 0.001; printf "%.2f", a / b }'; }
echo "archive: $dir (${#logs[@]} logs, $(gbytes "${logs[@]}") GB; first fifth ${#fifth[@]} logs," \
  "$(gbytes "${fifth[@]}") GB), $(nproc) cores, $jobs workers"
echo "median of $runs runs, alternating"
printf '%-44s %9s %12s %9s\n' command wall_s peak_KiB load1
row() { printf '%-44s %9s %12s %9s\n' "$1" "${wall[$2]}" "${rss[$2]}" "${load[$2]}"; }
row "--export jsonl --jobs=1 (all)" jsonl_1_all
row "--export jsonl --jobs=$jobs (all)" jsonl_n_all
row "--export mbox --jobs=$jobs (all)" mbox_n_all
row "-o, one process (all)" organize_all
row "--export jsonl --jobs=1 (first fifth)" jsonl_1_fifth
row "--export jsonl --jobs=$jobs (first fifth)" jsonl_n_fifth
row "-o, one process (first fifth)" organize_fifth
echo "jsonl speed-up over one worker: all $(ratio "${wall[jsonl_1_all]}" "${wall[jsonl_n_all]}")x," \
  "first fifth $(ratio "${wall[jsonl_1_fifth]}" "${wall[jsonl_n_fifth]}")x"
echo "peak memory, all / first fifth: jsonl one worker $(ratio "${rss[jsonl_1_all]}" "${rss[jsonl_1_fifth]}")," \
  "jsonl $jobs workers $(ratio "${rss[jsonl_n_all]}" "${rss[jsonl_n_fifth]}")," \
  "-o $(ratio "${rss[organize_all]}" "${rss[organize_fifth]}") (1.00: flat)"
echo "output of $jobs workers = output of one: jsonl (all) $same_jsonl [$j1], mbox (first fifth) $same_mbox [$m1]"
echo "files left in the temporary directory: $left"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
[ "$same_jsonl" = yes ] && [ "$same_mbox" = yes ] && [ "$left" = 0 ]
