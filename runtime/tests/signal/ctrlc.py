#!/usr/bin/env python3
"""Presses Ctrl-C on the signal probe and checks what follows.

  ctrlc.py --probe SIGPROBE.exe --bin DIR

Ctrl-C is pressed by sending SIGINT to the probe's own Wine process (which
Wine turns into CTRL_C_EVENT), or by typing ^C on the console when the probe
runs on a pseudo-terminal. The probe's process is found by a nonce on its
command line; only processes started here are signalled.
"""
import argparse, os, pty, re, secrets, select, signal, subprocess, sys, time

HERE = os.path.dirname(os.path.abspath(__file__))
WINERUN = os.path.join(HERE, "..", "..", "..", "tests", "harness", "winerun")


def winpath(p):
    return "Z:" + os.path.abspath(p).replace("/", "\\")


def probe_pids(nonce):
    found = []
    for d in os.listdir("/proc"):
        if not d.isdigit():
            continue
        try:
            argv = open(f"/proc/{d}/cmdline", "rb").read().split(b"\0")
        except OSError:
            continue
        if argv and argv[0].lower().endswith(b"sigprobe.exe") and nonce.encode() in argv:
            found.append(int(d))
    return found


class Run:
    """One start of the probe; output collected from fd (a pipe or a pty)."""

    def __init__(self, cmd, fd, proc, nonce):
        self.cmd, self.fd, self.proc, self.nonce, self.out = cmd, fd, proc, nonce, b""

    def pump(self, until=None, timeout=10.0):
        end = time.time() + timeout
        while time.time() < end:
            if until and until(self.text()):
                return True
            r, _, _ = select.select([self.fd], [], [], 0.05)
            if r:
                try:
                    chunk = os.read(self.fd, 4096)
                except OSError:
                    chunk = b""
                if not chunk:
                    return bool(until and until(self.text()))
                self.out += chunk
        return bool(until and until(self.text()))

    def text(self):
        # A console drawn on a terminal moves the cursor over blanks; the
        # echo of a typed ^C is no output of the program.
        t = re.sub(rb"\x1b\[(\d*)C", lambda m: b" " * int(m.group(1) or b"1"), self.out)
        t = re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]", b"", t).replace(b"\r", b"").replace(b"^C", b"")
        return t.decode("latin-1")

    def finish(self):
        try:
            self.proc.wait(timeout=90)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        self.pump(timeout=0.2)


def start(probe, bindir, mode, console, statf):
    # The probe's exit code comes from the launcher, on the Win32 side: under
    # load Wine may end a Linux process that is slow to go with SIGKILL after
    # its Win32 exit, which the Linux status would show instead.
    nonce = "n" + secrets.token_hex(6)
    env = dict(os.environ)
    cmd = [WINERUN, os.path.join(bindir, "zlaunch.exe"), "-s", winpath(statf), "--", winpath(probe), mode, nonce]
    if console:
        master, slave = pty.openpty()
        p = subprocess.Popen(cmd, stdin=slave, stdout=slave, stderr=slave, env=env, start_new_session=True)
        os.close(slave)
        return Run(cmd, master, p, nonce)
    p = subprocess.Popen(cmd, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env)
    return Run(cmd, p.stdout.fileno(), p, nonce)


def case(args, name, mode, press, want_lines, want_status, console=False):
    """press: 'kill' (SIGINT to the probe's process) or 'key' (^C on the console)."""
    statf = os.path.join(os.getcwd(), f"ctrlc-{mode}.status")
    if os.path.exists(statf):
        os.remove(statf)
    r = start(args.probe, args.bin, mode, console, statf)
    problems = []
    if not r.pump(lambda t: "ready\n" in t, 120):
        problems.append("the probe never became ready")
    else:
        # Every mode but "read" waits for Ctrl-C from before it says "ready":
        # one press, then its answer (the last line, or the probe's end). A
        # read begins only after "ready", so a press may come before it; the
        # handler runs then and the read goes on waiting. So when the handler
        # has answered and the read has not ended, the press is repeated.
        after = lambda t: t.split("ready\n", 1)[1]
        done = lambda t: want_lines[-1] + "\n" in after(t) or r.proc.poll() is not None
        for attempt in range(10):
            handled = after(r.text()).count("handler")
            if press == "key":
                os.write(r.fd, b"\x03")
            else:
                pids = probe_pids(r.nonce)
                if len(pids) > 1 or (not pids and attempt == 0):
                    problems.append(f"found {len(pids)} probe processes")
                for pid in pids:
                    os.kill(pid, signal.SIGINT)
            if mode != "read":
                r.pump(done, 90)
                break
            r.pump(lambda t: done(t) or after(t).count("handler") > handled, 90)
            if done(r.text()) or after(r.text()).count("handler") == handled:
                break
            # the handler ran: a waiting read ends at once, one not yet begun
            # waits for the next press
            if r.pump(done, 2):
                break
    r.finish()
    lines = [l.strip() for l in r.text().splitlines() if l.strip()]
    lines = [l for l in lines if not l.startswith("wine:")]
    # A press repeated as above (a read not yet begun) runs the handler once
    # more before the read ends.
    if mode == "read":
        lines = [l for i, l in enumerate(lines) if not (i and l == lines[i - 1] and l.startswith("handler"))]
    if lines != want_lines:
        problems.append(f"output {lines!r}, want {want_lines!r}")
    try:
        status = int(open(statf).read(), 16)
    except (OSError, ValueError):
        status = None
    if callable(want_status):
        if not want_status(status):
            problems.append(f"status {status!r}")
    elif status != want_status:
        problems.append(f"status {status!r}, want {want_status:#x}")
    if os.path.exists(statf):
        os.remove(statf)
    if problems:
        print(f"case {name}:\n    " + "\n    ".join(problems))
        return False
    return True


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--probe", required=True)
    ap.add_argument("--bin", required=True)
    args = ap.parse_args()
    args.probe = os.path.abspath(args.probe)
    results = [
        # No sigaction: the system's own handling ends the process (its status
        # is the system's; 3 would mean the probe waited in vain).
        case(args, "no handler installed", "none", "kill", ["ready"], lambda s: s not in (None, 3)),
        # SIG_DFL through sigaction: ends with 256 + SIGINT.
        case(args, "default action", "dfl", "kill", ["ready"], 258),
        # A handler runs (on the console control thread) during a long loop.
        case(args, "handler during a loop", "catch", "kill", ["ready", "handler 2", "caught"], 0),
        # Ignored: the program goes on; the interrupted flag is still set.
        case(args, "ignored", "ign-int", "kill", ["ready", "still running"], 0),
        # A console read that is waiting fails with EINTR (-8) after the handler.
        case(args, "console read", "read", "kill", ["ready", "handler 2", "read -1 -8"], 0, console=True),
        # The same with ^C typed on the console.
        case(args, "console read, key", "read", "key", ["ready", "handler 2", "read -1 -8"], 0, console=True),
        case(args, "handler, key", "catch", "key", ["ready", "handler 2", "caught"], 0, console=True),
    ]
    failed = results.count(False)
    print(f"{len(results) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
