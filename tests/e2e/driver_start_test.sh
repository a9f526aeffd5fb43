#!/usr/bin/env bash
# The real program from its command line: the long options without a
# terminal, and an interactive start in tmux that reports a log without
# titles, asks for a log file, ends on ESC with the terminal sane again and
# writes the unread memory file to its default place; and a first run
# without ROVA.CFG, which points to rova --write-config.
set -euo pipefail
. "$(dirname "$0")/lib.sh"
e2e_init tmux-256color  # ROVA.CFG with 未=1: the unread memory file is kept
cd "$work"

# --- long options ----------------------------------------------------------
[ "$("$ROVA_BIN" --version)" = "ROVA 4.61H" ] || fail "--version"
"$ROVA_BIN" --help | grep -q -- '--dump-titles' || fail "--help"

printf 'a line of no title\r\n' > "$work/plain.log"
"$ROVA_BIN" --dump-titles "$work/plain.log" > out.txt 2> err.txt || fail "--dump-titles exit $?"
# Whatever the recognizers find: every line has the eleven fields.
awk -F'\t' 'NF != 11 { bad = 1 } END { exit bad }' out.txt || fail "dump format: $(cat out.txt)"
[ ! -s err.txt ] || fail "dump wrote to stderr: $(cat err.txt)"

set +e
"$ROVA_BIN" --dump-titles "$work/none.log" > out.txt 2> err.txt
rc=$?
set -e
[ "$rc" -eq 1 ] || fail "missing log: exit $rc"
[ ! -s out.txt ] || fail "missing log: stdout not empty"
grep -q 'ﾌｧｲﾙがｵｰﾌﾟﾝできません。' err.txt || fail "missing log: $(cat err.txt)"

mkdir -p "$work/dir.log"
set +e
"$ROVA_BIN" --dump-titles "$work/dir.log" > /dev/null 2>&1
rc=$?
"$ROVA_BIN" --no-such-option > /dev/null 2>&1
rc2=$?
set -e
[ "$rc" -eq 1 ] || fail "directory as log: exit $rc"
[ "$rc2" -eq 2 ] || fail "unknown option: exit $rc2"

# A ROVA.CFG saved in UTF-8 is read; a line valid in no encoding is named.
mkdir -p "$work/utf8"
printf 'V1.80 設定\n確認=0\nハンドル=\xff様\n' > "$work/utf8/ROVA.CFG"
(cd "$work/utf8" && "$ROVA_BIN" --dump-titles "$work/plain.log") > out.txt 2> err.txt || fail "UTF-8 config: exit $?"
grep -qF "$work/utf8/ROVA.CFG 3行目: UTF-8でもShift-JISでもないバイトを除いて読みました。" err.txt ||
    fail "UTF-8 config warning: $(cat err.txt)"

# --- first run: no ROVA.CFG, then rova --write-config -------------------------
first="$work/first"
mkdir -p "$first/home"
first_run() { env -u XDG_CONFIG_HOME HOME="$first/home" XDG_DATA_HOME="$first/data" "$ROVA_BIN" "$@"; }
cfg="$first/home/.config/rova/ROVA.CFG"
first_run --dump-titles "$work/plain.log" > out.txt 2> err.txt || fail "first run: exit $?"
grep -q 'ROVA.CFGﾌｧｲﾙが見つかりません。' err.txt || fail "first run: $(cat err.txt)"
grep -qF -- "rova --write-config" err.txt || fail "first run names no switch: $(cat err.txt)"
grep -qF -- "$cfg" err.txt || fail "first run names no path: $(cat err.txt)"
first_run --write-config > out.txt 2> err.txt || fail "--write-config: exit $?, $(cat err.txt)"
grep -qF -- "$cfg" out.txt || fail "--write-config output: $(cat out.txt)"
head -1 "$cfg" | grep -q '^V1\.80' || fail "--write-config wrote: $(head -1 "$cfg")"
sum=$(cksum < "$cfg")
set +e
first_run --write-config > /dev/null 2> err.txt
rc=$?
set -e
[ "$rc" -eq 1 ] || fail "--write-config over a file: exit $rc"
[ "$(cksum < "$cfg")" = "$sum" ] || fail "--write-config changed the existing file"
grep -q 'already exists' err.txt || fail "--write-config over a file: $(cat err.txt)"
first_run --dump-titles "$work/plain.log" > out.txt 2> err.txt || fail "with the written file: exit $?"
[ ! -s err.txt ] || fail "the written file gave: $(cat err.txt)"

# --- interactive start in a terminal ------------------------------------------
start_in "$work" rova "'$work/plain.log'"
wait_for 'ﾛｸﾞﾃﾞｰﾀがありません。'
key Enter 'ﾛｸﾞﾌｧｲﾙ名 ='
key Escape '^EXITED 0$'
check_sane_terminal "ESC at the file prompt"
[ -f "$XDG_DATA_HOME/rova/ROVA.DAT" ] || fail "ROVA.DAT not written to its default place"

echo "ok"
