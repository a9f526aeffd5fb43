#!/usr/bin/env python3
"""Instructions to the first screen: rova and less opening the same log,
counted by callgrind on a pseudo-terminal of 80x26. Unlike wall time, the
count does not move with the load of a shared machine.

  rova  from the first instruction (the dynamic loader's, if any) to the end
        of the frame drawn when the title list first waits for a key: the
        program runs with --dump-after on the terminal backend's frame
        writer, and the parts up to the first frame written from the key
        wait are added up;
  less  from the first instruction to its exit after it has drawn its first
        screen and waited (less does nothing more while it waits), the
        exit included.

With --top N the N functions of rova that cost the most instructions of
their own up to the first screen are listed too (callgrind_annotate of
each part, added up), with their share.

    first_screen_instructions.py [--log FILE] [--rova BIN] [--markdown] [--top N]

Builds rova (Release, build-bench/) and writes the 20 MB log as
first_screen_bench.py does when they are not given. Needs valgrind.
"""

import argparse
import glob
import os
import pty
import re
import select
import shutil
import signal
import struct
import fcntl
import subprocess
import sys
import tempfile
import termios
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import first_screen_bench as fsb  # noqa: E402

BANNER = "ＲＯＶＡ(V4.61H)".encode()


def run_on_pty(command, env, done, quiet):
    """Runs command on an 80x26 pseudo-terminal until done(output) holds
    after `quiet` seconds without output; then SIGTERM."""
    pid, fd = pty.fork()
    if pid == 0:
        os.execve(command[0], command, dict(env, TERM="tmux-256color"))
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 26, 80, 0, 0))
    out = b""
    deadline = time.monotonic() + 300
    while time.monotonic() < deadline:
        ready, _, _ = select.select([fd], [], [], quiet)
        if not ready:
            if done(out):
                break
            continue
        try:
            data = os.read(fd, 65536)
        except OSError:
            break
        if not data:
            break
        out += data
    os.kill(pid, signal.SIGTERM)
    end = time.monotonic() + 60
    while time.monotonic() < end:
        ready, _, _ = select.select([fd], [], [], 0.2)
        if ready:
            try:
                if not os.read(fd, 65536):
                    break
            except OSError:
                break
        if os.waitpid(pid, os.WNOHANG)[0]:
            pid = 0
            break
    if pid:
        os.kill(pid, signal.SIGKILL)
        os.waitpid(pid, 0)
    os.close(fd)
    if not done(out):
        sys.exit("%s: no first screen:\n%r" % (command[-1], out[-2000:]))


def summary(path):
    with open(path, errors="replace") as f:
        for line in f:
            if line.startswith("summary:"):
                return int(line.split()[1])
    return 0


def first_screen_part(out):
    """The number of the part that holds the first frame written from the
    key wait, and the parts' instructions up to it; (None, 0) before."""
    total = 0
    for p in sorted(glob.glob(out + ".*"), key=lambda p: int(p.rsplit(".", 1)[1])):
        total += summary(p)
        with open(p, errors="replace") as f:
            if "con_read_command_key" in f.read():
                return os.path.basename(p), total
    return None, 0


def top_functions(out, part, n):
    """The n functions with the most own instructions in the parts up to
    and including `part`: [(instructions, name)]."""
    costs = {}
    last = int(part.rsplit(".", 1)[1])
    for p in glob.glob(out + ".*"):
        if int(p.rsplit(".", 1)[1]) > last:
            continue
        res = subprocess.run(["callgrind_annotate", "--inclusive=no", "--threshold=100", p], stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL, universal_newlines=True, errors="replace")
        for line in res.stdout.splitlines():
            m = re.match(r"^\s*([\d,]+)\s+(?:\([\d.]+%\)\s+)?(\S.*?)(?:\s+\[.*\])?$", line)
            if not m or ":" not in m.group(2) or "PROGRAM TOTALS" in line:
                continue
            name = m.group(2).split(":", 1)[1]
            costs[name] = costs.get(name, 0) + int(m.group(1).replace(",", ""))
    # The frames below the program's own work (main and what calls it) show
    # their whole cost in the part files: they are left out.
    frames = re.compile(r"^(\(below main\).*|main|__libc_start_main.*|0x[0-9a-f]+|rova::driver_main\(.*|"
                        r"rova::run_with_long_options\(.*)$")
    return sorted(((v, k) for k, v in costs.items() if not frames.match(k)), reverse=True)[:n]


def count_rova(rova, log, env, work):
    out = os.path.join(work, "cg.rova")
    # The clock goes on drawing once a second: the run ends as soon as the
    # part of the first screen has been written.
    run_on_pty(["/usr/bin/valgrind", "--tool=callgrind", "--log-file=" + os.path.join(work, "vg.rova"),
                "--dump-after=*TerminalConsole::present*", "--callgrind-out-file=" + out, rova, log],
               env, lambda o: BANNER in o and first_screen_part(out)[0] is not None, 0.2)
    part, total = first_screen_part(out)
    return total, part


def count_less(log, env, work):
    out = os.path.join(work, "cg.less")
    base = os.path.basename(log).encode()
    run_on_pty(["/usr/bin/valgrind", "--tool=callgrind", "--log-file=" + os.path.join(work, "vg.less"),
                "--callgrind-out-file=" + out, shutil.which("less"), "-f", log],
               env, lambda o: base in o, 2.0)
    return summary(out)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--log")
    ap.add_argument("--rova")
    ap.add_argument("--markdown", action="store_true")
    ap.add_argument("--top", type=int, default=0)
    args = ap.parse_args()
    for tool in ("valgrind", "less"):
        if not shutil.which(tool):
            sys.exit(tool + " is not installed")
    work = tempfile.mkdtemp(prefix="rova-instr-")
    try:
        rova = os.path.abspath(args.rova) if args.rova else fsb.build_rova(os.path.join(fsb.ROOT, "build-bench"))
        log = os.path.abspath(args.log) if args.log else os.path.join(work, "BENCH.LOG")
        if not args.log:
            fsb.make_log(log)
        home = os.path.join(work, "home")
        os.makedirs(os.path.join(home, ".config", "rova"))
        with open(os.path.join(home, ".config", "rova", "ROVA.CFG"), "wb") as f:
            f.write(b";1.80\r\n")
        env = {"HOME": home, "XDG_CONFIG_HOME": os.path.join(home, ".config"),
               "XDG_DATA_HOME": os.path.join(home, ".local", "share"), "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8",
               "PATH": os.environ.get("PATH", "/usr/bin:/bin")}
        r, parts = count_rova(rova, log, env, work)
        lc = count_less(log, env, work)
        if args.markdown:
            print("| what | instructions |")
            print("|---|---:|")
            print("| `rova LOG` to its first screen | %s |" % format(r, ","))
            print("| `less -f LOG` to its first screen (and its exit) | %s |" % format(lc, ","))
            print("\nrova / less = %.2f in instructions." % (r / lc))
        else:
            print("rova to its first screen:  %12s instructions (%s)" % (format(r, ","), parts))
            print("less to its first screen:  %12s instructions" % format(lc, ","))
            print("rova / less = %.2f" % (r / lc))
        if args.top:
            print("\nrova's own instructions up to the first screen, by function:")
            for v, name in top_functions(os.path.join(work, "cg.rova"), parts, args.top):
                print("%12s %5.1f %%  %s" % (format(v, ","), 100.0 * v / r, name))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
