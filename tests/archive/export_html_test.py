#!/usr/bin/env python3
"""The fixture corpus exported as an HTML site by the real program: every
page passes tidy without a warning, every link leads somewhere, a comment
links to the message it comments on as JSON Lines says, and one room page
drawn by headless Chromium at a phone's width shows text and no content
cut off at the right edge.

tidy (Debian package tidy) and chromium (Debian package chromium) must be
installed: without them these tests fail, they are not skipped.
"""

import html.parser
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from export_corpus import Corpus  # noqa: E402

PHONE_WIDTH = 390


class Page(html.parser.HTMLParser):
    """The ids, links and comment-to links of a page."""

    def __init__(self):
        super().__init__()
        self.ids, self.hrefs, self.parent_links = set(), [], {}
        self._article = None
        self._in_comment_to = False

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if "id" in a:
            self.ids.add(a["id"])
        if tag == "article":
            self._article = a.get("id")
        if tag == "a" and "href" in a:
            self.hrefs.append(a["href"])
            if self._in_comment_to:
                self.parent_links[self._article] = a["href"]
        if tag == "p":
            self._in_comment_to = False

    def handle_data(self, data):
        if self._article and data.startswith("コメント先 / comment to"):
            self._in_comment_to = True

    def handle_endtag(self, tag):
        if tag == "p":
            self._in_comment_to = False
        if tag == "article":
            self._article = None


def png_pixels(path):
    """Width, height and rows of (r, g, b) of an 8-bit RGB or RGBA PNG."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    pos, idat, width = 8, b"", 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, color = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and color in (2, 6), "PNG type %d/%d" % (depth, color)
            bpp = 3 if color == 2 else 4
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * bpp
    rows, prev = [], bytearray(stride)
    for y in range(height):
        ftype, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - bpp] if i >= bpp else 0
            up, ul = prev[i], prev[i - bpp] if i >= bpp else 0
            if ftype == 1:
                line[i] = (line[i] + left) & 255
            elif ftype == 2:
                line[i] = (line[i] + up) & 255
            elif ftype == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif ftype == 4:
                p = left + up - ul
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - ul)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else ul)) & 255
        rows.append([tuple(line[x * bpp:x * bpp + 3]) for x in range(width)])
        prev = line
    return width, height, rows


class ExportHtml(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.c = Corpus()
        cls.site = os.path.join(cls.c.dir, "site")
        cls.c.run(["--export", "html", "--output", cls.site] + cls.c.logs)
        cls.records = cls.c.jsonl(cls.c.logs)
        cls.pages = sorted(n for n in os.listdir(cls.site) if n.endswith(".html"))

    @classmethod
    def tearDownClass(cls):
        cls.c.cleanup()

    def test_every_page_passes_tidy(self):
        tidy = shutil.which("tidy")
        self.assertIsNotNone(tidy, "tidy is missing (Debian package tidy)")
        self.assertGreater(len(self.pages), 20)
        for name in self.pages:
            res = subprocess.run([tidy, "-quiet", "-errors", "--show-warnings", "yes", "-utf8",
                                  os.path.join(self.site, name)], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            self.assertEqual(res.returncode, 0, "%s: %s" % (name, res.stderr.decode(errors="replace")))

    def test_links_lead_somewhere_and_comments_to_their_parents(self):
        parsed = {}
        for name in self.pages:
            p = Page()
            with open(os.path.join(self.site, name), encoding="utf-8") as f:
                p.feed(f.read())
            parsed[name] = p
        linked = set()
        for name, p in parsed.items():
            for href in p.hrefs:
                target, _, anchor = href.partition("#")
                target = target or name
                self.assertIn(target, parsed, "%s links to %s" % (name, href))
                if anchor:
                    self.assertIn(anchor, parsed[target].ids, "%s links to %s" % (name, href))
                linked.add(target)
        self.assertEqual(linked | {"index.html"}, set(self.pages))

        # A comment's link goes to the message it comments on, when that one
        # is on the page; the number is the one JSON Lines gives.
        demo = [r for r in self.records if r["file"].endswith("demo.log")]
        loads = {r["load"] for r in demo}
        self.assertEqual(len(loads), 1)
        page = parsed["%d-FRAIL.MES03.html" % loads.pop()]
        on_page = {r["msg_no"] for r in demo if r["folder"] == "FRAIL.MES03" and r["kind_name"] == "forum_message"}
        checked = 0
        for r in demo:
            if r["folder"] != "FRAIL.MES03" or r["kind_name"] != "forum_message":
                continue
            article = "m%d" % r["msg_no"]
            self.assertIn(article, page.ids)
            if r["ref_no"] in on_page:
                self.assertEqual(page.parent_links.get(article), "#m%d" % r["ref_no"], article)
                checked += 1
            else:
                self.assertNotIn(article, page.parent_links)
        self.assertGreaterEqual(checked, 3)

    def test_a_room_page_reads_on_a_phone(self):
        chromium = shutil.which("chromium") or shutil.which("chromium-browser")
        self.assertIsNotNone(chromium, "chromium is missing (Debian package chromium)")
        profile = tempfile.mkdtemp(prefix="rova-chromium-")
        shot = os.path.join(self.c.dir, "room.png")
        page = next(n for n in self.pages if n.endswith("-FRAIL.MES03.html"))
        args = [chromium, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                "--user-data-dir=" + profile, "--hide-scrollbars", "--window-size=%d,900" % PHONE_WIDTH,
                "--screenshot=" + shot, "file://" + os.path.join(self.site, page)]
        if os.geteuid() == 0:
            args.insert(1, "--no-sandbox")
        try:
            res = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
        finally:
            shutil.rmtree(profile, ignore_errors=True)
        self.assertTrue(os.path.exists(shot), res.stderr.decode(errors="replace")[-2000:])
        width, height, rows = png_pixels(shot)
        self.assertEqual(width, PHONE_WIDTH)
        background = rows[height - 1][width // 2]
        ink = sum(1 for row in rows for px in row if px != background)
        self.assertGreater(ink / (width * height), 0.03, "the page is blank")
        # Text in more than one colour: the links, the body, the message boxes.
        self.assertGreater(len({px for row in rows[::7] for px in row[::5]}), 8)
        # Nothing runs into the right edge: the page has a margin there all
        # the way down, so no line was cut off by the phone's width.
        for y, row in enumerate(rows):
            for x in range(width - 6, width):
                self.assertEqual(row[x], background, "ink at the right edge, row %d" % y)


if __name__ == "__main__":
    unittest.main(verbosity=2)
