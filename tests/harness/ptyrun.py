#!/usr/bin/env python3
"""Run a Win32 program under Wine with a pseudo-terminal as its console, and
answer what it asks there.

Wine's console reads typed lines from the terminal that is standard input of
the Wine process: a program that opens CONIN$ (or reads descriptor 0 when it
is the console) gets them. The terminal is put in raw mode so that Wine, not
the Linux line discipline, handles what is typed: a line ends with CR. Wine
echoes typed lines and writes cursor sequences (ESC [?25l, ESC [?25h); the
runner strips control sequences from what it shows.

With a standard input file (--stdin, stdin=), the program is started through
the harness launcher zlaunch, which runs on the terminal and hands the
program the file as its standard input; the program keeps the terminal as
its console. Its standard output and error then come through pipes, apart
from the console's echo.

The console has no end-of-input key under Wine: "EOF" hangs the terminal up
(the program's reads of the console fail from then on). With everything on
the terminal that loses the rest of the output, so use it with a standard
input file or --pipes.

As a program:
  ptyrun.py [--timeout S] [--env NAME=VALUE]... [--cwd DIR] [--stdin FILE]
            [--pipes] [--expect REGEX [--send TEXT]]... -- PROGRAM [ARGS...]
  TEXT takes the escapes \\r \\n \\t \\xNN; "--send EOF" hangs up. The output
  (standard output, then standard error when they are apart) goes to
  standard output; the exit status is the program's, 124 when a step never
  matched or the program did not end in time.

As a module:
  run(argv, steps=(), timeout=60, env=None, cwd=None, stdin=None,
      pipes=False) -> Result(status, out, err, console)
  steps: (regex, text) pairs, each regex looked for in the output after the
  previous match; text None only waits, "EOF" hangs up, a callable is called
  then and gives the text. status is None on a
  time-out. With everything on the terminal, out holds it all and err is "".
"""
import collections
import os
import pty
import re
import select
import signal
import subprocess
import sys
import time
import tty

HERE = os.path.dirname(os.path.abspath(__file__))
WINERUN = os.path.join(HERE, "winerun")
_CSI = re.compile(rb"\x1b\[[0-9;?]*[A-Za-z]|\x1b\][^\x07]*\x07")

Result = collections.namedtuple("Result", "status out err console")


def strip(data):
    """Text without terminal control sequences, CR LF as LF."""
    return _CSI.sub(b"", data).decode("latin-1").replace("\r\n", "\n")


def winpath(p):
    return "Z:" + os.path.abspath(p).replace("/", "\\")


def _unescape(s):
    return s.encode("latin-1").decode("unicode_escape").encode("latin-1")


def _zlaunch():
    build = os.environ.get("ZEB_BUILD", os.path.join(os.path.dirname(os.path.dirname(HERE)), "build"))
    return os.path.join(build, "bin", "zlaunch.exe")


def run(argv, steps=(), timeout=60, env=None, cwd=None, stdin=None, pipes=False):
    cwd = os.path.abspath(cwd or os.getcwd())
    statf = None
    cmd = [WINERUN]
    penv = dict(os.environ)
    penv.update(env or {})   # Wine's own variables must reach it on this side too
    if stdin is not None:
        pipes = True
        statf = os.path.join(cwd, ".ptyrun-status.%d" % os.getpid())
        cmd += [_zlaunch()]
        for k, v in (env or {}).items():
            cmd += ["-e", "%s=%s" % (k, v)]
        cmd += ["-i", winpath(stdin), "-s", winpath(statf), "--"]
        prog = argv[0]
        cmd += [winpath(prog) if os.path.exists(prog) else prog] + list(argv[1:])
    else:
        cmd += list(argv)
    master, slave = pty.openpty()
    tty.setraw(slave)

    def child_setup():
        # The hang-up that ends the input must not end the program.
        signal.signal(signal.SIGHUP, signal.SIG_IGN)

    out_pipe = subprocess.PIPE if pipes else slave
    p = subprocess.Popen(cmd, stdin=slave, stdout=out_pipe, stderr=out_pipe, cwd=cwd, env=penv,
                         start_new_session=True, preexec_fn=child_setup)
    os.close(slave)
    streams = {master: bytearray()}
    out_fd = err_fd = None
    if pipes:
        out_fd, err_fd = p.stdout.fileno(), p.stderr.fileno()
        streams[out_fd] = bytearray()
        streams[err_fd] = bytearray()
    seen_all = bytearray()    # everything in arrival order, for the steps
    open_fds = set(streams)
    pending = list(steps)
    pos = 0
    deadline = time.time() + timeout
    hung_up = False

    def gather(wait):
        r, _, _ = select.select(list(open_fds), [], [], wait) if open_fds else ([], [], [])
        for fd in r:
            try:
                d = os.read(fd, 65536)
            except OSError:
                d = b""
            if not d:
                open_fds.discard(fd)
                continue
            streams[fd].extend(d)
            seen_all.extend(d)
        return bool(r)

    try:
        while time.time() < deadline:
            if pending:
                pat, send = pending[0]
                text = strip(bytes(seen_all))
                m = re.search(pat, text[pos:])
                if m:
                    pos += m.end()
                    pending.pop(0)
                    if callable(send):
                        send = send()
                    if send == "EOF":
                        os.close(master)
                        open_fds.discard(master)
                        hung_up = True
                    elif send is not None:
                        os.write(master, send if isinstance(send, bytes) else send.encode("latin-1"))
                    continue
            got = gather(0.1)
            if not got and p.poll() is not None:
                while gather(0.1):
                    pass
                break
        if p.poll() is None:
            p.send_signal(signal.SIGKILL)
            p.wait()
            status = None
        else:
            status = p.returncode
    finally:
        if not hung_up:
            os.close(master)
    if statf:
        try:
            code = int(open(statf).read(), 16)
            os.unlink(statf)
            if status is not None:
                status = code
        except (OSError, ValueError):
            pass
    if pending:
        status = None
    console = strip(bytes(streams[master]))
    if pipes:
        p.stdout.close()
        p.stderr.close()
        text = lambda fd: bytes(streams[fd]).decode("latin-1").replace("\r\n", "\n")
        return Result(status, text(out_fd), text(err_fd), console)
    return Result(status, console, "", console)


def main():
    args = sys.argv[1:]
    steps, env, cwd, timeout, stdin, pipes = [], {}, None, 60.0, None, False
    while args and args[0] != "--":
        a = args.pop(0)
        if a == "--timeout":
            timeout = float(args.pop(0))
        elif a == "--env":
            k, _, v = args.pop(0).partition("=")
            env[k] = v
        elif a == "--cwd":
            cwd = args.pop(0)
        elif a == "--stdin":
            stdin = args.pop(0)
        elif a == "--pipes":
            pipes = True
        elif a == "--expect":
            pat = args.pop(0)
            send = None
            if args and args[0] == "--send":
                args.pop(0)
                s = args.pop(0)
                send = "EOF" if s == "EOF" else _unescape(s)
            steps.append((pat, send))
        else:
            print(__doc__.strip(), file=sys.stderr)
            return 2
    if len(args) < 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    r = run(args[1:], steps, timeout, env, cwd, stdin, pipes)
    sys.stdout.write(r.out + r.err)
    return 124 if r.status is None else r.status


if __name__ == "__main__":
    sys.exit(main())
