# Shared helpers of the end-to-end scripts (sourced, not run): a temporary
# directory that goes away with the script (under $TMPDIR when it is set), a
# home of the script's own, a private tmux server, the program started in a
# session with its pid and exit code recorded, bounded waits on the pane's
# text, and the checks of the terminal after the end.
#
#   . "$(dirname "$0")/lib.sh"
#   e2e_init tmux-256color      # TERM inside the panes (scripts without tmux: e2e_home)
#   start demo samples/DEMO.LOG # ROVA in session "demo", from the source tree
#   key Down '[ ]+2/ *[0-9]+ﾀｲﾄﾙ'
#
# Every wait is bounded (20 s, for slow CI machines) and fails the script
# with the pane's screen.

: "${ROVA_BIN:?ROVA_BIN must name the rova program}"
: "${ROVA_SRC:?ROVA_SRC must name the source tree}"
export LANG=C.UTF-8 LC_ALL=C.UTF-8

work=$(mktemp -d)
sock="$work/tmux.sock"
session=
e2e_cleanup() {
    if [ -S "$sock" ]; then tmux -S "$sock" kill-server 2>/dev/null || true; fi
    rm -rf "$work"
}
trap e2e_cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    if [ -n "$session" ]; then
        echo "--- screen of $session:" >&2
        screen >&2 || true
    fi
    exit 1
}

# The script's own home: HOME and the XDG directories under $work, and a
# ROVA.CFG with 未=1 there (the unread memory in $dat).
e2e_home() {
    export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
    mkdir -p "$HOME" "$XDG_CONFIG_HOME/rova"
    rova_cfg ';1.80\r\n未=1\r\n'
    dat="$XDG_DATA_HOME/rova/ROVA.DAT"
}
# ROVA.CFG from a printf format in UTF-8, stored in Shift-JIS as the file is.
rova_cfg() { printf "$1" | iconv -f UTF-8 -t CP932 >"$XDG_CONFIG_HOME/rova/ROVA.CFG"; }

# The tmux configuration (TERM inside the panes is $1) and the script's home.
e2e_init() {
    command -v tmux >/dev/null || { echo "tmux is not installed" >&2; exit 1; }
    cat >"$work/tmux.conf" <<EOF
set -g default-terminal $1
set -g status off
set -g escape-time 10
EOF
    e2e_home
    # Runs ROVA as a child, so that its pid and exit code can be recorded
    # (run.sh SESSION ARGS...) even when the pane goes away; with
    # IGNORE_HUP=1 ROVA starts with SIGHUP ignored, as under nohup.
    cat >"$work/run.sh" <<'EOF'
s=$1
shift
# A caught signal is the default one again in the child.
if [ "${IGNORE_HUP:-}" = 1 ]; then trap '' HUP; else trap : HUP; fi
# A job in the background reads /dev/null unless told otherwise.
exec 3<&0
"$ROVA_BIN" "$@" <&3 3<&- &
p=$!
echo $p >"$WORK/pid.$s"
while :; do
    wait $p
    code=$?
    kill -0 $p 2>/dev/null || break  # the wait was cut short by the trap
done
echo $code >"$WORK/code.$s"
EOF
}

t() { tmux -S "$sock" "$@"; }
screen() { t capture-pane -p -t "$session"; }
row() { screen | sed -n "${1}p"; }

wait_for() {
    local pattern=$1 i
    for ((i = 0; i < 200; i++)); do
        if screen | grep -qE -- "$pattern"; then return 0; fi
        sleep 0.1
    done
    fail "timed out waiting for /$pattern/"
}
# One key (tmux key names), then what it must bring up.
key() {
    t send-keys -t "$session" "$1"
    wait_for "$2"
}
# The title number on the status line: the cursor's title.
at_title() { wait_for "^.{40,}[ ]+$1/ *[0-9]+ﾀｲﾄﾙ"; }
# Titles 4 and 5 of the demo log are its first two items: each is opened in
# the content view and left again (read), the cursor ends on title 5.
read_demo_items() {
    wait_for '^ <<　オープニング　メッセージ　>>'
    for n in 2 3 4; do key Down "[ ]+$n/ *[0-9]+ﾀｲﾄﾙ"; done
    key Enter '[0-9]+/ *[0-9]+ﾗｲﾝ'
    key Escape '----- ﾗｲﾝ'
    key Down "[ ]+5/ *[0-9]+ﾀｲﾄﾙ"
    key Enter '[0-9]+/ *[0-9]+ﾗｲﾝ'
    key Escape '----- ﾗｲﾝ'
}
# 終了 and yes to the question: the run ends with code 0.
quit() {
    key F1 '終了してもいいですか\(Y/N\)'
    t send-keys -t "$session" y
    wait_for '^EXITED 0$'
}

# start_in DIR SESSION [VAR=value ...] ARGS...: ROVA in a new session, run
# in DIR. Afterwards the pane shows "EXITED code" and the terminal settings
# are in $work/stty.SESSION; $pid is ROVA's process. start SESSION ... runs
# it in the source tree.
start_in() {
    local dir=$1
    session=$2
    shift 2
    local envs=()
    while [ $# -gt 0 ] && [[ $1 == *=* ]]; do
        envs+=("$1")
        shift
    done
    rm -f "$work/pid.$session" "$work/code.$session" "$work/stty.$session"
    t -u -f "$work/tmux.conf" new-session -d -x 80 -y 26 -s "$session" \
        "cd '$dir' && env WORK='$work' ROVA_BIN='$ROVA_BIN' ${envs[*]} sh '$work/run.sh' $session $*; \
echo EXITED \$(cat '$work/code.$session'); stty -a >'$work/stty.$session'; sleep 600"
    local i
    for ((i = 0; i < 200; i++)); do [ -s "$work/pid.$session" ] && break; sleep 0.1; done
    pid=$(cat "$work/pid.$session" 2>/dev/null) || fail "no pid of ROVA"
}
start() { start_in "$ROVA_SRC" "$@"; }

# The exit code ROVA ended with, once it has ended (bounded wait).
exit_code() {
    local i
    for ((i = 0; i < 200; i++)); do [ -s "$work/code.$session" ] && break; sleep 0.1; done
    [ -s "$work/code.$session" ] || fail "ROVA did not end"
    cat "$work/code.$session"
}

# Waits until the process is gone: a run told to end must not linger (or
# spin) on a terminal that went away.
wait_gone() {
    local i
    for ((i = 0; i < 100; i++)); do
        kill -0 "$1" 2>/dev/null || return 0
        sleep 0.1
    done
    fail "process $1 still there 10 s later ($2)"
}

# The terminal of the session is sane after $1: canonical mode, echo, the
# alternate screen off.
check_sane_terminal() {
    local f="$work/stty.$session" i
    for ((i = 0; i < 200; i++)); do [ -s "$f" ] && break; sleep 0.1; done
    [ -s "$f" ] || fail "no stty output after the end ($1)"
    grep -qE '(^| )icanon( |$)' "$f" || fail "terminal not in canonical mode after $1"
    grep -qE '(^| )echo( |$)' "$f" || fail "echo off after $1"
    [ "$(t display -p -t "$session" '#{alternate_on}')" = 0 ] || fail "alternate screen left on after $1"
}
