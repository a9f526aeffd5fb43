#!/usr/bin/env bash
# A FIFO or a device where a log or a category file belongs: the program
# says so and goes on at once, instead of waiting for a writer or spinning
# on a device. Each run is bounded by `timeout`; a hang fails the test.
set -euo pipefail
. "$(dirname "$0")/lib.sh"
e2e_home
mkdir -p "$work/logs"
cd "$work/logs"

# --dump-titles of a FIFO: exit 1 with the reason, not a hang.
mkfifo fifo.log
rc=0
timeout 20 "$ROVA_BIN" --dump-titles fifo.log >out 2>err || rc=$?
[ "$rc" != 124 ] || fail "--dump-titles waited on the FIFO"
[ "$rc" = 1 ] || fail "--dump-titles of a FIFO exited $rc"
grep -q 'fifo.logは通常のﾌｧｲﾙではありません' err || fail "no message for the FIFO: $(cat err)"
[ ! -s out ] || fail "records were printed for the FIFO"

# A batch run whose category file is /dev/full (through a link): each title
# is skipped with a message, the run ends promptly, and ﾊﾞｯﾁ=1 keeps the
# log because it was not organized.
cp "$ROVA_SRC/samples/DEMO.LOG" DEMO.LOG
ln -s /dev/full CAT.LOG
rova_cfg ';1.80\r\nﾊﾞｯﾁ=1\r\n大\r\n000=CAT.LOG\r\n\r\n'
rc=0
timeout 20 "$ROVA_BIN" -o DEMO.LOG >out 2>err || rc=$?
[ "$rc" != 124 ] || fail "the batch run did not end with /dev/full as its category file"
grep -q 'CAT.LOGは通常のﾌｧｲﾙではありません' out || fail "no message for /dev/full: $(cat out err)"
cmp -s DEMO.LOG "$ROVA_SRC/samples/DEMO.LOG" || fail "the log was disposed of although nothing was organized"
echo "special files test passed"
