#!/usr/bin/env bash
# Times `rova --grep` over a generated 20 MB Shift-JIS log, side by side with
# grep on the same file in the same run: an ASCII word against `grep -c` and
# `grep -ci`, a kana word against `grep -cF` with its Shift-JIS bytes.
#
# Usage: bench/grep/run.sh [ROVA_BINARY] [RUNS]
#   ROVA_BINARY  default: build-bench/rova, built here in Release mode
#   RUNS         runs per command, the fastest counts (default 7)
# Needs: a C++ compiler, iconv (libc-bin), GNU grep.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
rova=${1:-}
runs=${2:-7}
work=${TMPDIR:-/tmp}/rova-bench-grep
mkdir -p "$work"

if [ -z "$rova" ]; then
  cmake -S "$root" -B "$root/build-bench" -G Ninja -DCMAKE_BUILD_TYPE=Release -DROVA_TESTS=OFF >/dev/null
  cmake --build "$root/build-bench" --target rova >/dev/null
  rova=$root/build-bench/rova
fi

log=$work/forum.log
if [ ! -f "$log" ] || [ "$here/make_log.cpp" -nt "$log" ]; then
  c++ -O2 -o "$work/make_log" "$here/make_log.cpp"
  "$work/make_log" 20 | iconv -f UTF-8 -t CP932 > "$log"
fi
size=$(stat -c %s "$log")

# Fastest of $runs runs, in milliseconds. Output goes through a pipe: grep
# stops at the first match when its output is /dev/null.
best_ms() {
  local best=
  for ((i = 0; i < runs; i++)); do
    local t0 t1
    t0=$(date +%s%N)
    "$@" | cat > /dev/null || true
    t1=$(date +%s%N)
    local ms=$(( (t1 - t0) / 1000000 ))
    if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
  done
  echo "$best"
}

count() { "$@" | wc -l; }

ascii=modem
kana=ソフト
kana_sjis=$(printf '%s' "$kana" | iconv -f UTF-8 -t CP932)

export LC_ALL=C
r_ascii=$(best_ms "$rova" --grep "$ascii" "$log")
g_c=$(best_ms grep -c "$ascii" "$log")
g_ci=$(best_ms grep -ci "$ascii" "$log")
r_kana=$(best_ms "$rova" --grep "$kana" "$log")
g_kana=$(best_ms grep -cF "$kana_sjis" "$log")

mb=$(awk -v s="$size" 'BEGIN { printf "%.1f", s / 1048576 }')
rate() { awk -v s="$size" -v ms="$1" 'BEGIN { if (ms < 1) ms = 1; printf "%.0f", s / 1048576 / (ms / 1000) }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b < 1) b = 1; printf "%.1f", a / b }'; }

echo "log: $log ($mb MB, $(wc -l < "$log") lines), fastest of $runs runs"
printf '%-34s %8s %10s %8s\n' command ms MB/s lines
printf '%-34s %8s %10s %8s\n' "rova --grep $ascii" "$r_ascii" "$(rate "$r_ascii")" "$(count "$rova" --grep "$ascii" "$log")"
printf '%-34s %8s %10s %8s\n' "grep -c $ascii" "$g_c" "$(rate "$g_c")" "$(grep -c "$ascii" "$log")"
printf '%-34s %8s %10s %8s\n' "grep -ci $ascii" "$g_ci" "$(rate "$g_ci")" "$(grep -ci "$ascii" "$log")"
printf '%-34s %8s %10s %8s\n' "rova --grep $kana" "$r_kana" "$(rate "$r_kana")" "$(count "$rova" --grep "$kana" "$log")"
printf '%-34s %8s %10s %8s\n' "grep -cF $kana (Shift-JIS bytes)" "$g_kana" "$(rate "$g_kana")" "$(grep -cF "$kana_sjis" "$log")"
echo "ascii word: rova / grep -ci = $(ratio "$r_ascii" "$g_ci")x (goal: 4x or less)"
echo "kana word: rova = $(rate "$r_kana") MB/s (goal: 100 MB/s or more)"
