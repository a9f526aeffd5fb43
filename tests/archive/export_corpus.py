"""Shared set-up of the export tests: the fixture corpus as Shift-JIS logs,
a home and configuration of their own, and runs of the real program.

The fixture logs (tests/fixtures/sessions, tests/fixtures/pages) are UTF-8
with "\\b" for a backspace byte; they are written here as the service wrote
them (CP932, CR LF). The demo log of samples/ and one log made here (a
message whose text has lines that begin with "From ") join them.
"""

import glob
import json
import os
import shutil
import subprocess
import tempfile

BIN = os.environ.get("ROVA_BIN", "")
FIXTURES = os.environ.get("ROVA_FIXTURES", "")
SRC = os.environ.get("ROVA_SRC", "")

# A forum message whose text would end an mbox message if it were not quoted.
QUOTING_LOG = "\n".join([
    "＜ＦＭ初心者フォーラム＞ FMYS",
    "FORUM>MES 3",
    "- MES(03):雑談の部屋",
    "001/001   PXA01234  山田太郎        　Fromで始まる行",
    "(03)  95/01/02 12:34",
    "From the station it is a short walk.",
    ">From here too.",
    "=?UTF-8?B?not a word?= stays as it is",
    "",
]) + "\n"


def sjis_log(text):
    return text.replace("\\b", "\b").replace("\n", "\r\n").encode("cp932")


class Corpus:
    """A scratch directory with the logs, a HOME and a ROVA.CFG."""

    def __init__(self):
        assert BIN and FIXTURES and SRC, "ROVA_BIN, ROVA_FIXTURES and ROVA_SRC must be set"
        self.dir = tempfile.mkdtemp(prefix="rova-export-")
        self.logs_dir = os.path.join(self.dir, "logs")
        os.makedirs(self.logs_dir)
        self.logs = []
        for src in sorted(glob.glob(os.path.join(FIXTURES, "sessions", "*.txt")) +
                          glob.glob(os.path.join(FIXTURES, "pages", "*.txt"))):
            name = os.path.splitext(os.path.basename(src))[0] + ".log"
            with open(src, encoding="utf-8") as f:
                self.add(name, sjis_log(f.read()))
        shutil.copy2(os.path.join(SRC, "samples", "DEMO.LOG"), os.path.join(self.logs_dir, "demo.log"))
        self.logs.append(os.path.join(self.logs_dir, "demo.log"))
        self.add("quoting.log", sjis_log(QUOTING_LOG))
        self.home = os.path.join(self.dir, "home")
        for d in ("home", "config/rova", "data"):
            os.makedirs(os.path.join(self.dir, d), exist_ok=True)
        # The sample configuration: the forum opening lines, read tracking on.
        shutil.copy2(os.path.join(SRC, "samples", "ROVA.CFG"), os.path.join(self.dir, "config", "rova", "ROVA.CFG"))
        self.env = dict(os.environ)
        self.env.update(HOME=self.home, XDG_CONFIG_HOME=os.path.join(self.dir, "config"),
                        XDG_DATA_HOME=os.path.join(self.dir, "data"), LANG="C.UTF-8")

    def add(self, name, data):
        path = os.path.join(self.logs_dir, name)
        with open(path, "wb") as f:
            f.write(data)
        self.logs.append(path)
        return path

    def run(self, args, cwd=None, check=True):
        res = subprocess.run([BIN] + args, env=self.env, cwd=cwd or self.dir, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, timeout=120)
        if check and res.returncode != 0:
            raise AssertionError("rova %s: exit %d: %s" % (" ".join(args), res.returncode,
                                                           res.stderr.decode(errors="replace")))
        return res

    def jsonl(self, logs):
        out = self.run(["--export", "jsonl"] + logs).stdout.decode("utf-8")
        return [json.loads(line) for line in out.splitlines()]

    def cleanup(self):
        shutil.rmtree(self.dir, ignore_errors=True)
