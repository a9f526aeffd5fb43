#!/usr/bin/env bash
# rova --grep over an archive of 500 generated logs (about 1 GB, made by
# make_archive.sh in a temporary directory), side by side with grep in the
# same run:
#   - an ASCII word: rova --grep with all cores against grep -ci;
#   - a kana word: rova's throughput with all cores;
#   - both again with one worker (--jobs=1): the output must be the same,
#     byte for byte, and the speed-up is shown;
#   - peak memory (/usr/bin/time) of each, and of the kana search over the
#     first fifth of the archive, to show that it does not grow with it.
#
# Usage: bench/archive/run.sh [ROVA_BINARY] [RUNS]
#   ROVA_BINARY  default: build-bench/rova, built here in Release mode
#   RUNS         runs per command, alternating; medians count (default 5)
# Environment: ARCHIVE_DIR, ARCHIVE_LOGS, ARCHIVE_LOG_BYTES (make_archive.sh),
#   ASCII_WORD (default bps), KANA_WORD (default モデム).
# Needs: python3, GNU grep, /usr/bin/time, sha256sum.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
rova=${1:-}
[ -n "$rova" ] && rova=$(cd "$(dirname "$rova")" && pwd)/$(basename "$rova")
runs=${2:-5}
ascii=${ASCII_WORD:-bps}
kana=${KANA_WORD:-モデム}

if [ -z "$rova" ]; then
  cmake -S "$root" -B "$root/build-bench" -G Ninja -DCMAKE_BUILD_TYPE=Release -DROVA_TESTS=OFF >/dev/null
  cmake --build "$root/build-bench" --target rova >/dev/null
  rova=$root/build-bench/rova
fi

dir=$("$here/make_archive.sh" "${ARCHIVE_DIR:-${TMPDIR:-/tmp}/rova-archive}" "${ARCHIVE_LOGS:-500}" \
  "${ARCHIVE_LOG_BYTES:-2097152}")
work=$(mktemp -d "${TMPDIR:-/tmp}/rova-bench-archive.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$dir"
logs=(*.LOG)
fifth=("${logs[@]:0:$(( ${#logs[@]} / 5 ))}")
bytes=$(cat "${logs[@]}" | wc -c)
export LC_ALL=C

# One timed run: "seconds peak_kib" of the command; its output goes
# through a pipe (grep stops at the first match when its output is
# /dev/null) and is dropped.
timed() {
  /usr/bin/time -f '%e %M' -o "$work/time" "$@" | cat > /dev/null || true
  cat "$work/time"
}

declare -A wall rss
# The commands, by name; each is run $runs times, in turn with the others.
names=(rova_ascii grep_ci rova_kana rova_ascii_1 rova_kana_1 rova_kana_fifth)
cmd() {
  case $1 in
    rova_ascii) echo "$rova --grep $ascii ${logs[*]}" ;;
    grep_ci) echo "grep -ci $ascii ${logs[*]}" ;;
    rova_kana) echo "$rova --grep $kana ${logs[*]}" ;;
    rova_ascii_1) echo "$rova --grep --jobs=1 $ascii ${logs[*]}" ;;
    rova_kana_1) echo "$rova --grep --jobs=1 $kana ${logs[*]}" ;;
    rova_kana_fifth) echo "$rova --grep $kana ${fifth[*]}" ;;
  esac
}
for n in "${names[@]}"; do : > "$work/$n.times"; done
cat "${logs[@]}" > /dev/null  # into the page cache
for ((r = 0; r < runs; r++)); do
  for n in "${names[@]}"; do
    # shellcheck disable=SC2046
    timed $(cmd "$n") >> "$work/$n.times"
  done
done
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
for n in "${names[@]}"; do
  wall[$n]=$(cut -d' ' -f1 "$work/$n.times" | median)
  rss[$n]=$(cut -d' ' -f2 "$work/$n.times" | sort -n | tail -1)
done

# The same output with one worker and with all of them.
same() {
  local a b
  # shellcheck disable=SC2046
  a=$($(cmd "$1") | sha256sum)
  # shellcheck disable=SC2046
  b=$($(cmd "$2") | sha256sum)
  [ "$a" = "$b" ] && echo yes || echo "NO"
}
same_ascii=$(same rova_ascii rova_ascii_1)
same_kana=$(same rova_kana rova_kana_1)
lines_rova=$($(cmd rova_ascii) | wc -l)
lines_grep=$(grep -ci "$ascii" "${logs[@]}" | awk -F: '{ s += $NF } END { print s }')

gb() { awk -v b="$bytes" -v s="$1" 'BEGIN { if (s < 0.001) s = 0.001; printf "%.2f", b / 1e9 / s }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b < 0.001) b = 0.001; printf "%.2f", a / b }'; }

echo "archive: $dir (${#logs[@]} logs, $(awk -v b="$bytes" 'BEGIN { printf "%.2f", b / 1e9 }') GB), $(nproc) cores"
echo "median of $runs runs, alternating; load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-40s %9s %9s %12s\n' command wall_s GB/s peak_KiB
row() { printf '%-40s %9s %9s %12s\n' "$1" "${wall[$2]}" "$(gb "${wall[$2]}")" "${rss[$2]}"; }
row "rova --grep $ascii (all cores)" rova_ascii
row "grep -ci $ascii" grep_ci
row "rova --grep --jobs=1 $ascii" rova_ascii_1
row "rova --grep $kana (all cores)" rova_kana
row "rova --grep --jobs=1 $kana" rova_kana_1
printf '%-40s %9s %9s %12s\n' "rova --grep $kana (first ${#fifth[@]} logs)" "${wall[rova_kana_fifth]}" "-" \
  "${rss[rova_kana_fifth]}"
echo "ascii word: rova / grep -ci = $(ratio "${wall[rova_ascii]}" "${wall[grep_ci]}")x (goal: 1.0x or less);" \
  "lines: rova $lines_rova, grep -ci $lines_grep"
echo "kana word: $(gb "${wall[rova_kana]}") GB/s (goal: 1 GB/s or more)"
echo "speed-up over one worker: ascii $(ratio "${wall[rova_ascii_1]}" "${wall[rova_ascii]}")x," \
  "kana $(ratio "${wall[rova_kana_1]}" "${wall[rova_kana]}")x"
echo "output of all cores = output of one worker: ascii $same_ascii, kana $same_kana"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
[ "$same_ascii" = yes ] && [ "$same_kana" = yes ]
