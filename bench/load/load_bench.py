#!/usr/bin/env python3
"""The full-load benchmark: how long ROVA takes to read a large log.

One run builds the program (Release, without tests) unless --rova names
one, writes the log with bench/genlog/genlog.py unless --log names one, and
then times, side by side and in turn, on the same file:

  rova   rova --dump-titles -m -M LOG > /dev/null   (the whole load, every title)
  wc     wc -l LOG > /dev/null                       (reading the bytes once)
  iconv  iconv -f CP932 -t UTF-8 LOG > /dev/null     (decoding the bytes once)

Each is run --runs times (default 5), interleaved, under /usr/bin/time -v,
which gives the peak memory (maximum resident set size). The median wall
time of each is reported, and the goal is checked: a full load in less than
half of iconv's time. -m and -M keep the title cache out of it, so every run
parses the whole log; the program runs with a HOME of its own, so no user
configuration is read.

    load_bench.py [--runs N] [--log FILE] [--rova BIN] [--markdown]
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


def timed(cmd, env, cwd):
    """Runs cmd under /usr/bin/time -v: (wall seconds, user+sys seconds, peak KiB)."""
    with tempfile.NamedTemporaryFile("r", suffix=".time") as report:
        t0 = time.perf_counter()
        with open(os.devnull, "wb") as null:
            res = subprocess.run(["/usr/bin/time", "-v", "-o", report.name] + cmd, stdout=null,
                                 stderr=subprocess.PIPE, env=env, cwd=cwd)
        wall = time.perf_counter() - t0
        text = report.read()
    if res.returncode != 0:
        sys.exit("%s failed (%d): %s" % (cmd[0], res.returncode, res.stderr.decode(errors="replace")))
    user = float(re.search(r"User time \(seconds\): ([\d.]+)", text).group(1))
    sys_ = float(re.search(r"System time \(seconds\): ([\d.]+)", text).group(1))
    rss = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", text).group(1))
    return wall, user + sys_, rss


def count_titles(rova, log, env, cwd):
    out = subprocess.run([rova, "--dump-titles", "-m", "-M", log], stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL, env=env, cwd=cwd, check=True).stdout
    return out.count(b"\n")


def main(argv):
    work = tempfile.mkdtemp(prefix="rova-load-")
    try:
        return run(argv, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def run(argv, work):
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--log", help="the log to load (default: a fresh 20 MB log from genlog.py)")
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

    commands = {
        "rova --dump-titles": [rova, "--dump-titles", "-m", "-M", log],
        "wc -l": ["wc", "-l", log],
        "iconv CP932 to UTF-8": ["iconv", "-f", "CP932", "-t", "UTF-8", log],
    }
    results = {name: [] for name in commands}
    for _ in range(a.runs):
        for name, cmd in commands.items():
            results[name].append(timed(cmd, env, home))

    size = os.path.getsize(log)
    titles = count_titles(rova, log, env, home)
    med = {name: (statistics.median(r[0] for r in rs), statistics.median(r[1] for r in rs),
                  max(r[2] for r in rs)) for name, rs in results.items()}
    rova_wall = med["rova --dump-titles"][0]
    iconv_wall = med["iconv CP932 to UTF-8"][0]

    print("log: %s, %d bytes, %d title records, %d runs each" % (log, size, titles, a.runs))
    if a.markdown:
        print()
        print("| command | median wall (s) | median user+sys (s) | peak RSS (KiB) |")
        print("|---|---:|---:|---:|")
        for name, (wall, cpu, rss) in med.items():
            print("| `%s` | %.3f | %.3f | %d |" % (name, wall, cpu, rss))
        print()
    else:
        for name, (wall, cpu, rss) in med.items():
            print("%-22s wall %7.3f s   cpu %7.3f s   peak %8d KiB" % (name, wall, cpu, rss))
    ratio = rova_wall / iconv_wall if iconv_wall else float("inf")
    verdict = "met" if ratio < 0.5 else "NOT met"
    print("load / iconv = %.2f (goal: below 0.50): %s" % (ratio, verdict))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
