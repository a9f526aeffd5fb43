#!/usr/bin/env bash
# The screen always repaints, in tmux: the window resized to 100x30, 80x20
# and back with every row drawn as a fresh start at that size draws it and
# the cursor on the page; and a stop from outside (kill -TSTP) followed by
# fg in a job-control shell brings the same screen back.
set -euo pipefail
. "$(dirname "$0")/lib.sh"
e2e_init tmux-256color
cp "$ROVA_SRC/samples/DEMO.LOG" "$work/DEMO.LOG"

# The screen without the clock (the last 10 columns of row 1).
plain() { screen | sed '1s/.\{10\}$//'; }
# The row drawn in a cursor colour among the list rows 3..$1.
cursor_row() {
    t capture-pane -e -p -t "$session" | awk -v last="$1" \
        'NR >= 3 && NR <= last && index($0, "\033[7m") == 1 { print NR; exit }'
}
# Waits until ROVA has drawn its screen for a window of $1 rows: the header
# on row 1, the labels ($2, those of the list by default) on the last row,
# and nothing changing for a moment (tmux shows the old frame cut to the
# new size until then).
labels_on() {
    local i last= now labels=${2:-1 終了}
    for ((i = 0; i < 200; i++)); do
        if row 1 | grep -q 'ＲＯＶＡ' && row "$1" | grep -q "$labels"; then
            now=$(plain)
            [ "$now" = "$last" ] && return 0
            last=$now
        fi
        sleep 0.1
    done
    fail "no settled screen with the labels on row $1"
}
# Every run starts at the first title: no read state is kept between them.
rova_cfg ';1.80\r\n未=0\r\n'
# Twenty ↓ from the first title: the cursor on title 21. ﾗｽﾄ and ﾄｯﾌﾟ
# first, so that all titles are read (the count on the status line is
# final).
down20() {
    local i
    key F3 '[ ]+55/ *55ﾀｲﾄﾙ'
    key F2 '[ ]+1/ *55ﾀｲﾄﾙ'
    for ((i = 0; i < 20; i++)); do t send-keys -t "$session" Down; done
    at_title 21
}

# --- a fresh start at 80x20, for comparison -----------------------------------
start_in "$work" fresh20 DEMO.LOG
wait_for 'ＲＯＶＡ'
t resize-window -t fresh20 -x 80 -y 20
labels_on 20
down20
fresh20=$(plain)
quit

# --- resizes while the list shows title 21 ------------------------------------
start_in "$work" sizes DEMO.LOG
wait_for 'ＲＯＶＡ'
down20
t resize-window -t sizes -x 100 -y 30
labels_on 30
at_title 21
for r in 1 2 28; do [ -n "$(row $r | tr -d ' ')" ] || fail "row $r empty at 100x30"; done
for ((r = 3; r <= 27; r++)); do
    [ -n "$(row $r | tr -d ' ')" ] || fail "list row $r empty at 100x30 (the demo has titles enough)"
done
[ -n "$(cursor_row 27)" ] || fail "no cursor on the page at 100x30"

t resize-window -t sizes -x 80 -y 20
labels_on 20
at_title 21
[ "$(cursor_row 17)" = 17 ] || fail "cursor not on the last list row after the shrink: '$(cursor_row 17)'"
[ "$(plain)" = "$fresh20" ] || fail "80x20 after resizes differs from a fresh start at 80x20:
$(diff <(echo "$fresh20") <(plain))"

t resize-window -t sizes -x 80 -y 26
labels_on 26
at_title 21
for ((r = 3; r <= 23; r++)); do [ -n "$(row $r | tr -d ' ')" ] || fail "list row $r empty after the resize back"; done
[ -n "$(cursor_row 23)" ] || fail "no cursor on the page after the resize back"
quit
check_sane_terminal "the resizes"

# --- the directory listing of ﾌｧｲﾙ# over the list, resized ---------------------
mkdir -p "$work/logs"
for n in 1 2 3; do cp "$work/DEMO.LOG" "$work/logs/LOG$n.LOG"; done
listing() {
    key S-F4 'ﾛｸﾞﾌｧｲﾙ名 ='
    t send-keys -t "$session" -l "$work/logs/"
    key Enter 'LOG3 +\.LOG'
}
# ESC leaves the listing for the prompt, ESC again the prompt; then quit.
leave_listing() {
    t send-keys -t "$session" Escape
    for ((i = 0; i < 200; i++)); do screen | grep -q 'LOG3 +\.LOG' || break; sleep 0.1; done
    t send-keys -t "$session" Escape
    for ((i = 0; i < 200; i++)); do screen | grep -q 'ﾛｸﾞﾌｧｲﾙ名 =' || break; sleep 0.1; done
    quit
}
start_in "$work" fresh30 DEMO.LOG
wait_for 'ＲＯＶＡ'
t resize-window -t fresh30 -x 80 -y 30
labels_on 30
listing
fresh30=$(plain)
leave_listing
start_in "$work" listing DEMO.LOG
wait_for 'ＲＯＶＡ'
listing
t resize-window -t listing -x 80 -y 30
labels_on 30 '^IN1 '
[ "$(plain)" = "$fresh30" ] || fail "the listing at 80x30 after a resize differs from one opened at 80x30:
$(diff <(echo "$fresh30") <(plain))"
leave_listing

# --- kill -TSTP, then fg in a shell with job control ---------------------------
session=job
t -u -f "$work/tmux.conf" new-session -d -x 80 -y 26 -s job \
    "cd '$work' && env PS1='job\$ ' bash --norc --noprofile -i"
wait_for '^job\$'
t send-keys -t job "'$ROVA_BIN' DEMO.LOG" Enter
wait_for 'ＲＯＶＡ'
down20
before=$(plain)
shell_pid=$(t display -p -t job '#{pane_pid}')
rova_pid=
for ((i = 0; i < 100; i++)); do
    rova_pid=$(ps -o pid= --ppid "$shell_pid" | tr -d ' ' | head -1)
    [ -n "$rova_pid" ] && break
    sleep 0.1
done
[ -n "$rova_pid" ] || fail "no ROVA under the shell"
kill -TSTP "$rova_pid"
wait_for 'Stopped'
[ "$(t display -p -t job '#{alternate_on}')" = 0 ] || fail "the alternate screen is kept while stopped"
t send-keys -t job fg Enter
wait_for 'ＲＯＶＡ'
for ((i = 0; i < 100; i++)); do [ "$(plain)" = "$before" ] && break; sleep 0.1; done
[ "$(plain)" = "$before" ] || fail "the screen after fg differs from the one before the stop:
$(diff <(echo "$before") <(plain))"
key F1 '終了してもいいですか\(Y/N\)'
t send-keys -t job y
wait_for '^job\$'

echo "repaint: all checks passed"
