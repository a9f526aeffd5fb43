#!/usr/bin/env bash
# Two runs at once.
#  - Two batch runs (-o) organizing different logs into the same category
#    file: every title of both is in it, whole (no line torn, no title mixed
#    with another), nothing lost.
#  - Two interactive runs that quit one after the other: ROVA.DAT keeps the
#    lines of both logs and the lines it had (each run changes only its own).
set -euo pipefail
. "$(dirname "$0")/lib.sh"
e2e_init tmux-256color
trials=${TWO_RUN_TRIALS:-5}

mkdir -p "$work/logs"
cd "$work/logs"

# A forum visit of 999 messages of 14 lines each; the run's tag (1 or 2) is
# in every line, so that each line tells whose it is.
make_log() {
    awk -v tag="$1" 'BEGIN {
        printf "\x81\x83\x82\x65\x82\x6c\x81\x84 FMYS\r\nFORUM>MES 03\r\n- MES(03):room\r\n";
        for (n = 1; n <= 999; n++) {
            printf "%03d/%03d   RUN%d%04d  %-16s\x81\x40subject %d\r\n(03)  95/01/02 12:34\r\n", n, n, tag, n, "Writer", n;
            for (k = 0; k < 12; k++) printf "run %d message %d line %d, text enough to be written in several pieces\r\n", tag, n, k;
        }
    }' >"$2"
}

# --- category files -----------------------------------------------------
rova_cfg ';1.80\r\nﾊﾞｯﾁ=0\r\n大\r\n000=ALL.LOG\r\n\r\n'
make_log 1 R1.LOG
make_log 2 R2.LOG
# What each run writes alone.
for r in 1 2; do
    "$ROVA_BIN" -o -D "ALONE$r" "R$r.LOG" >/dev/null
    [ -s "ALONE$r/ALL.LOG" ] || fail "run $r alone wrote nothing"
done
want=$(($(stat -c %s ALONE1/ALL.LOG) + $(stat -c %s ALONE2/ALL.LOG)))
for ((trial = 1; trial <= trials; trial++)); do
    rm -rf CAT
    "$ROVA_BIN" -o -D CAT R1.LOG >/dev/null &
    "$ROVA_BIN" -o -D CAT R2.LOG >/dev/null &
    wait
    got=$(stat -c %s CAT/ALL.LOG)
    [ "$got" = "$want" ] || fail "trial $trial: the category file has $got bytes, the two runs wrote $want"
    # Each title whole: the lines after a message header are its own, and
    # each run's lines come in the order that run wrote them.
    for r in 1 2; do
        grep -a "RUN$r\|run $r " CAT/ALL.LOG | cmp -s - <(grep -a "RUN$r\|run $r " "ALONE$r/ALL.LOG") ||
            fail "trial $trial: the lines of run $r are not whole or not in their order"
    done
    awk 'BEGIN { bad = 0 }
         /^[0-9][0-9][0-9]\/[0-9][0-9][0-9]   RUN/ { who = substr($2, 4, 1); next }
         /^run [12] / { if (who != "" && $2 != who) bad++ }
         END { exit bad > 0 }' CAT/ALL.LOG || fail "trial $trial: lines of one run inside a title of the other"
    echo "trial $trial: $got bytes, titles whole"
done

# --- ROVA.DAT -----------------------------------------------------------
rova_cfg ';1.80\r\n未=1\r\n確認=0\r\n'
mkdir -p "$(dirname "$dat")"
printf 'C:\\OTHER\\KEPT.LOG 5\r\n' >"$dat"
for r in 1 2; do
    start_in "$work/logs" "v$r" "R$r.LOG"
    wait_for 'subject 2'
done
# Both have loaded ROVA.DAT. Each reads its first message, then quits; the
# second quits half a second after the first.
for r in 1 2; do
    session=v$r
    key Down '^.{40,} +2/ *[0-9]+ﾀｲﾄﾙ'  # past the room header
    key Enter "run $r message 1 line 0"
    key Escape ' 2/ *[0-9]+ﾀｲﾄﾙ  ----- ﾗｲﾝ'  # the list again
done
session=v1
key F1 '^EXITED'
sleep 0.5
session=v2
key F1 '^EXITED'
for key in 'C:\\OTHER\\KEPT.LOG 5' 'R1.LOG 1' 'R2.LOG 1'; do
    grep -qa -- "$key" "$dat" || fail "ROVA.DAT lost the line '$key': $(cat "$dat")"
done
echo "two runs test passed ($trials trials)"
