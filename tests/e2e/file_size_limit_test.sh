#!/usr/bin/env bash
# A replacement (">NAME") that cannot be finished because of the file size
# limit (ulimit -f): the program goes on (the limit is a write failure, not
# the end of the program), the old file stays as it was, and no temporary
# file is left beside it.
set -euo pipefail
. "$(dirname "$0")/lib.sh"
e2e_home
mkdir -p "$work/logs"
cd "$work/logs"
cp "$ROVA_SRC/samples/DEMO.LOG" DEMO.LOG
[ "$(stat -c %s DEMO.LOG)" -gt 4096 ] || fail "the demo log is too small for the limit"
printf 'old category file\r\n' >CAT.LOG
rova_cfg ';1.80\r\nﾊﾞｯﾁ=1\r\n大\r\n000=>CAT.LOG\r\n\r\n'

rc=0
(ulimit -f 2 && exec timeout 20 "$ROVA_BIN" -o DEMO.LOG) >out 2>err || rc=$?
[ "$rc" -lt 124 ] || fail "the run ended by a signal or a timeout ($rc): $(cat err)"
grep -q 'CAT.LOGﾌｧｲﾙの書き出し失敗' out || fail "the failure was not reported: $(cat out err)"
[ "$(cat CAT.LOG)" = "$(printf 'old category file\r')" ] || fail "the old category file was not kept whole"
cmp -s DEMO.LOG "$ROVA_SRC/samples/DEMO.LOG" || fail "the log was disposed of although its organization failed"
leftover=$(find . -name '.rova*' | head -1)
[ -z "$leftover" ] || fail "a temporary file was left: $leftover"
echo "file size limit test passed"
