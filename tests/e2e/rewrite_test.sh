#!/usr/bin/env bash
# Quitting with a title designated for deletion, in tmux at 80x26: 削除 on
# a mail of the demo log (a gateway mail), 書終, the question to rewrite the log answered y;
# the log no longer holds the mail, the backup holds the old log whole, and
# the program ends with the terminal sane.
set -euo pipefail
: "${ROVA_BIN:?ROVA_BIN must name the rova program}"
: "${ROVA_SRC:?ROVA_SRC must name the source tree}"

export LANG=C.UTF-8 LC_ALL=C.UTF-8
command -v tmux >/dev/null || { echo "tmux is not installed" >&2; exit 1; }

work=$(mktemp -d)
sock="$work/tmux.sock"
cleanup() { tmux -S "$sock" kill-server 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
printf 'set -g default-terminal tmux-256color\nset -g status off\nset -g escape-time 10\n' >"$work/tmux.conf"

t() { tmux -S "$sock" "$@"; }
screen() { t capture-pane -p -t rw; }
fail() {
    echo "FAIL: $*" >&2
    screen >&2 || true
    exit 1
}
wait_for() {
    local i
    for ((i = 0; i < 200; i++)); do
        if screen | grep -qE -- "$1"; then return 0; fi
        sleep 0.1
    done
    fail "timed out waiting for /$1/"
}
key() {
    t send-keys -t rw "$1"
    wait_for "$2"
}

export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
mkdir -p "$HOME" "$work/logs" "$XDG_CONFIG_HOME/rova"
printf ';1.80\r\n' >"$XDG_CONFIG_HOME/rova/ROVA.CFG"  # defaults only
cp "$ROVA_SRC/samples/DEMO.LOG" "$work/logs/DEMO.LOG"
utf8() { iconv -f CP932 -t UTF-8 "$1"; }
subject='題名：Photo exhibition'
[ "$(utf8 "$work/logs/DEMO.LOG" | grep -c "$subject")" = 2 ] || fail "the fixture changed: the mail is not in the demo log"

t -u -f "$work/tmux.conf" new-session -d -x 80 -y 26 -s rw \
    "cd '$work/logs' && '$ROVA_BIN' DEMO.LOG; echo EXITED \$?; stty -a >'$work/stty'; sleep 600"
wait_for 'ＲＯＶＡ\(V4\.61H\)'
# Title 8: the second mail itself (title 6 is its line in the mail list).
# Keys go one at a time: the program drops keys typed ahead of a command.
for n in 2 3 4 5 6 7 8; do key Down "^.{40,}[ ]+$n/ *[0-9]+ﾀｲﾄﾙ"; done
key F6 '^d 2  Mari Ito'
key E '元のﾛｸﾞﾌｧｲﾙを修正してもいいですか\(Y/N\)'
t send-keys -t rw y
wait_for '^EXITED 0$'

for ((i = 0; i < 100; i++)); do [ -s "$work/stty" ] && break; sleep 0.1; done
grep -qE '(^| )icanon( |$)' "$work/stty" || fail "terminal not in canonical mode after the end"
[ -f "$work/logs/DEMO.SAV" ] || fail "no backup DEMO.SAV"
cmp -s "$work/logs/DEMO.SAV" "$ROVA_SRC/samples/DEMO.LOG" || fail "the backup is not the old log"
# The mail itself is gone; its line in the list page before it stays.
[ "$(utf8 "$work/logs/DEMO.LOG" | grep -c "$subject")" = 1 ] || fail "the designated mail is still in the log"
[ "$(stat -c %s "$work/logs/DEMO.LOG")" -lt "$(stat -c %s "$work/logs/DEMO.SAV")" ] || fail "the log did not shrink"
echo "rewrite test passed"
