#!/usr/bin/env bash
# The viewer as a user meets it, in tmux at 80x26: the demo log's title list
# with the banner, a title's content and back, a search, paging a long
# title, quitting with the terminal sane, the read state kept from one run to the next with
# 未=1, a resize of the window, and the demo configuration's per-title read state (未=3).
set -euo pipefail
. "$(dirname "$0")/lib.sh"
e2e_init tmux-256color

# --- the README's command: the demo log -----------------------------------
start demo samples/DEMO.LOG
wait_for 'ＲＯＶＡ\(V4\.61H\) +ﾛｸﾞﾍﾟｰｼﾞｬ'
wait_for '^ <<　オープニング　メッセージ　>>'
row 1 | grep -q '^DEMO\.LOG' || fail "file name in the header: $(row 1)"
row 26 | grep -q '1 終了' || fail "label line: $(row 26)"
at_title 1
key Down "$(printf '[ ]+2/ *[0-9]+ﾀｲﾄﾙ')"
key Down "$(printf '[ ]+3/ *[0-9]+ﾀｲﾄﾙ')"
key Enter '[0-9]+/ *[0-9]+ﾗｲﾝ'
wait_for '^＞MAIL'
before=$(screen)
t send-keys -t demo Right  # a one-page title: → goes on to the next
for ((i = 0; i < 200; i++)); do [ "$(screen)" != "$before" ] && break; sleep 0.1; done
[ "$(screen)" != "$before" ] || fail "→ did not move on"
wait_for '[0-9]+/ *[0-9]+ﾗｲﾝ'
key Escape '----- ﾗｲﾝ'
# A search narrows the list to the titles that hold the word (typed in
# UTF-8, matched in Shift-JIS); ESC goes back to the whole list.
key F8 '検索文字列を入力 ='
t send-keys -t demo -l '車両'
key Enter '[0-9]+ﾀｲﾄﾙで発見'
row 1 | grep -q '検索' || fail "search mode in the header: $(row 1)"
wait_for '新型車両の試運転'
key Escape '^DEMO\.LOG +ﾉｰﾏﾙ'
quit
check_sane_terminal "the end"

# --- paging a long title ----------------------------------------------------
{
    sed -n 1,11p "$ROVA_SRC/tests/fixtures/sessions/forum_visit.txt"
    for i in $(seq 1 40); do echo "本文の行 $i"; done
    echo
    sed -n 13,15p "$ROVA_SRC/tests/fixtures/sessions/forum_visit.txt"
    echo "FORUM>OFF"
} | sed 's/$/\r/' | iconv -f UTF-8 -t CP932 >"$work/LONG.LOG"
start long "'$work/LONG.LOG'"
wait_for '001/003   PXA01234'
for n in 2 3 4 5; do key Down "[ ]+$n/ *[0-9]+ﾀｲﾄﾙ"; done
key Enter '^本文の行 1([^0-9]|$)'
wait_for ' 21/ *4[0-9]ﾗｲﾝ'
key Right '^本文の行 39([^0-9]|$)'
screen | grep -qE '^本文の行 1([^0-9]|$)' && fail "→ left the first page on the screen"
key Left '^本文の行 1([^0-9]|$)'
key Escape '----- ﾗｲﾝ'
# A resize redraws the list at the new size, labels on the last row.
t resize-window -t long -x 80 -y 30
for ((i = 0; i < 200; i++)); do row 30 | grep -q '1 終了' && break; sleep 0.1; done
row 30 | grep -q '1 終了' || fail "labels not on the last row after the resize: $(row 30)"
row 1 | grep -q 'ＲＯＶＡ' || fail "header after the resize: $(row 1)"
t resize-window -t long -x 80 -y 26
for ((i = 0; i < 200; i++)); do row 26 | grep -q '1 終了' && break; sleep 0.1; done
row 26 | grep -q '1 終了' || fail "labels after the resize back: $(row 26)"
quit
check_sane_terminal "the end"

# --- 未=1: a second run starts after the items read in the first -------------
# The demo log starts with area headers; its first two items are titles 4
# and 5, read here in the content view.
rm -f "$dat"  # the runs above kept their own lines
start read1 samples/DEMO.LOG
read_demo_items
quit
[ -s "$dat" ] || fail "no ROVA.DAT after the first run"
grep -qE '^C:.*\\DEMO\.LOG 2'$'\r''?$' "$dat" || fail "ROVA.DAT: $(cat "$dat")"

start read2 samples/DEMO.LOG
at_title 6
row 3 | grep -q 'INET GATE' || fail "the list does not start after the items read: $(row 3)"
key Up "[ ]+5/ *[0-9]+ﾀｲﾄﾙ"
key Up "[ ]+4/ *[0-9]+ﾀｲﾄﾙ"
row 3 | grep -q '^-## 受信一覧' || fail "item 1 not shown as read: $(row 3)"
row 4 | grep -q '^-' || fail "item 2 not shown as read: $(row 4)"
quit
grep -qE '^C:.*\\DEMO\.LOG 2'$'\r''?$' "$dat" || fail "ROVA.DAT after the second run: $(cat "$dat")"

# --- the demo as the README runs it: samples/ROVA.CFG with 未=3 ----------------
# Run from samples/, the demo configuration is found in the current directory.
# It keeps each title's read state in a title cache under
# $HOME/.local/share/rova/, so a title read out of order is still read in the
# next run, which starts at the first unread title.
cache="$HOME/.local/share/rova/DEMO.NIF"
start_in "$ROVA_SRC/samples" demo3a DEMO.LOG
at_title 4
key Down "[ ]+5/ *[0-9]+ﾀｲﾄﾙ"
key Enter '[0-9]+/ *[0-9]+ﾗｲﾝ'
key Escape '----- ﾗｲﾝ'
quit
[ -s "$cache" ] || fail "no title cache at $cache"
start_in "$ROVA_SRC/samples" demo3b DEMO.LOG
at_title 4
row 3 | grep -q '^ ## 受信一覧' || fail "title 4 not unread at the top: $(row 3)"
row 4 | grep -q '^- 1  山田' || fail "title 5 not shown as read: $(row 4)"
quit
[ ! -e "$ROVA_SRC/samples/DEMO.NIF" ] || fail "the demo wrote its cache into samples/"

echo "viewer: all checks passed"
