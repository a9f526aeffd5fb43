#!/usr/bin/env python3
"""The build installed with cmake --install into a prefix of its own, and
packaged with CPack as a .deb: the program runs from the prefix, the man
page is the one in docs/, the guide, the sample configuration and the demo
log are there, and the package holds the same files and names its
libraries.
"""

import glob
import gzip
import os
import re
import shutil
import subprocess
import tempfile
import unittest

BUILD = os.environ.get("ROVA_BUILD", "")
SRC = os.environ.get("ROVA_SRC", "")

WANT = [
    "bin/rova",
    "share/man/man1/rova.1.gz",
    "share/doc/rova/README.md",
    "share/doc/rova/command_line.md",
    "share/doc/rova/export.md",
    "share/doc/rova/keys.md",
    "share/doc/rova/examples/ROVA.CFG",
    "share/doc/rova/examples/DEMO.LOG",
    "share/doc/rova/examples/keys-pager.cfg",
]


class InstallAndPackage(unittest.TestCase):
    def setUp(self):
        self.assertTrue(BUILD and SRC, "ROVA_BUILD and ROVA_SRC must be set")
        self.dir = tempfile.mkdtemp(prefix="rova-install-")

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def test_cmake_install_into_a_prefix(self):
        prefix = os.path.join(self.dir, "prefix")
        subprocess.run(["cmake", "--install", BUILD, "--prefix", prefix], check=True, stdout=subprocess.DEVNULL)
        for f in WANT:
            self.assertTrue(os.path.isfile(os.path.join(prefix, f)), f)
        res = subprocess.run([os.path.join(prefix, "bin", "rova"), "--version"], stdout=subprocess.PIPE, check=True)
        self.assertEqual(res.stdout, b"ROVA 4.61H\n")
        with gzip.open(os.path.join(prefix, "share/man/man1/rova.1.gz")) as f, open(os.path.join(SRC, "docs", "rova.1"), "rb") as g:
            self.assertEqual(f.read(), g.read())
        with open(os.path.join(prefix, "share/doc/rova/examples/ROVA.CFG"), "rb") as f, \
                open(os.path.join(SRC, "samples", "ROVA.CFG"), "rb") as g:
            self.assertEqual(f.read(), g.read())

    def test_the_man_page_names_every_long_option_of_the_help(self):
        res = subprocess.run([os.path.join(BUILD, "rova"), "--help"], stdout=subprocess.PIPE, check=True)
        with open(os.path.join(SRC, "docs", "rova.1"), encoding="utf-8") as f:
            page = f.read().replace("\\-", "-")
        options = set(re.findall(r"(?<![\w-])--[a-z][a-z-]*", res.stdout.decode()))
        self.assertGreaterEqual(options, {"--help", "--version", "--dump-titles", "--grep", "--export", "--output"})
        for opt in options:
            self.assertTrue(opt in page, opt + " is not in docs/rova.1")

    def test_a_debian_package(self):
        for tool in ("cpack", "dpkg-deb", "dpkg-shlibdeps"):
            self.assertIsNotNone(shutil.which(tool), tool + " is missing")
        out = os.path.join(self.dir, "pkg")
        subprocess.run(["cpack", "-G", "DEB", "--config", os.path.join(BUILD, "CPackConfig.cmake"), "-B", out],
                       check=True, stdout=subprocess.DEVNULL)
        debs = glob.glob(os.path.join(out, "*.deb"))
        self.assertEqual(len(debs), 1, debs)
        listing = subprocess.run(["dpkg-deb", "-c", debs[0]], stdout=subprocess.PIPE, check=True).stdout.decode()
        for f in WANT:
            self.assertIn("./usr/" + f, listing)
        fields = subprocess.run(["dpkg-deb", "-f", debs[0], "Package", "Version", "Depends"], stdout=subprocess.PIPE,
                                check=True).stdout.decode()
        self.assertIn("Package: rova", fields)
        self.assertIn("Version: 4.61H", fields)
        self.assertIn("libc6", fields)
        self.assertIn("libtinfo", fields)  # terminfo is all the program takes of curses


if __name__ == "__main__":
    unittest.main(verbosity=2)
