#!/usr/bin/env bash
# kill -9 while the log is rewritten at quit (書終 with a title designated,
# 強=1 so that no question is asked), at random moments over the whole
# rewrite. After each kill the log is byte for byte the old log or the
# complete new one, a backup is absent or the complete old log (never
# empty or cut short), ROVA.DAT is absent or made of whole lines, and once
# ROVA is started again no temporary file is left beside the log.
set -euo pipefail
. "$(dirname "$0")/lib.sh"
e2e_init tmux-256color
trials=${KILL_TRIALS:-10}

mkdir -p "$work/logs"
rova_cfg ';1.80\r\n強=1\r\n未=1\r\n'
cd "$work/logs"
# A forum visit of about 9000 messages (8 MB): the rewrite takes long enough
# to be hit at many moments.
awk 'BEGIN {
    printf "\x81\x83\x82\x65\x82\x6c\x81\x84 FMYS\r\n";
    for (room = 1; room <= 9; room++) {
        printf "FORUM>MES %02d\r\n- MES(%02d):room %d\r\n", room, room, room;
        for (n = 1; n <= 999; n++) {
            printf "%03d/%03d   PXA%05d  %-16s\x81\x40subject %d\r\n(%02d)  95/01/02 12:34\r\n", n, n, n, "Writer", n, room;
            for (k = 0; k < 12; k++) printf "line %d of message %d in room %d: some text to make the log longer.\r\n", k, n, room;
        }
    }
}' >OLD

# One run: the log is shown, its second message designated, and 書終 given.
start() {
    cp OLD LOG.TXT
    rm -f LOG.SAV
    start_in "$work/logs" k LOG.TXT
    wait_for 'subject 2'
    t send-keys -t k Down
    wait_for '^.{40,} +2/ *[0-9]+ﾀｲﾄﾙ'
    t send-keys -t k Down
    wait_for '^.{40,} +3/ *[0-9]+ﾀｲﾄﾙ'
    t send-keys -t k F6
    wait_for '^d002/002'
}

# The complete rewrite, and how long it takes until the log is replaced
# (the kills fall between 書終 and a little after that).
start
old_inode=$(stat -c %i LOG.TXT)
t0=$(date +%s%N)
t send-keys -t k E
span_ms=0
while kill -0 "$pid" 2>/dev/null; do
    if [ "$span_ms" = 0 ] && [ "$(stat -c %i LOG.TXT)" != "$old_inode" ]; then
        span_ms=$((($(date +%s%N) - t0) / 1000000 * 5 / 4 + 5))
    fi
    sleep 0.002
done
[ "$span_ms" != 0 ] || span_ms=$((($(date +%s%N) - t0) / 1000000))
t kill-server 2>/dev/null || true
cp LOG.TXT NEW
cmp -s LOG.SAV OLD || fail "the complete run did not back up the old log"
[ "$(stat -c %s NEW)" -lt "$(stat -c %s OLD)" ] || fail "the complete run did not remove the title"

debris=0
for ((trial = 1; trial <= trials; trial++)); do
    start
    delay_ms=$((RANDOM % (span_ms + 1)))
    t send-keys -t k E
    sleep "$(printf '%d.%03d' $((delay_ms / 1000)) $((delay_ms % 1000)))"
    kill -9 "$pid" 2>/dev/null || true
    while kill -0 "$pid" 2>/dev/null; do sleep 0.01; done
    t kill-server 2>/dev/null || true
    what=old
    if cmp -s LOG.TXT NEW; then what=new; elif ! cmp -s LOG.TXT OLD; then fail "trial $trial ($delay_ms ms): the log is neither the old nor the new one"; fi
    if [ -e LOG.SAV ] && ! cmp -s LOG.SAV OLD; then fail "trial $trial ($delay_ms ms): a backup that is not the whole old log"; fi
    if [ -e "$dat" ] && grep -qvaE '^C:.* @?[0-9]+( [0-9]+)?'$'\r''?$' "$dat"; then fail "trial $trial: ROVA.DAT has a broken line"; fi
    left=$(find . -maxdepth 1 -name '.rova-*' | wc -l)
    debris=$((debris + (left > 0)))
    # The next start removes what nobody owns any more.
    "$ROVA_BIN" --dump-titles LOG.TXT >/dev/null 2>&1 || true
    [ -z "$(find . -maxdepth 1 -name '.rova-*')" ] || fail "trial $trial ($delay_ms ms): a temporary file stays after the next start"
    echo "trial $trial: killed after $delay_ms of $span_ms ms, log $what"
done
echo "kill rewrite test passed ($trials trials, $debris with a temporary file until the next start)"
