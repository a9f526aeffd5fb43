#!/usr/bin/env python3
"""The fixture corpus exported by the real program as JSON Lines, mbox and
Maildir, read back with Python's json, mailbox and email modules: the same
titles as --dump-titles, the same messages in every format, thread links,
IDs that do not change between runs or places, and nothing written but the
export.
"""

import email
import email.header
import email.policy
import email.utils
import hashlib
import json
import mailbox
import os
import re
import shutil
import sys
import unittest
import warnings

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from export_corpus import Corpus  # noqa: E402

FIELDS = sorted([
    "format", "file", "load", "number", "kind", "kind_name", "flags", "flag_names", "line", "start", "end", "id",
    "msg_no", "ref_no", "room_field", "area_kind", "area_kind_name", "area_title", "area_id", "forum_id",
    "forum_name", "room", "room_name", "folder", "author_id", "author_name", "to_id", "to_name", "date", "time",
    "date_source", "message_id", "in_reply_to", "title", "subject", "content",
])


def unquote_mboxrd(body):
    return re.sub(r"(?m)^>(>*From )", r"\1", body)


def header_text(msg, name):
    value = msg.get(name)
    return None if value is None else str(email.header.make_header(email.header.decode_header(value)))


class ExportFormats(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        warnings.simplefilter("ignore", ResourceWarning)  # the mailbox module leaves files to the collector
        cls.c = Corpus()
        cls.records = cls.c.jsonl(cls.c.logs)
        cls.messages = [r for r in cls.records if r["message_id"]]

    @classmethod
    def tearDownClass(cls):
        cls.c.cleanup()

    def test_jsonl_is_the_dump_with_content(self):
        for log in self.c.logs:
            dump = self.c.run(["--dump-titles", log]).stdout.decode("utf-8").splitlines()
            want = []
            for line in dump:
                f = line.split("\t")
                if int(f[2], 16) & 0x0800 or f[1] == "255":
                    continue  # hidden records and the end of data are no titles of an export
                want.append((int(f[0]), int(f[1]), int(f[2], 16), int(f[3]), int(f[4]), int(f[5]), f[6] or None,
                             int(f[7]), int(f[8]), int(f[9]), f[10]))
            got = []
            records = self.c.jsonl([log])
            with open(log, "rb") as fh:
                raw = fh.read()
            for r in records:
                self.assertEqual(sorted(r), FIELDS)
                self.assertEqual(r["format"], 1)
                got.append((r["number"], r["kind"], r["flags"], r["line"], r["start"], r["end"], r["id"],
                            r["msg_no"] or 0, r["ref_no"] or 0, r["room_field"], r["title"]))
                # The content is the title's stretch of the log, whole.
                text = raw[r["start"]:r["end"]].decode("cp932").replace("\r", "")
                if "\b" not in text and r["start"] != r["end"]:
                    if not text.endswith("\n"):
                        text += "\n"
                    self.assertEqual(r["content"], text, "%s line %d" % (log, r["line"]))
                self.assertTrue(os.path.samefile(r["file"], log))
            self.assertEqual(got, want, log)

    def test_messages_carry_their_header_fields(self):
        by_id = {r["message_id"]: r for r in self.messages}
        r = by_id["<124.03.FRAIL@forum.rova.invalid>"]
        self.assertEqual((r["author_id"], r["author_name"], r["subject"]), ("PXB05678", "山田　花子", "Re:新型車両の試運転"))
        self.assertEqual((r["date"], r["time"], r["date_source"]), ("1995-03-11", "21:02", "header"))
        self.assertEqual(r["in_reply_to"], "<123.03.FRAIL@forum.rova.invalid>")
        self.assertEqual((r["forum_id"], r["forum_name"], r["room"], r["room_name"], r["folder"]),
                         ("FRAIL", "架空鉄道フォーラム", 3, "車両の話題", "FRAIL.MES03"))
        kinds = {r["kind_name"] for r in self.messages}
        for k in ("forum_message", "hp_message", "mail", "board_entry", "news_entry", "notice_entry",
                  "news_flash_entry", "forum_board_entry", "forum_news_entry", "own_mail_post"):
            self.assertIn(k, kinds)
        self.assertFalse({r["kind_name"] for r in self.records if not r["message_id"]} & kinds)

    def test_mbox_reads_back_as_the_same_messages(self):
        raw = self.c.run(["--export", "mbox"] + self.c.logs).stdout
        path = os.path.join(self.c.dir, "all.mbox")
        with open(path, "wb") as f:
            f.write(raw)
        box = mailbox.mbox(path)
        got = list(box)
        self.assertEqual(len(got), len(self.messages))
        for msg, r in zip(got, self.messages):
            self.check_message(msg, r, unquote=True)
        # Lines that begin with "From " are quoted one level more (mboxrd).
        text = raw.decode("utf-8")
        self.assertIn("\n>From the station it is a short walk.\n", text)
        self.assertIn("\n>>From here too.\n", text)

    def check_message(self, msg, r, unquote):
        parsed = email.message_from_bytes(msg.as_bytes(), policy=email.policy.default)
        self.assertEqual(parsed.defects, [], r["message_id"])
        self.assertEqual(msg["Message-ID"], r["message_id"])
        self.assertEqual(msg["In-Reply-To"], r["in_reply_to"])
        if r["in_reply_to"]:
            self.assertEqual(msg["References"].split()[-1], r["in_reply_to"])
        self.assertEqual(header_text(msg, "Subject"), r["subject"])
        when = email.utils.parsedate_to_datetime(msg["Date"])
        self.assertEqual(when.strftime("%Y-%m-%d"), r["date"])
        if r["time"]:
            self.assertEqual(when.strftime("%H:%M"), r["time"][:5])
        self.assertEqual(str(when.utcoffset()), "9:00:00")
        if r["author_name"] and r["author_id"]:
            name, addr = email.utils.parseaddr(str(parsed["From"]))
            self.assertEqual(name, r["author_name"])
            if "@" in r["author_id"]:  # a gateway mail: the record holds 8 bytes of the address
                self.assertTrue(addr.startswith(r["author_id"]) and len(addr) > 8, addr)
            else:
                self.assertEqual(addr, r["author_id"] + "@rova.invalid")
        self.assertEqual(msg.get_content_type(), "text/plain")
        self.assertEqual(msg.get_content_charset(), "utf-8")
        body = msg.get_payload(decode=True).decode("utf-8")
        self.assertEqual(unquote_mboxrd(body) if unquote else body, r["content"], r["message_id"])
        self.assertEqual(msg["X-ROVA-Folder"], r["folder"])
        if r["date_source"] != "header":
            self.assertEqual(msg["X-ROVA-Date-Inferred"], "yes")

    def test_maildir_reads_back_folder_by_folder(self):
        root = os.path.join(self.c.dir, "Maildir")
        self.c.run(["--export", "maildir", "--output", root] + self.c.logs)
        box = mailbox.Maildir(root, factory=None, create=False)
        want_folders = {r["folder"] for r in self.messages}
        self.assertEqual(set(box.list_folders()), want_folders)
        self.assertEqual(len(box), 0)  # everything is in a folder
        for folder in want_folders:
            sub = box.get_folder(folder)
            self.assertTrue(os.path.exists(os.path.join(root, "." + folder, "maildirfolder")))
            self.assertEqual(os.listdir(os.path.join(root, "." + folder, "tmp")), [])
            got = sorted((m["Message-ID"], m.get_payload(decode=True)) for m in sub)
            want = [r for r in self.messages if r["folder"] == folder]
            self.assertEqual(sorted(mid for mid, _ in got), sorted(r["message_id"] for r in want), folder)
            for key in sub.keys():
                msg = sub[key]
                self.assertEqual(msg.get_flags(), "S")
                r = next(r for r in want if r["message_id"] == msg["Message-ID"] and
                         r["content"].encode() == msg.get_payload(decode=True))
                self.check_message(msg, r, unquote=False)
        # Exporting again into the same Maildir adds nothing.
        before = sorted(os.path.relpath(os.path.join(d, f), root) for d, _, fs in os.walk(root) for f in fs)
        self.c.run(["--export", "maildir", "--output", root] + self.c.logs)
        after = sorted(os.path.relpath(os.path.join(d, f), root) for d, _, fs in os.walk(root) for f in fs)
        self.assertEqual(before, after)

    def test_ids_are_the_same_in_another_run_and_place(self):
        first = self.c.run(["--export", "mbox"] + self.c.logs).stdout
        self.assertEqual(self.c.run(["--export", "mbox"] + self.c.logs).stdout, first)
        other = Corpus()
        try:
            elsewhere = os.path.join(other.dir, "elsewhere")
            os.makedirs(elsewhere)
            logs = []
            for log in self.c.logs:
                logs.append(shutil.copy2(log, os.path.join(elsewhere, os.path.basename(log))))
            second = other.run(["--export", "mbox"] + logs).stdout
        finally:
            other.cleanup()

        def without_paths(data):
            return re.sub(rb"(?m)^X-ROVA-Log: .*\n( .*\n)*", b"", data)
        self.assertNotEqual(first, second)  # the paths differ
        self.assertEqual(without_paths(first), without_paths(second))

    def test_a_list_file_names_the_logs(self):
        lst = os.path.join(self.c.dir, "logs.lst")
        with open(lst, "w") as f:
            f.write("\n".join(self.c.logs[:3]) + "\n")
        via_list = self.c.run(["--export", "jsonl", "-a", lst]).stdout
        direct = self.c.run(["--export", "jsonl"] + self.c.logs[:3]).stdout
        self.assertEqual(via_list, direct)

    def test_nothing_but_the_export_is_written(self):
        def state():
            files = {}
            for base in (self.c.logs_dir, os.path.join(self.c.dir, "data"), self.c.home):
                for d, _, fs in os.walk(base):
                    for f in fs:
                        p = os.path.join(d, f)
                        with open(p, "rb") as fh:
                            files[p] = (hashlib.sha256(fh.read()).hexdigest(), os.stat(p).st_mtime_ns)
            return files
        before = state()
        # Read tracking by title cache (未=4) and by unread memory (未=1, the sample).
        cfg = os.path.join(self.c.dir, "config", "rova", "ROVA.CFG")
        with open(cfg, "rb") as f:
            sample = f.read()
        try:
            with open(cfg, "wb") as f:
                f.write(b";1.80\r\n\x96\xa2=4\r\n")
            for fmt in ("jsonl", "mbox"):
                self.c.run(["--export", fmt] + self.c.logs)
        finally:
            with open(cfg, "wb") as f:
                f.write(sample)
        self.c.run(["--export", "mbox"] + self.c.logs)
        self.assertEqual(state(), before)

    def test_errors_name_the_file_and_end_non_zero(self):
        missing = os.path.join(self.c.logs_dir, "none.log")
        res = self.c.run(["--export", "jsonl", self.c.logs[0], missing], check=False)
        self.assertEqual(res.returncode, 1)
        self.assertIn("NONE.LOG", res.stderr.decode().upper())
        self.assertEqual(res.stdout.decode().splitlines(), self.c.run(["--export", "jsonl", self.c.logs[0]]).stdout.decode().splitlines())

        in_the_way = os.path.join(self.c.dir, "a-file")
        with open(in_the_way, "w") as f:
            f.write("x")
        res = self.c.run(["--export", "maildir", "--output", in_the_way, self.c.logs[0]], check=False)
        self.assertEqual(res.returncode, 1)
        self.assertIn(in_the_way, res.stderr.decode())

        no_dir = os.path.join(self.c.dir, "no", "such", "dir", "out.mbox")
        res = self.c.run(["--export", "mbox", "--output", no_dir, self.c.logs[0]], check=False)
        self.assertEqual(res.returncode, 1)
        self.assertIn(no_dir, res.stderr.decode())

        for args in (["--export", "pdf", self.c.logs[0]], ["--export", "maildir", self.c.logs[0]],
                     ["--export", "jsonl"], ["--export"], ["--output", "x", self.c.logs[0]]):
            res = self.c.run(args, check=False)
            self.assertEqual(res.returncode, 2, args)
            self.assertTrue(res.stderr.strip(), args)
            self.assertEqual(res.stdout, b"", args)

    def test_the_output_option_writes_the_file(self):
        out = os.path.join(self.c.dir, "out.jsonl")
        self.c.run(["--export", "jsonl", "--output", out] + self.c.logs)
        with open(out, "rb") as f:
            self.assertEqual([json.loads(x) for x in f.read().decode().splitlines()], self.records)
        self.assertEqual([n for n in os.listdir(self.c.dir) if n.startswith(".rova-")], [])


if __name__ == "__main__":
    unittest.main(verbosity=2)
