#!/usr/bin/env python3
"""--export with several workers writes exactly what one process writes:
the same JSON Lines (loads numbered in list order), the same mbox, the same
Maildir tree, whether the output goes to standard output or to a file, from
file arguments or a list file; and bad worker counts are refused.
"""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from export_corpus import Corpus  # noqa: E402


def tree(root):
    """Every file under root: relative path -> bytes."""
    out = {}
    for d, _, files in os.walk(root):
        for f in files:
            p = os.path.join(d, f)
            with open(p, "rb") as fh:
                out[os.path.relpath(p, root)] = fh.read()
    return out


class ExportJobs(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.c = Corpus()
        # An empty log is left out of the list; the others keep their order
        # (the list is sorted by name, not by argument order).
        cls.c.add("empty.log", b"")
        cls.logs = list(reversed(cls.c.logs))

    @classmethod
    def tearDownClass(cls):
        cls.c.cleanup()

    def export(self, fmt, jobs, extra=(), logs=None):
        return self.c.run(["--export", fmt, "--jobs=%d" % jobs] + list(extra) + (logs or self.logs))

    def test_stream_formats_are_the_same_with_workers(self):
        for fmt in ("jsonl", "mbox"):
            with self.subTest(fmt=fmt):
                one = self.export(fmt, 1).stdout
                self.assertGreater(len(one), 10000)
                for jobs in (2, 5, 64):
                    self.assertEqual(self.export(fmt, jobs).stdout, one, "jobs=%d" % jobs)
        loads = [int(line.split(b'"load":')[1].split(b",")[0]) for line in self.export("jsonl", 4).stdout.splitlines()]
        self.assertEqual(sorted(set(loads)), list(range(1, len(self.c.logs))))  # all but the empty log
        self.assertEqual(loads, sorted(loads))

    def test_output_file_and_list_file(self):
        one = self.export("jsonl", 1).stdout
        target = os.path.join(self.c.dir, "out.jsonl")
        self.export("jsonl", 3, ["--output", target])
        with open(target, "rb") as f:
            self.assertEqual(f.read(), one)
        listing = os.path.join(self.c.dir, "logs.lst")
        with open(listing, "w") as f:
            f.write("\n".join(self.logs) + "\n")
        self.assertEqual(self.c.run(["--export", "jsonl", "--jobs=3", "-a", listing]).stdout, one)
        # Nothing of the workers is left in the temporary directory.
        tmp = os.path.join(self.c.dir, "tmp")
        os.makedirs(tmp, exist_ok=True)
        env = dict(self.c.env, TMP=tmp)
        saved, self.c.env = self.c.env, env
        try:
            self.assertEqual(self.export("mbox", 4).stdout, self.export("mbox", 1).stdout)
        finally:
            self.c.env = saved
        self.assertEqual(os.listdir(tmp), [])

    def test_maildir_is_the_same_with_workers(self):
        trees = []
        for jobs in (1, 4):
            root = os.path.join(self.c.dir, "maildir-%d" % jobs)
            self.export("maildir", jobs, ["--output", root])
            trees.append(tree(root))
        self.assertGreater(len(trees[0]), 20)
        self.assertEqual(trees[1], trees[0])

    def test_a_start_up_notice_is_given_once(self):
        # Without a ROVA.CFG the notice comes from the parent alone, not
        # once more from every worker.
        empty = os.path.join(self.c.dir, "no-config")
        os.makedirs(empty, exist_ok=True)
        saved, self.c.env = self.c.env, dict(self.c.env, XDG_CONFIG_HOME=empty)
        try:
            res = self.c.run(["--export", "jsonl", "--jobs=3"] + self.logs, cwd=empty)
        finally:
            self.c.env = saved
        self.assertEqual(res.stderr.decode().count("ROVA.CFGﾌｧｲﾙが見つかりません"), 1, res.stderr.decode())
        self.assertGreater(len(res.stdout), 10000)

    def test_bad_worker_counts(self):
        for args, env, text in [
            (["--jobs=0"], {}, "--jobs needs a number"),
            (["--jobs=x"], {}, "--jobs needs a number"),
            ([], {"ROVA_JOBS": "none"}, "ROVA_JOBS needs a number"),
        ]:
            with self.subTest(args=args, env=env):
                saved, self.c.env = self.c.env, dict(self.c.env, **env)
                try:
                    res = self.c.run(["--export", "jsonl"] + args + self.logs, check=False)
                finally:
                    self.c.env = saved
                self.assertEqual(res.returncode, 2)
                self.assertIn(text, res.stderr.decode())
                self.assertEqual(res.stdout, b"")


if __name__ == "__main__":
    unittest.main()
