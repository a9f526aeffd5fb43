#!/usr/bin/env bash
# The terminal console in a real terminal: console_probe in tmux at 80x26.
# Checks the columns of double-byte, half-width and ambiguous-width text in
# both ROVA_AMBIWIDTH modes, box pieces drawn narrow continued by their line, the key codes of F1, Shift+F1, the arrows, Esc
# and Enter, the message for a terminal that is too small, that an idle
# probe uses next to no CPU, that a child program gets the terminal back,
# and that the terminal is in canonical mode with echo again after a normal
# end, after SIGTERM and after a crash signal.
set -euo pipefail
. "$(dirname "$0")/lib.sh"
e2e_init tmux-256color
probe="${ROVA_BUILD:?}/tests/console_probe"
[ -x "$probe" ] || { echo "console_probe not built: $probe" >&2; exit 1; }

# Starts the probe in a new session; after it ends, the pane records its
# exit code and the terminal settings.
start_probe() {
    session=$1
    shift
    t -u -f "$work/tmux.conf" new-session -d -x 80 -y 26 -s "$session" \
        "env $* $probe; echo EXITED \$?; stty -a >$work/stty.$session; sleep 600"
    wait_for '^CONSOLE PROBE'
    pid=$(screen | sed -n 's/^pid=\([0-9]*\).*/\1/p')
    [ -n "$pid" ] || fail "no pid on the screen"
}

# Display columns before the marker on rows 4 to 9 must all be 39.
check_columns() {
    local n line prefix width
    for n in 4 5 6 7 8 9; do
        line=$(row "$n")
        case $line in *"|END"*) ;; *) fail "row $n has no marker: $line" ;; esac
        prefix=${line%%|END*}
        width=$(printf '%s' "$prefix" | wc -L)
        [ "$width" -eq 39 ] || fail "row $n: marker at column $((width + 1)), not 40 ($1): $line"
    done
}

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

# --- ambiguous width 1: columns, keys, idle CPU, resize, normal end --------
start_probe one ROVA_AMBIWIDTH=1 PROBE_CHILD_OUT="$work/child.stty"
check_columns "ROVA_AMBIWIDTH=1"
screen | grep -q 'ＲＯＶＡ ｺﾝｿｰﾙ試験' || fail "Shift-JIS header text"
# Drawn one column wide, a box piece that reaches to the right is followed
# by its own line, anything else by a blank: rules and boxes stay whole.
screen | grep -q '^罫線: ──│ ┌─┐ └─┘ ┼─ Α Β Γ  *|END' || fail "box pieces not continued: $(row 8)"

expected=""
send_key() {
    t send-keys -t "$session" "$1"
    expected="$expected $2"
    wait_for "^codes:$expected\$"
}
send_key F1 81
send_key S-F1 A1
send_key C-F1 C1
send_key Up 90
send_key Down 91
send_key Left 92
send_key Right 93
send_key S-Up B0
send_key Escape 1B
send_key Enter 0D
screen | grep -q '^key 0D ﾘﾀｰﾝ' || fail "key name of Enter"

if [ -r "/proc/$pid/stat" ]; then
    before=$(cpu_ticks "$pid")
    sleep 3
    after=$(cpu_ticks "$pid")
    # Clock ticks are 10 ms: a few ticks over 3 s is idle; a busy wait
    # would use close to 300.
    [ $((after - before)) -le 10 ] || fail "idle probe used $((after - before)) CPU ticks in 3 s"
fi

# A child program runs on the terminal as the shell left it.
t send-keys -t one c
expected="$expected 63"
for ((i = 0; i < 200; i++)); do [ -s "$work/child.stty" ] && break; sleep 0.1; done
grep -qE '(^| )icanon( |$)' "$work/child.stty" || fail "child program got no canonical terminal"
wait_for '^CONSOLE PROBE'
[ "$(t display -p -t one '#{alternate_on}')" = 1 ] || fail "probe screen not taken again after the child"
send_key x 78

t resize-window -t one -x 70 -y 26
wait_for '^Terminal too small'
t resize-window -t one -x 80 -y 26
wait_for '^CONSOLE PROBE'
check_columns "after a resize"

t send-keys -t one q
wait_for '^EXITED 0$'
check_sane_terminal "a normal end"

# --- ambiguous width 2: the same columns ---------------------------------
start_probe two ROVA_AMBIWIDTH=2
check_columns "ROVA_AMBIWIDTH=2"
t send-keys -t two F10
wait_for '^EXITED 0$'

# --- SIGTERM gives the terminal back -------------------------------------
start_probe three
kill -TERM "$pid"
wait_for '^EXITED 143$'
check_sane_terminal "SIGTERM"

# --- and so does a crash -------------------------------------------------
start_probe four
kill -SEGV "$pid"
wait_for '^EXITED 139$'
check_sane_terminal "a crash signal"

echo "console probe: all checks passed"
