#!/usr/bin/env bash
# Times `rova --grep` over a generated 20 MB Shift-JIS log, side by side with
# grep on the same file in the same run: an ASCII word against `grep -c` and
# `grep -ci`, a kana word against `grep -cF` with its Shift-JIS bytes.
#
# Then the table of costly patterns (patterns that make a backtracking
# matcher try very many ways) over the 20 MB log of bench/genlog: each with
# `rova --grep` against `grep -E` on the same bytes, and the worst of them
# in the in-program search (the 検索 filter of the title list, run on the
# headless console by search_driver): its time, the longest time between two
# looks at the keyboard during it (the most an ESC would wait), and how soon
# it stops when ESC is typed at once.
#
# Usage: bench/grep/run.sh [BUILD_DIR] [RUNS]
#   BUILD_DIR  default: build-bench-grep, configured and built here from
#              bench/grep/CMakeLists.txt in Release mode (rova and
#              search_driver)
#   RUNS       runs per command, the fastest counts (default 7)
# Needs: a C++ compiler, iconv (libc-bin), GNU grep, python3.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-}
runs=${2:-7}
work=${TMPDIR:-/tmp}/rova-bench-grep
mkdir -p "$work"

if [ -z "$build" ]; then
  build=$root/build-bench-grep
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" >/dev/null
fi
build=$(cd "$build" && pwd)
rova=$build/rova/rova
[ -x "$rova" ] || rova=$build/rova
driver=$build/search_driver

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

# ---------------------------------------------------------------- costly patterns
glog=$work/genlog20.log
if [ ! -f "$glog" ] || [ "$root/bench/genlog/genlog.py" -nt "$glog" ]; then
  python3 "$root/bench/genlog/genlog.py" -b 20000000 -o "$glog" 2>/dev/null
fi
gsize=$(stat -c %s "$glog")
patterns=(
  '(.*)*zq'
  '(a|a)*zq'
  '(.|..)*zq'
  '(.*.*.*)*=zq'
  '.*.*.*.*.*.*zq'
  '([^z]*=)*q'
  '(x+x+)+y'
  '(の|ノ)*ヴ'
)
echo
echo "costly patterns: $glog ($(awk -v s="$gsize" 'BEGIN { printf "%.1f", s / 1048576 }') MB), fastest of $runs runs"
printf '%-18s %12s %8s %12s %8s\n' pattern "rova ms" lines "grep -Ei ms" lines
worst= worst_ms=-1
for p in "${patterns[@]}"; do
  p_sjis=$(printf '%s' "$p" | iconv -f UTF-8 -t CP932)
  r=$(best_ms "$rova" --grep "$p" "$glog")
  g=$(best_ms grep -E -c -i "$p_sjis" "$glog")
  printf '%-18s %12s %8s %12s %8s\n' "$p" "$r" "$(count "$rova" --grep "$p" "$glog")" "$g" \
    "$(grep -E -c -i "$p_sjis" "$glog" || true)"
  if [ "$r" -gt "$worst_ms" ]; then worst=$p; worst_ms=$r; fi
done
echo "worst for rova --grep: $worst ($worst_ms ms)"
echo "in-program search (検索 AND filter over every title) with $worst:"
"$driver" "$glog" "$worst" | sed 's/^/  /'
