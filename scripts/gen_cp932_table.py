#!/usr/bin/env python3
"""Writes src/platform/cp932_table.inc: CP932 <-> Unicode as the C library's
iconv converts them, so that the program needs no iconv at run time.

    scripts/gen_cp932_table.py [OUTPUT]

Two lists of (code, Unicode) pairs:

  kCp932ByCode     every code that iconv turns into a character (single
                   bytes and double-byte codes), in code order;
  kCp932ByUnicode  every character that iconv turns into CP932, in Unicode
                   order, with the code it writes (several codes may give
                   one character; iconv writes one of them, and some
                   characters, such as U+00A5, are written as a code that
                   reads back as another).

iconv is asked through ctypes, one code or character at a time. A character
that iconv accepts but writes as nothing (the Unicode tag characters) is
left out: the program drops it either way. Run it again only when the C
library's table is to be taken over anew; tests/platform/cp932_table_test.cpp
checks the result against iconv on every code both ways.
"""

import ctypes
import ctypes.util
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_OUT = os.path.join(os.path.dirname(HERE), "src", "platform", "cp932_table.inc")

libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)
libc.iconv_open.restype = ctypes.c_void_p
libc.iconv_open.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
libc.iconv.restype = ctypes.c_size_t
libc.iconv.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_char_p), ctypes.POINTER(ctypes.c_size_t),
                       ctypes.POINTER(ctypes.c_char_p), ctypes.POINTER(ctypes.c_size_t)]
FAILED = ctypes.c_size_t(-1).value


def opener(to, frm):
    cd = libc.iconv_open(to, frm)
    if cd is None or cd == FAILED:
        sys.exit("iconv cannot convert %s to %s" % (frm.decode(), to.decode()))
    return cd


def convert(cd, data):
    """iconv's output for the whole of data, or None when it refuses."""
    libc.iconv(cd, None, None, None, None)
    inbuf = ctypes.create_string_buffer(data, len(data))
    outbuf = ctypes.create_string_buffer(32)
    ip = ctypes.c_char_p(ctypes.addressof(inbuf))
    il = ctypes.c_size_t(len(data))
    op = ctypes.c_char_p(ctypes.addressof(outbuf))
    ol = ctypes.c_size_t(32)
    if libc.iconv(cd, ctypes.byref(ip), ctypes.byref(il), ctypes.byref(op), ctypes.byref(ol)) == FAILED or il.value:
        return None
    return outbuf.raw[:32 - ol.value]


def by_code():
    cd = opener(b"UTF-8", b"CP932")
    codes = [(b,) for b in range(256)]
    codes += [(lead, trail) for lead in list(range(0x81, 0xA0)) + list(range(0xE0, 0xFD))
              for trail in range(0x40, 0xFD) if trail != 0x7F]
    out = []
    for c in codes:
        r = convert(cd, bytes(c))
        if r is None:
            continue
        text = r.decode("utf-8")
        if len(text) != 1 or ord(text) > 0xFFFF:
            sys.exit("code %s reads as %r: not one character of the BMP" % (bytes(c).hex(), text))
        code = c[0] if len(c) == 1 else c[0] << 8 | c[1]
        out.append((code, ord(text)))
    return out


def by_unicode():
    cd = opener(b"CP932", b"UTF-8")
    out = []
    for u in range(0x110000):
        if 0xD800 <= u <= 0xDFFF:
            continue
        r = convert(cd, chr(u).encode("utf-8"))
        if not r:
            continue
        if u > 0xFFFF or len(r) > 2:
            sys.exit("U+%04X is written as %s: not one code of the BMP" % (u, r.hex()))
        out.append((r[0] if len(r) == 1 else r[0] << 8 | r[1], u))
    return out


def rows(pairs):
    lines = []
    for i in range(0, len(pairs), 6):
        lines.append("    " + " ".join("{0x%04X, 0x%04X}," % p for p in pairs[i:i + 6]))
    return "\n".join(lines)


def main():
    out_path = sys.argv[1] if len(sys.argv) > 1 else DEFAULT_OUT
    code_pairs = by_code()
    unicode_pairs = sorted(by_unicode(), key=lambda p: p[1])
    text = ("// CP932 <-> Unicode as the C library's iconv converts them: %d codes,\n"
            "// %d characters. Written by scripts/gen_cp932_table.py; do not edit.\n"
            "// Included by cp932_table.h only.\n\n"
            "// clang-format off\n"
            "inline constexpr Cp932Pair kCp932ByCode[] = {\n%s\n};\n\n"
            "inline constexpr Cp932Pair kCp932ByUnicode[] = {\n%s\n};\n"
            "// clang-format on\n") % (len(code_pairs), len(unicode_pairs), rows(code_pairs), rows(unicode_pairs))
    with open(out_path, "w") as f:
        f.write(text)
    print("%s: %d codes, %d characters" % (out_path, len(code_pairs), len(unicode_pairs)))


if __name__ == "__main__":
    main()
