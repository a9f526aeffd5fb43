#!/usr/bin/env bash
# Quitting with a title designated for deletion, in tmux at 80x26: 削除 on
# a mail of the demo log (a gateway mail), 書終, the question to rewrite the log answered y;
# the log no longer holds the mail, the backup holds the old log whole, and
# the program ends with the terminal sane.
set -euo pipefail
. "$(dirname "$0")/lib.sh"
e2e_init tmux-256color

mkdir -p "$work/logs"
rova_cfg ';1.80\r\n'  # defaults only
cp "$ROVA_SRC/samples/DEMO.LOG" "$work/logs/DEMO.LOG"
utf8() { iconv -f CP932 -t UTF-8 "$1"; }
subject='題名：Photo exhibition'
[ "$(utf8 "$work/logs/DEMO.LOG" | grep -c "$subject")" = 2 ] || fail "the fixture changed: the mail is not in the demo log"

start_in "$work/logs" rw DEMO.LOG
wait_for 'ＲＯＶＡ\(V4\.61H\)'
# Title 8: the second mail itself (title 6 is its line in the mail list).
# Keys go one at a time, each after the screen it answers: this follows the
# cursor row by row (keys typed ahead would count all the same).
for n in 2 3 4 5 6 7 8; do key Down "^.{40,}[ ]+$n/ *[0-9]+ﾀｲﾄﾙ"; done
key F6 '^d 2  Mari Ito'
key E '元のﾛｸﾞﾌｧｲﾙを修正してもいいですか\(Y/N\)'
t send-keys -t rw y
wait_for '^EXITED 0$'
check_sane_terminal "the rewrite"
[ -f "$work/logs/DEMO.SAV" ] || fail "no backup DEMO.SAV"
cmp -s "$work/logs/DEMO.SAV" "$ROVA_SRC/samples/DEMO.LOG" || fail "the backup is not the old log"
# The mail itself is gone; its line in the list page before it stays.
[ "$(utf8 "$work/logs/DEMO.LOG" | grep -c "$subject")" = 1 ] || fail "the designated mail is still in the log"
[ "$(stat -c %s "$work/logs/DEMO.LOG")" -lt "$(stat -c %s "$work/logs/DEMO.SAV")" ] || fail "the log did not shrink"
echo "rewrite test passed"
