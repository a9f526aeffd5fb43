#!/usr/bin/env bash
# A run ended from outside keeps what was read, in tmux at 80x26 with 未=1:
# ROVA reads two items of the demo log, then gets SIGTERM, SIGHUP, loses its
# terminal (the pane closed, with SIGHUP and with SIGHUP ignored as under
# nohup), or loses it while stopped. Each time ROVA.DAT holds the read position afterwards, the
# process is gone within a bound (no spinning on a dead terminal), it ends
# as the signal would (143, 129) or with 129 for the lost terminal, and a
# terminal that is still there is sane again.
set -euo pipefail
. "$(dirname "$0")/lib.sh"
e2e_init tmux-256color

check_read_position() {
    [ -s "$dat" ] || fail "no ROVA.DAT after $1"
    grep -qE '^C:.*\\DEMO\.LOG 2'$'\r''?$' "$dat" || fail "ROVA.DAT after $1: $(cat "$dat")"
}

# --- SIGTERM and SIGHUP: the screens unwind, ROVA.DAT is written ----------
for sig in TERM:143 HUP:129; do
    rm -f "$dat"
    start "sig-${sig%:*}" samples/DEMO.LOG
    read_demo_items
    # In the content view when the signal comes: it unwinds through the list.
    key Enter '[0-9]+/ *[0-9]+ﾗｲﾝ'
    kill -"${sig%:*}" "$pid"
    wait_gone "$pid" "SIG${sig%:*}"
    wait_for "^EXITED ${sig#*:}\$"
    check_read_position "SIG${sig%:*}"
    check_sane_terminal "SIG${sig%:*}"
done

# --- the pane closed: with the hangup signal, and with it ignored (nohup) ---
for hup in 0 1; do
    rm -f "$dat"
    start "closed-$hup" IGNORE_HUP=$hup samples/DEMO.LOG
    read_demo_items
    t kill-pane -t "$session"
    code_file="$work/code.$session"
    session=
    wait_gone "$pid" "the pane closed, SIGHUP ignored: $hup"
    check_read_position "the pane closed, SIGHUP ignored: $hup"
    [ "$(cat "$code_file")" = 129 ] || fail "exit code after the pane closed: $(cat "$code_file")"
done

# --- the pane closed while ROVA was stopped ---------------------------------
rm -f "$dat"
start stopped IGNORE_HUP=1 samples/DEMO.LOG
read_demo_items
kill -STOP "$pid"
t kill-pane -t stopped
session=
wait_gone "$pid" "the pane closed while stopped"
check_read_position "the pane closed while stopped"
[ "$(cat "$work/code.stopped")" = 129 ] || fail "exit code after the pane closed: $(cat "$work/code.stopped")"

echo "termination: all checks passed"
