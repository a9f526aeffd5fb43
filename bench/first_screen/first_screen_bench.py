#!/usr/bin/env python3
"""Time to the first screen: how soon ROVA shows a large log, side by side
with less opening the same file.

One run builds the program (Release, without tests) unless --rova names one,
writes a 20 MB log with bench/genlog/genlog.py unless --log names one, and
then starts each viewer, in turn and interleaved, in two ways:

  in a terminal: a fresh tmux session at 80x26 (the tests' terminal:
    tmux-256color, C.UTF-8); the time runs from the start of the session to
    the first capture-pane (polled every millisecond or two) that shows the
    first screen, so it includes tmux starting the program:
      rova   rova LOG    first screen = the banner on row 1 and a title on row 3
      less   less -f LOG first screen = the file name in the prompt on the last row
  on its own: on a pseudo-terminal of 80x26 that this script holds; the time
    runs from starting the program to the last byte it writes before it
    waits for a key (no output for 150 ms), and the output is checked to
    hold the first screen (rova's banner; less's prompt with the file name).
    Each start comes just after a clock second, so that rova's clock,
    redrawn at the next second, stays out of the quiet time.

For rova the bytes it has read by then (rchar of /proc/PID/io) and its peak
memory (VmHWM of /proc/PID/status) are reported too: the first screen must
not need the whole file. The goal is checked on the median times: the first
screen in at most the time of less. The full load (rova --dump-titles -m -M
LOG) is timed once for comparison.

The program runs with a HOME of its own and a ROVA.CFG with the defaults, so
no user configuration or read state is used.

    first_screen_bench.py [--runs N] [--log FILE] [--rova BIN] [--markdown]
"""

import argparse
import fcntl
import os
import pty
import select
import signal
import struct
import termios
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
TMUX_CONF = "set -g default-terminal tmux-256color\nset -g status off\nset -g escape-time 10\n"
TIMEOUT = 30.0
QUIET = 0.15  # no output for this long: the program waits for a key
GOAL = 1.00


def build_rova(build_dir):
    for cmd in (["cmake", "-S", ROOT, "-B", build_dir, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
                 "-DROVA_TESTS=OFF"],
                ["cmake", "--build", build_dir, "--target", "rova"]):
        res = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        if res.returncode != 0:
            sys.stderr.write(res.stdout.decode(errors="replace"))
            sys.exit("build failed: " + " ".join(cmd))
    return os.path.join(build_dir, "rova")


def make_log(path):
    gen = os.path.join(ROOT, "bench", "genlog", "genlog.py")
    subprocess.run([sys.executable, gen, "-s", "1995", "-b", str(20 * 1000 * 1000), "-o", path], check=True)


class Tmux:
    def __init__(self, work):
        self.sock = os.path.join(work, "tmux.sock")
        self.conf = os.path.join(work, "tmux.conf")
        with open(self.conf, "w") as f:
            f.write(TMUX_CONF)
        self.count = 0
        # A session that stays, so that every timed start finds the server up.
        self.run("-u", "-f", self.conf, "new-session", "-d", "-s", "keep", "sleep 3600")

    def run(self, *args, check=True):
        return subprocess.run(["tmux", "-S", self.sock] + list(args), stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, check=check).stdout.decode(errors="replace")

    def kill(self):
        subprocess.run(["tmux", "-S", self.sock, "kill-server"], stderr=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL)


def proc_field(path, name):
    """The number after `name:` in a /proc file, or None."""
    try:
        with open(path) as f:
            for line in f:
                if line.startswith(name + ":"):
                    return int(line.split()[1])
    except OSError:
        pass
    return None


def rchar(pid):
    return proc_field("/proc/%d/io" % pid, "rchar")


def peak_kib(pid):
    return proc_field("/proc/%d/status" % pid, "VmHWM")


def on_own_pty(command, env, shows):
    """Seconds from starting command on a pseudo-terminal of 80x26 to the
    last byte of its first burst of output; with the program's rchar and
    peak memory then. shows(output) must accept what it wrote. The program
    starts just after a clock second: rova redraws its clock at each second,
    which is no part of the first screen and would otherwise fall into the
    quiet time now and then."""
    time.sleep(1.005 - time.time() % 1.0)
    pid, fd = pty.fork()
    if pid == 0:
        os.execve(command[0], command, dict(env, TERM="tmux-256color"))
    start = time.monotonic()
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 26, 80, 0, 0))
    out = b""
    last = None
    while True:
        ready, _, _ = select.select([fd], [], [], QUIET)
        if not ready:
            if last is not None:
                break
            if time.monotonic() - start > TIMEOUT:
                break
            continue
        try:
            data = os.read(fd, 65536)
        except OSError:
            break
        if not data:
            break
        out += data
        last = time.monotonic()
    read, peak = rchar(pid), peak_kib(pid)
    os.kill(pid, signal.SIGKILL)
    os.waitpid(pid, 0)
    os.close(fd)
    if last is None or not shows(out):
        sys.exit("%s: no first screen on its own terminal:\n%r" % (command[0], out[-2000:]))
    return last - start, read, peak


def time_first_screen(tmux, name, command, env, ready):
    """Seconds from starting the session to the first screen, and the
    program's rchar and peak memory at that moment."""
    tmux.count += 1
    session = "%s%d" % (name, tmux.count)
    envs = " ".join("%s='%s'" % kv for kv in env.items())
    start = time.monotonic()
    tmux.run("-u", "-f", tmux.conf, "new-session", "-d", "-x", "80", "-y", "26", "-s", session,
             "env %s %s" % (envs, command))
    while True:
        rows = tmux.run("capture-pane", "-p", "-t", session, check=False).split("\n")
        if ready(rows):
            elapsed = time.monotonic() - start
            break
        if time.monotonic() - start > TIMEOUT:
            sys.exit("%s: no first screen after %.0f s:\n%s" % (name, TIMEOUT, "\n".join(rows)))
        time.sleep(0.001)
    pid = tmux.run("display", "-p", "-t", session, "#{pane_pid}", check=False).strip()
    read = rchar(int(pid)) if pid.isdigit() else None
    peak = peak_kib(int(pid)) if pid.isdigit() else None
    tmux.run("kill-session", "-t", session, check=False)
    return elapsed, read, peak


def rova_ready(rows):
    return len(rows) > 3 and "ＲＯＶＡ(V4.61H)" in rows[0] and rows[2].strip() != ""


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--log")
    ap.add_argument("--rova")
    ap.add_argument("--markdown", action="store_true")
    args = ap.parse_args()
    for tool in ("tmux", "less"):
        if not shutil.which(tool):
            sys.exit(tool + " is not installed")

    work = tempfile.mkdtemp(prefix="rova-first-")
    tmux = Tmux(work)
    try:
        rova = os.path.abspath(args.rova) if args.rova else build_rova(os.path.join(ROOT, "build-bench"))
        log = os.path.abspath(args.log) if args.log else os.path.join(work, "BENCH.LOG")
        if not args.log:
            make_log(log)
        size = os.path.getsize(log)
        base = os.path.basename(log)

        home = os.path.join(work, "home")
        os.makedirs(os.path.join(home, ".config", "rova"))
        with open(os.path.join(home, ".config", "rova", "ROVA.CFG"), "wb") as f:
            f.write(b";1.80\r\n")
        env = {"HOME": home, "XDG_CONFIG_HOME": os.path.join(home, ".config"),
               "XDG_DATA_HOME": os.path.join(home, ".local", "share"), "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8",
               "PATH": os.environ.get("PATH", "/usr/bin:/bin")}

        def less_ready(rows):
            text = [r for r in rows if r.strip()]
            return len(text) > 2 and base in text[-1]

        results = {"rova": [], "less": [], "rova alone": [], "less alone": []}
        reads, peaks = [], []
        rova_cmd = [rova, log]
        less_cmd = [shutil.which("less"), "-f", log]
        banner = "ＲＯＶＡ(V4.61H)".encode()
        for _ in range(args.runs):
            t, r, p = time_first_screen(tmux, "rova", "'%s' '%s'" % (rova, log), env, rova_ready)
            results["rova"].append(t)
            if r is not None:
                reads.append(r)
            if p is not None:
                peaks.append(p)
            t, _, _ = time_first_screen(tmux, "less", "less -f '%s'" % log, env, less_ready)
            results["less"].append(t)
            t, _, _ = on_own_pty(rova_cmd, env, lambda out: banner in out)
            results["rova alone"].append(t)
            t, _, _ = on_own_pty(less_cmd, env, lambda out: base.encode() in out)
            results["less alone"].append(t)

        start = time.monotonic()
        subprocess.run("env HOME='%s' XDG_CONFIG_HOME='%s' '%s' --dump-titles -m -M '%s' >/dev/null 2>&1"
                       % (home, env["XDG_CONFIG_HOME"], rova, log), shell=True, check=False)
        full = time.monotonic() - start

        med = {k: statistics.median(v) for k, v in results.items()}
        rows = [("`rova LOG`, first screen in tmux", med["rova"]),
                ("`less -f LOG`, first screen in tmux", med["less"]),
                ("`rova LOG`, first screen on its own terminal", med["rova alone"]),
                ("`less -f LOG`, first screen on its own terminal", med["less alone"]),
                ("`rova --dump-titles -m -M LOG` (whole load, for comparison)", full)]
        ratio = med["rova"] / med["less"]
        ratio_alone = med["rova alone"] / med["less alone"]
        verdict = "met" if ratio <= GOAL else "NOT met"
        notes = ["rova / less = %.2f in tmux (goal: at most %.2f): %s; %.2f on its own terminal"
                 % (ratio, GOAL, verdict, ratio_alone)]
        if reads:
            notes.append("rova had read %d of %d bytes (%.1f %%) when its first screen was up (median rchar)"
                         % (statistics.median(reads), size, 100.0 * statistics.median(reads) / size))
        else:
            notes.append("rchar of the rova process could not be read")
        if peaks:
            notes.append("rova's peak memory then: %d KiB (median VmHWM)" % statistics.median(peaks))
        notes.append("load average %.1f" % os.getloadavg()[0])
        if args.markdown:
            print("Log: %d bytes; %d runs each, interleaved.\n" % (size, args.runs))
            print("| what | median wall (ms) |")
            print("|---|---:|")
            for name, value in rows:
                print("| %s | %.1f |" % (name, 1000 * value))
            print()
            for n in notes:
                print(n + ".")
        else:
            print("log: %d bytes, %d runs" % (size, args.runs))
            for name, value in rows:
                print("%-66s %6.1f ms" % (name, 1000 * value))
            for n in notes:
                print(n)
    finally:
        tmux.kill()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
