#!/usr/bin/env bash
# File names of a UTF-8 system in tmux: a log with a Japanese UTF-8 name
# opens from the command line and its name shows in the header; a name
# typed at the file prompt opens its file (typed in UTF-8, opened under
# the UTF-8 name on disk, not a Shift-JIS one).
set -euo pipefail
. "$(dirname "$0")/lib.sh"
e2e_init tmux-256color

logs="$work/logs"
mkdir -p "$logs"
cp "$ROVA_SRC/samples/DEMO.LOG" "$logs/五月のログ.LOG"
cp "$ROVA_SRC/samples/DEMO.LOG" "$logs/六月.log"

# --- from the command line ----------------------------------------------------
start_in "$logs" may 五月のログ.LOG
wait_for '^ <<　オープニング　メッセージ　>>'
# The header's 12 columns hold the name cut there, in its own case.
row 1 | grep -q '^五月のログ\.L ' || fail "file name in the header: $(row 1)"
quit
check_sane_terminal "the first run"

# --- typed at the file prompt -------------------------------------------------
start_in "$logs" june no-such-file.log
wait_for 'ﾛｸﾞﾌｧｲﾙ名 ='
for ((i = 0; i < 16; i++)); do t send-keys -t june BSpace; done  # the start text, no-such-file.log
t send-keys -t june -l '六月.log'
key Enter '^ <<　オープニング　メッセージ　>>'
row 1 | grep -q '^六月\.log ' || fail "file name in the header: $(row 1)"
quit
[ -z "$(find "$logs" -newer "$logs/六月.log" -name '*.log' ! -name '六月.log')" ] || fail "a file was made: $(ls "$logs")"
echo ok
