#!/usr/bin/env python3
"""The export benchmark: how long `rova --export` takes for a large log in
each format, and how much memory it needs, beside iconv of the same file.

One run builds the program (Release, without tests) unless --rova names one,
writes the log with bench/genlog/genlog.py unless --log names one (seed 1995,
20 MB), and then times, side by side and in turn, on the same file:

  jsonl    rova --export jsonl -m LOG > /dev/null
  mbox     rova --export mbox -m LOG > /dev/null
  maildir  rova --export maildir --output DIR -m LOG   (DIR removed before each run)
  html     rova --export html --output DIR -m LOG      (DIR removed before each run)
  iconv    iconv -f CP932 -t UTF-8 LOG > /dev/null

Each is run --runs times (default 5), interleaved, under /usr/bin/time -v
(Debian package `time`), which gives the peak memory. The median wall time
and the largest peak are reported, with the size of what each export wrote.
The program runs with a HOME of its own, so no user configuration is read.

    export_bench.py [--runs N] [--log FILE] [--rova BIN] [--markdown]
"""

import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))


def build_rova(build_dir):
    for cmd in (["cmake", "-S", ROOT, "-B", build_dir, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
                 "-DROVA_TESTS=OFF"],
                ["cmake", "--build", build_dir, "--target", "rova"]):
        res = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        if res.returncode != 0:
            sys.stderr.write(res.stdout.decode(errors="replace")[-4000:])
            sys.exit("building rova failed: " + " ".join(cmd))
    return os.path.join(build_dir, "rova")


def timed(cmd, env, cwd, stdout_path):
    """Runs cmd under /usr/bin/time -v: (wall seconds, peak KiB)."""
    with tempfile.NamedTemporaryFile("r", suffix=".time") as report:
        t0 = time.perf_counter()
        with open(stdout_path, "wb") as out:
            res = subprocess.run(["/usr/bin/time", "-v", "-o", report.name] + cmd, stdout=out,
                                 stderr=subprocess.PIPE, env=env, cwd=cwd)
        wall = time.perf_counter() - t0
        text = report.read()
    if res.returncode != 0:
        sys.exit("%s failed (%d): %s" % (" ".join(cmd), res.returncode, res.stderr.decode(errors="replace")))
    rss = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", text).group(1))
    return wall, rss


def size_of(path):
    if os.path.isfile(path):
        return os.path.getsize(path), 1
    total = files = 0
    for d, _, fs in os.walk(path):
        for f in fs:
            total += os.path.getsize(os.path.join(d, f))
            files += 1
    return total, files


def main(argv):
    work = tempfile.mkdtemp(prefix="rova-export-bench-")
    try:
        return run(argv, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def run(argv, work):
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--log", help="the log to export (default: a fresh 20 MB log from genlog.py)")
    ap.add_argument("--rova", help="the program to time (default: a Release build in build-bench/)")
    ap.add_argument("--markdown", action="store_true", help="print the results as a Markdown table")
    a = ap.parse_args(argv)

    if not os.path.exists("/usr/bin/time"):
        sys.exit("/usr/bin/time is missing (Debian package: time)")
    rova = os.path.abspath(a.rova) if a.rova else build_rova(os.path.join(ROOT, "build-bench"))
    log = a.log
    if not log:
        print("writing the log...", file=sys.stderr)
        log = os.path.join(work, "LOAD.LOG")
        subprocess.run([sys.executable, os.path.join(ROOT, "bench", "genlog", "genlog.py"), "-o", log],
                       check=True)
    log = os.path.abspath(log)

    home = os.path.join(work, "home")
    os.makedirs(home, exist_ok=True)
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
               XDG_DATA_HOME=os.path.join(home, ".local", "share"), LANG="C.UTF-8")
    out_dir = os.path.join(work, "out")
    sink = os.path.join(work, "stdout")
    commands = {
        "rova --export jsonl": ([rova, "--export", "jsonl", "-m", log], sink),
        "rova --export mbox": ([rova, "--export", "mbox", "-m", log], sink),
        "rova --export maildir": ([rova, "--export", "maildir", "--output", out_dir, "-m", log], out_dir),
        "rova --export html": ([rova, "--export", "html", "--output", out_dir, "-m", log], out_dir),
        "iconv CP932 to UTF-8": (["iconv", "-f", "CP932", "-t", "UTF-8", log], sink),
    }
    results = {name: [] for name in commands}
    written = {}
    for _ in range(a.runs):
        for name, (cmd, output) in commands.items():
            shutil.rmtree(out_dir, ignore_errors=True)
            results[name].append(timed(cmd, env, home, sink if output == sink else os.devnull))
            written[name] = size_of(output)
    shutil.rmtree(out_dir, ignore_errors=True)

    size = os.path.getsize(log)
    med = {name: (statistics.median(r[0] for r in rs), max(r[1] for r in rs)) for name, rs in results.items()}
    iconv_wall = med["iconv CP932 to UTF-8"][0]
    print("log: %s, %d bytes, %d runs each" % (log, size, a.runs))
    if a.markdown:
        print()
        print("| command | median wall (s) | / iconv | peak RSS (KiB) | written |")
        print("|---|---:|---:|---:|---:|")
    for name, (wall, rss) in med.items():
        nbytes, files = written[name]
        what = "%.1f MB" % (nbytes / 1e6) + ("" if files == 1 else " in %d files" % files)
        if a.markdown:
            print("| `%s` | %.3f | %.2f | %d | %s |" % (name, wall, wall / iconv_wall, rss, what))
        else:
            print("%-24s wall %7.3f s  (%.2f x iconv)  peak %8d KiB  wrote %s" %
                  (name, wall, wall / iconv_wall, rss, what))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
