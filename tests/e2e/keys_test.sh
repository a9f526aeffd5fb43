#!/usr/bin/env bash
# Keys as terminals send them, in tmux at 80x26 with the demo log: a burst of
# Down keys moves as many rows; Shift+Down is ﾗｽﾄ and never the quit
# question, under TERM=screen-256color (whose terminfo does not announce the
# modified cursor keys) and TERM=xterm; Alt with a letter is one key that
# does nothing; TERM=dumb is refused with a message and exit code 2 before
# anything is drawn.
set -euo pipefail
. "$(dirname "$0")/lib.sh"

for term in screen-256color xterm; do
    e2e_init "$term"
    start "keys-$term" samples/DEMO.LOG
    wait_for '^ <<　オープニング　メッセージ　>>'
    at_title 1
    # Six keys sent at once reach ROVA in one read.
    t send-keys -t "$session" Down Down Down Down Down Down
    at_title 7
    t send-keys -t "$session" S-Down
    wait_for '^.{40,}[ ]+([0-9]+)/ *\1ﾀｲﾄﾙ'  # the last title
    screen | grep -q '終了してもいいですか' && fail "Shift+Down asked to quit under TERM=$term"
    # Alt+x is one key, not ESC and then x: nothing happens.
    before=$(row 24)
    t send-keys -t "$session" M-x
    sleep 0.5
    screen | grep -q '終了してもいいですか' && fail "Alt+x acted as ESC under TERM=$term"
    [ "$(row 24)" = "$before" ] || fail "Alt+x changed the status line: $(row 24)"
    key F1 '終了してもいいですか\(Y/N\)'
    t send-keys -t "$session" y
    wait_for '^EXITED 0$'
    check_sane_terminal "TERM=$term"
    t kill-server  # the next TERM needs a new server
done

# A terminal that cannot place the cursor: nothing drawn, a message, code 2.
e2e_init tmux-256color
start dumb TERM=dumb samples/DEMO.LOG
wait_for '^EXITED 2$'
screen | grep -q 'TERM=dumb cannot place the cursor' || fail "no message for TERM=dumb"
screen | grep -q 'ＲＯＶＡ' && fail "TERM=dumb: the screen was drawn"
check_sane_terminal "TERM=dumb"

echo "keys: all checks passed"
