#!/usr/bin/env python3
"""Writes samples/DEMO.LOG from its readable source samples/src/DEMO.txt.

The source is UTF-8 with LF line ends, one log line a line; the log is what
a terminal program captures: Shift-JIS (CP932) with CR LF line ends.

    make_demo.py [SOURCE [LOG]]
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def main(argv):
    src = argv[0] if argv else os.path.join(HERE, "DEMO.txt")
    out = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(HERE), "DEMO.LOG")
    with open(src, encoding="utf-8") as f:
        lines = f.read().split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    data = b"".join(line.encode("cp932") + b"\r\n" for line in lines)
    with open(out, "wb") as f:
        f.write(data)
    print("%s: %d lines, %d bytes" % (out, len(lines), len(data)), file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
