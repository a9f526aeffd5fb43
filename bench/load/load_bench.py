#!/usr/bin/env python3
"""The full-load benchmark: how long ROVA takes to read a large log.

One run builds the program (Release, without tests) unless --rova names
one, writes the log with bench/genlog/genlog.py unless --log names one, and
then times, side by side and in turn, on the same file:

  rova   rova --dump-titles -m -M LOG > /dev/null   (the whole load, every title)
  wc     wc -l LOG > /dev/null                       (reading the bytes once)
  iconv  iconv -f CP932 -t UTF-8 LOG > /dev/null     (decoding the bytes once)

Each is run --runs times (default 5), interleaved; the wall time is taken
around the run and the processor time comes from the kernel's account of
the finished process. The median wall time of each is reported, and the
goal is checked: a full load in at most 0.4 of iconv's time. The peak
memory (maximum resident set size) of each is taken once more under
/usr/bin/time -v (Debian package time). -m and -M keep the title cache out of it, so every run
parses the whole log; the program runs with a HOME of its own that holds a
ROVA.CFG of defaults only, so no user configuration is read.

Speed must not change the result. The dump of the log (what --dump-titles
prints) is checked byte for byte:
  - against the digest below, which the unoptimised reader gave for the
    default log (seed 1995, 20 MB), when the default log is timed;
  - with --reference BIN or --reference-rev REV (a git revision, built in
    build-bench-ref/), against that program's dumps of the log and of a
    corpus: the demo log, the fixture logs of tests/ and three smaller
    generated logs, each with the default settings and with the demo
    configuration (samples/ROVA.CFG).

Peak memory is also taken for the default log's first 5 and 10 MB (the same
generator with smaller sizes), to show how it grows with the log.

    load_bench.py [--runs N] [--log FILE] [--rova BIN] [--markdown]
                  [--reference BIN | --reference-rev REV]
"""

import argparse
import glob
import hashlib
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
GENLOG = os.path.join(ROOT, "bench", "genlog", "genlog.py")
GOAL = 0.40

# sha256 of `rova --dump-titles -m -M` of the default log (genlog.py, seed
# 1995, 20 MB) as the reader gave it before any of the speed-ups, at commit
# e544d30 (line by line through log_gets and con_clean_line, every
# recognizer on every line).
REFERENCE_DUMP_SHA256 = "70a7e6ec32ee078e9ad3560d16badcb87652dda15a0610033909f5b1d835e40a"


def build_rova(src, build_dir):
    for cmd in (["cmake", "-S", src, "-B", build_dir, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
                 "-DROVA_TESTS=OFF"],
                ["cmake", "--build", build_dir, "--target", "rova"]):
        res = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        if res.returncode != 0:
            sys.stderr.write(res.stdout.decode(errors="replace")[-4000:])
            sys.exit("building rova failed: " + " ".join(cmd))
    return os.path.join(build_dir, "rova")


def build_revision(rev):
    """Builds revision rev of this repository in build-bench-ref/ (its
    sources in build-bench-ref/src, made afresh each time)."""
    top = os.path.join(ROOT, "build-bench-ref")
    src = os.path.join(top, "src")
    shutil.rmtree(src, ignore_errors=True)
    os.makedirs(src)
    archive = subprocess.run(["git", "-C", ROOT, "archive", rev], stdout=subprocess.PIPE)
    if archive.returncode != 0:
        sys.exit("git archive %s failed" % rev)
    subprocess.run(["tar", "-x", "-C", src], input=archive.stdout, check=True)
    return build_rova(src, os.path.join(top, "build"))


def timed(cmd, env, cwd):
    """Runs cmd: (wall seconds, user+sys seconds). The processor time is the
    kernel's account of the finished child (wait4), so that no timing
    program stands between."""
    with open(os.devnull, "wb") as null:
        t0 = time.perf_counter()
        p = subprocess.Popen(cmd, stdout=null, stderr=subprocess.DEVNULL, env=env, cwd=cwd)
        _, status, usage = os.wait4(p.pid, 0)
        wall = time.perf_counter() - t0
    p.returncode = os.waitstatus_to_exitcode(status)
    if p.returncode != 0:
        sys.exit("%s failed (%d)" % (cmd[0], p.returncode))
    return wall, usage.ru_utime + usage.ru_stime


def peak_kib(cmd, env, cwd):
    """The peak memory (maximum resident set size) of cmd, from /usr/bin/time -v."""
    with tempfile.NamedTemporaryFile("r", suffix=".time") as report:
        with open(os.devnull, "wb") as null:
            subprocess.run(["/usr/bin/time", "-v", "-o", report.name] + cmd, stdout=null, stderr=subprocess.DEVNULL,
                           env=env, cwd=cwd, check=True)
        return int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", report.read()).group(1))


def dump(rova, log, env, cwd):
    return subprocess.run([rova, "--dump-titles", "-m", "-M", log], stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL, env=env, cwd=cwd, check=True).stdout


def fixture_bytes(text):
    """A fixture of tests/ (UTF-8 with the escapes \\r \\n \\b \\t \\0 \\\\ \\xHH) as Shift-JIS."""
    out = bytearray()
    run = []
    i = 0
    while i < len(text):
        c = text[i]
        if c != "\\" or i + 1 >= len(text):
            run.append(c)
            i += 1
            continue
        out += "".join(run).encode("cp932", errors="replace")
        run = []
        e = text[i + 1]
        i += 2
        if e == "x":
            out.append(int(text[i:i + 2], 16))
            i += 2
        else:
            out += {"r": b"\r", "n": b"\n", "b": b"\b", "t": b"\t", "0": b"\0", "\\": b"\\"}.get(
                e, b"\\" + e.encode())
    out += "".join(run).encode("cp932", errors="replace")
    return bytes(out)


def corpus(work):
    """The logs the reference check runs over."""
    d = os.path.join(work, "corpus")
    os.makedirs(d)
    logs = [os.path.join(ROOT, "samples", "DEMO.LOG"), os.path.join(ROOT, "tests", "fixtures", "scripts", "board.log")]
    logs += sorted(glob.glob(os.path.join(ROOT, "tests", "fuzz", "seeds", "read_fuzz", "*")))
    for f in sorted(glob.glob(os.path.join(ROOT, "tests", "fixtures", "*", "*.txt"))):
        if os.path.basename(os.path.dirname(f)) not in ("sessions", "pages", "reader"):
            continue
        out = os.path.join(d, os.path.basename(os.path.dirname(f)) + "_" + os.path.basename(f) + ".LOG")
        with open(f, encoding="utf-8") as src, open(out, "wb") as dst:
            dst.write(fixture_bytes(src.read()))
        logs.append(out)
    for seed in (1, 2, 3):
        out = os.path.join(d, "GEN%d.LOG" % seed)
        subprocess.run([sys.executable, GENLOG, "-s", str(seed), "-b", "2000000", "-o", out], check=True,
                       stderr=subprocess.DEVNULL)
        logs.append(out)
    return logs


def check_against(rova, reference, logs, env, home):
    """Dumps of every log with both programs, in both configurations: the logs that differ."""
    differ = []
    for cwd in (home, os.path.join(ROOT, "samples")):
        for log in logs:
            if dump(rova, log, env, cwd) != dump(reference, log, env, cwd):
                differ.append("%s (run in %s)" % (log, cwd))
    return differ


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
    ref = ap.add_mutually_exclusive_group()
    ref.add_argument("--reference", help="a program whose dumps the timed one must reproduce")
    ref.add_argument("--reference-rev", help="the same, built from this git revision")
    a = ap.parse_args(argv)

    if not os.path.exists("/usr/bin/time"):
        sys.exit("/usr/bin/time is missing (Debian package: time)")
    rova = os.path.abspath(a.rova) if a.rova else build_rova(ROOT, os.path.join(ROOT, "build-bench"))
    reference = os.path.abspath(a.reference) if a.reference else (
        build_revision(a.reference_rev) if a.reference_rev else None)
    log = a.log
    sizes = []
    if not log:
        print("writing the logs...", file=sys.stderr)
        for mb in (5, 10, 20):
            path = os.path.join(work, "LOAD%d.LOG" % mb)
            subprocess.run([sys.executable, GENLOG, "-o", path, "-b", str(mb * 1000 * 1000)], check=True,
                           stderr=subprocess.DEVNULL)
            sizes.append(path)
        log = sizes[-1]
    log = os.path.abspath(log)

    home = os.path.join(work, "home")
    os.makedirs(os.path.join(home, ".config", "rova"))
    with open(os.path.join(home, ".config", "rova", "ROVA.CFG"), "wb") as f:
        f.write(b";1.80\r\n")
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
    peaks = {name: peak_kib(cmd, env, home) for name, cmd in commands.items()}

    size = os.path.getsize(log)
    out = dump(rova, log, env, home)
    titles = out.count(b"\n")
    med = {name: (statistics.median(r[0] for r in rs), statistics.median(r[1] for r in rs), peaks[name])
           for name, rs in results.items()}
    rova_wall = med["rova --dump-titles"][0]
    iconv_wall = med["iconv CP932 to UTF-8"][0]
    load_avg = os.getloadavg()[0]

    print("log: %s, %d bytes, %d title records, %d runs each, load average %.1f"
          % (log, size, titles, a.runs, load_avg))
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
    print("load / iconv = %.3f (goal: at most %.2f): %s" % (ratio, GOAL, "met" if ratio <= GOAL else "NOT met"))

    if sizes:
        by_size = []
        for path in sizes:
            rss = peak_kib([rova, "--dump-titles", "-m", "-M", path], env, home)
            by_size.append("%d MB: %d KiB (%d titles)" % (round(os.path.getsize(path) / 1e6), rss,
                                                         dump(rova, path, env, home).count(b"\n")))
        print("rova peak RSS by log size: " + ", ".join(by_size))

    digest = hashlib.sha256(out).hexdigest()
    if not a.log:
        same = digest == REFERENCE_DUMP_SHA256
        print("dump of the log: %s the unoptimised reader's (sha256 %s)"
              % ("identical to" if same else "DIFFERENT from", digest[:16]))
        if not same:
            return 1
    if reference:
        logs = [log] + corpus(work)
        differ = check_against(rova, reference, logs, env, home)
        print("dumps against %s: %d of %d identical" % (reference, 2 * len(logs) - len(differ), 2 * len(logs)))
        for d in differ:
            print("  DIFFERENT: " + d)
        if differ:
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
