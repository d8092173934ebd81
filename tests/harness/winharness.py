"""Window tests: X displays, Wine sessions, the window driver and screenshots.

A window test runs its program in a Wine session of its own (a copy of a
prepared prefix with its own wineserver) on an X display of its own, taken
from the test run's pool of Xvfb servers, and talks to it through the window
driver windrive.exe. See tests/harness/README.md for the driver's steps.

    from winharness import Session
    with Session("duo32.start") as s:
        d = s.driver()
        d.step('start -- "%BIN%\\duo32.exe" a.txt b.txt')
        d.step('find frame class="ZEB Duoscope"')
        shot = s.shot("frame")
        x, y, w, h = d.client("$frame")
        assert shot.pixel(x + 5, y + 5) == (192, 192, 192)

The pool lives in BUILD/window/displays: each display is an Xvfb started
with -displayfd (so runs of several build trees on one machine never clash)
and an authority cookie of its own; a session holds a display's lock for
its lifetime, so no two tests share a screen, a pointer or the X focus. The
fixture tests harness.window.start and harness.window.stop (see
tests/harness/CMakeLists.txt) make the template prefix and end every server
of the pool.
"""
import errno, fcntl, os, re, secrets, select, shutil, signal, struct, subprocess, sys, time, zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SCREEN = "1280x1024x24"
# Binary parts of a prefix are hard-linked into a session's copy: Wine never
# writes them. Everything else (registry, ini files, user directories) is
# copied, so that no session can change the template.
LINKED = {".dll", ".exe", ".drv", ".sys", ".ocx", ".acm", ".cpl", ".tlb", ".nls", ".vxd",
          ".ds", ".msstyles", ".mod", ".com", ".ax", ".ttf", ".fon", ".icm", ".pnf"}


def build_dir():
    b = os.environ.get("ZEB_BUILD")
    return os.path.abspath(b) if b else os.path.join(os.path.dirname(os.path.dirname(HERE)), "build")


def winpath(p):
    """The Win32 name of a Linux path (drive Z: is the Linux root)."""
    return "Z:" + os.path.abspath(p).replace("/", "\\")


def _alive(pid):
    try:
        os.kill(pid, 0)
        return True
    except OSError as e:
        return e.errno == errno.EPERM


def _is_xvfb(pid):
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            return os.path.basename(f.read().split(b"\0")[0]) == b"Xvfb"
    except OSError:
        return False


class Display:
    """One Xvfb of the pool, held (locked) by this process until release()."""

    def __init__(self, number, auth, lockfd):
        self.number, self.auth, self._lock = number, auth, lockfd
        self.name = ":%d" % number

    def env(self):
        return {"DISPLAY": self.name, "XAUTHORITY": self.auth}

    def release(self):
        if self._lock is not None:
            os.close(self._lock)
            self._lock = None


def _pool_dir(build, pool=None):
    d = pool or os.path.join(build, "window", "displays")
    os.makedirs(d, exist_ok=True)
    return d


def _start_xvfb(pool):
    cookie = secrets.token_hex(16)
    srvauth = os.path.join(pool, "server.%d.auth" % os.getpid())
    # The server takes every cookie of its authority file, whatever display
    # the entry names; the clients' file gets the real number afterwards.
    subprocess.run(["xauth", "-q", "-f", srvauth, "add", ":0", ".", cookie], check=True,
                   stderr=subprocess.DEVNULL)
    r, w = os.pipe()
    log = open(os.path.join(pool, "xvfb.log"), "ab")
    proc = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", SCREEN, "-nolisten", "tcp",
                             "-auth", srvauth, "-noreset"], pass_fds=[w], stdin=subprocess.DEVNULL,
                            stdout=log, stderr=log, start_new_session=True)
    os.close(w)
    log.close()
    data = b""
    deadline = time.time() + 30
    while not data.endswith(b"\n"):
        left = deadline - time.time()
        if left <= 0 or not select.select([r], [], [], left)[0]:
            break
        chunk = os.read(r, 64)
        if not chunk:
            break
        data += chunk
    os.close(r)
    if not data.strip().isdigit():
        proc.kill()
        raise RuntimeError("Xvfb did not start (see %s/xvfb.log)" % pool)
    n = int(data)
    auth = os.path.join(pool, "%d.auth" % n)
    if os.path.exists(auth):
        os.unlink(auth)
    subprocess.run(["xauth", "-q", "-f", auth, "add", ":%d" % n, ".", cookie], check=True,
                   stderr=subprocess.DEVNULL)
    os.replace(srvauth, os.path.join(pool, "%d.srvauth" % n))
    with open(os.path.join(pool, "%d.pid" % n), "w") as f:
        f.write("%d\n" % proc.pid)
    return n


def _pool_entries(pool):
    """(display number, recorded server pid or 0) of each display of the pool."""
    for name in sorted(os.listdir(pool)):
        m = re.fullmatch(r"(\d+)\.pid", name)
        if not m:
            continue
        try:
            pid = int(open(os.path.join(pool, name)).read())
        except (OSError, ValueError):
            pid = 0
        yield int(m.group(1)), pid


def _hold(pool, n, wait=False):
    """The display's use lock (a file descriptor), None when another holds it."""
    fd = os.open(os.path.join(pool, "%d.use" % n), os.O_RDWR | os.O_CREAT, 0o600)
    try:
        fcntl.flock(fd, fcntl.LOCK_EX | (0 if wait else fcntl.LOCK_NB))
    except BlockingIOError:
        os.close(fd)
        return None
    return fd


def acquire_display(build=None, pool=None):
    """A display of the pool that no other test holds; starts one when all are
    busy. pool: another directory for the pool than the tests' one."""
    pool = _pool_dir(build or build_dir(), pool)
    with open(os.path.join(pool, ".lock"), "w") as lk:
        fcntl.flock(lk, fcntl.LOCK_EX)
        for n, pid in list(_pool_entries(pool)):
            if not pid or not _alive(pid) or not _is_xvfb(pid):
                _forget(pool, n)
                continue
            fd = _hold(pool, n)
            if fd is not None:
                return Display(n, os.path.join(pool, "%d.auth" % n), fd)
        n = _start_xvfb(pool)
        return Display(n, os.path.join(pool, "%d.auth" % n), _hold(pool, n, wait=True))


def _forget(pool, n):
    for ext in ("pid", "auth", "srvauth", "use"):
        try:
            os.unlink(os.path.join(pool, "%d.%s" % (n, ext)))
        except OSError:
            pass


def stop_displays(build=None, pool=None):
    """Ends every Xvfb of the pool that no session holds (each by its
    recorded process id)."""
    pool = _pool_dir(build or build_dir(), pool)
    with open(os.path.join(pool, ".lock"), "w") as lk:
        fcntl.flock(lk, fcntl.LOCK_EX)
        for n, pid in list(_pool_entries(pool)):
            fd = _hold(pool, n)
            if fd is None:
                continue
            os.close(fd)
            if pid and _alive(pid) and _is_xvfb(pid):
                os.kill(pid, signal.SIGTERM)
                for _ in range(50):
                    if not _alive(pid):
                        break
                    time.sleep(0.05)
            _forget(pool, n)


def wine_env(prefix, display=None):
    env = dict(os.environ)
    env.update(WINEPREFIX=prefix, WINEARCH="win32", WINEDEBUG=os.environ.get("WINEDEBUG", "-all"),
               WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d")
    if display:
        env.update(display.env())
    else:
        env.pop("DISPLAY", None)
    return env


def template_prefix(build=None):
    """The prepared prefix that sessions copy; made once per build tree, under a display."""
    build = build or build_dir()
    path = os.path.join(build, "window", "prefix")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path + ".lock", "w") as lk:
        fcntl.flock(lk, fcntl.LOCK_EX)
        if os.path.exists(os.path.join(path, "system.reg")):
            return path
        tmp = path + ".new"
        shutil.rmtree(tmp, ignore_errors=True)
        disp = acquire_display(build)
        try:
            env = wine_env(tmp, disp)
            quiet = dict(stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            subprocess.run(["wineboot", "-i"], env=env, timeout=300, **quiet)
            # A crashing program must not leave winedbg's dialog waiting on the screen.
            subprocess.run(["wine", "reg", "add", r"HKCU\Software\Wine\WineDbg", "/v", "ShowCrashDialog",
                            "/t", "REG_DWORD", "/d", "0", "/f"], env=env, timeout=120, **quiet)
            # There is no window manager: windows that Wine leaves to one wait
            # two seconds for it whenever they are hidden or destroyed. Wine
            # manages them itself (and draws their frames and captions).
            subprocess.run(["wine", "reg", "add", r"HKCU\Software\Wine\X11 Driver", "/v", "Managed",
                            "/t", "REG_SZ", "/d", "N", "/f"], env=env, timeout=120, **quiet)
            subprocess.run(["wineserver", "-w"], env=env, timeout=120, **quiet)
        finally:
            disp.release()
        if not os.path.exists(os.path.join(tmp, "system.reg")):
            raise RuntimeError("wineboot made no prefix in " + tmp)
        os.rename(tmp, path)
        return path


def clone_prefix(src, dst):
    shutil.rmtree(dst, ignore_errors=True)
    for root, dirs, files in os.walk(src):
        rel = os.path.relpath(root, src)
        out = os.path.join(dst, rel) if rel != "." else dst
        os.makedirs(out, exist_ok=True)
        for name in dirs + files:
            s, d = os.path.join(root, name), os.path.join(out, name)
            if os.path.islink(s):
                os.symlink(os.readlink(s), d)
            elif name in files:
                if os.path.splitext(name)[1].lower() in LINKED:
                    os.link(s, d)
                else:
                    shutil.copy2(s, d)
        dirs[:] = [n for n in dirs if not os.path.islink(os.path.join(root, n))]


class StepFailed(Exception):
    def __init__(self, step, message, info):
        super().__init__("%s: %s" % (step, message))
        self.step, self.message, self.info = step, message, info


class Driver:
    """windrive.exe in interactive mode: one step per line, answered by value
    lines ('= '), information lines ('| ') and a final 'ok' or 'fail: ...'."""

    def __init__(self, session, args=()):
        self.session = session
        exe = os.path.join(session.build, "bin", "windrive.exe")
        self.proc = subprocess.Popen(["wine", exe] + list(args) + ["-"], env=session.env, cwd=session.workdir,
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                     bufsize=0)
        self._buf = b""
        self.log = []
        line = self._line(60)
        if line != "ready":
            raise RuntimeError("window driver did not start: %r" % line)

    def _line(self, timeout):
        deadline = time.time() + timeout
        while b"\n" not in self._buf:
            left = deadline - time.time()
            if left <= 0:
                raise TimeoutError("no answer from the window driver within %d s" % timeout)
            if not select.select([self.proc.stdout], [], [], left)[0]:
                continue
            chunk = os.read(self.proc.stdout.fileno(), 65536)
            if not chunk:
                if self._buf:
                    break
                raise EOFError("the window driver ended")
            self._buf += chunk
        line, _, self._buf = self._buf.partition(b"\n")
        return line.decode("utf-8", "replace").rstrip("\r")

    def step(self, text, check=True, timeout=None):
        """Runs one step; answers its values (a list of strings). A failed step
        raises StepFailed (after a screenshot of the failure) unless check is
        False, when the StepFailed is returned instead."""
        text = self.session.expand(text)
        self.proc.stdin.write(text.encode("utf-8") + b"\n")
        self.proc.stdin.flush()
        self.log.append("> " + text)
        values, info = [], []
        while True:
            line = self._line(timeout or self.session.step_limit)
            self.log.append(line)
            if line == "ok":
                return values
            if line.startswith("fail"):
                err = StepFailed(text, line[5:].strip(), info)
                if not check:
                    return err
                self.session.failed(err)
                raise err
            if line.startswith("= "):
                values.append(unescape(line[2:]))
            elif line.startswith("="):
                values.append("")
            else:
                info.append(line)

    def value(self, text):
        v = self.step(text)
        return v[0] if v else ""

    def rect(self, ref):
        """Screen rectangle of a window: x, y, width, height."""
        return tuple(int(t) for t in self.value("rect %s" % ref).split()[:4])

    def client(self, ref):
        """Screen rectangle of a window's client area: x, y, width, height."""
        return tuple(int(t) for t in self.value("rect %s" % ref).split()[4:8])

    def close(self):
        if self.proc.poll() is None:
            try:
                self.proc.stdin.write(b"end\n")
                self.proc.stdin.close()
            except OSError:
                pass
            try:
                self.proc.wait(30)
            except subprocess.TimeoutExpired:
                self.proc.kill()
        try:
            rest = self.proc.stdout.read()
        except (OSError, ValueError):
            rest = b""
        if rest:
            self.log.extend(rest.decode("utf-8", "replace").splitlines())


def unescape(s):
    out, i = bytearray(), 0
    while i < len(s):
        c = s[i]
        if c == "\\" and i + 1 < len(s):
            n = s[i + 1]
            if n == "x" and i + 3 < len(s) + 1:
                out.append(int(s[i + 2:i + 4], 16))
                i += 4
                continue
            out += {"n": b"\n", "r": b"\r", "t": b"\t", "\\": b"\\", "0": b"\0"}.get(n, b"\\" + n.encode())
            i += 2
            continue
        out += c.encode("utf-8")
        i += 1
    return out.decode("utf-8", "replace")


class Shot:
    """A screenshot: an xwd file (TrueColor or DirectColor, Z pixmap) held as
    packed r, g, b rows."""

    def __init__(self, data):
        hdr = struct.unpack(">25I", data[:100])
        (hsize, version, fmt, _depth, self.width, self.height, _xoff, byte_order, _unit, _bit_order, _pad,
         bpp, stride, _vclass, rmask, gmask, bmask, _bprgb, _centries, ncolors) = hdr[:20]
        if version != 7 or fmt != 2 or bpp not in (24, 32):
            raise ValueError("unsupported xwd image (version %d, format %d, %d bits)" % (version, fmt, bpp))
        # 24 bits a pixel come packed in three bytes (rows may still be padded).
        n = bpp // 8
        order = "little" if byte_order == 0 else "big"
        pixels = data[hsize + ncolors * 12:]
        if len(pixels) < stride * self.height:
            raise ValueError("truncated xwd image")
        w = self.width
        self.rgb = bytearray(w * self.height * 3)
        if order == "little" and (rmask, gmask, bmask) == (0xff0000, 0xff00, 0xff):
            for y in range(self.height):
                row = pixels[y * stride:y * stride + w * n]
                o = y * w * 3
                self.rgb[o:o + w * 3:3], self.rgb[o + 1:o + w * 3:3], self.rgb[o + 2:o + w * 3:3] = \
                    row[2::n], row[1::n], row[0::n]
        else:
            shifts = [(m, (m & -m).bit_length() - 1) for m in (rmask, gmask, bmask)]
            for y in range(self.height):
                for x in range(w):
                    o = y * stride + x * n
                    v = int.from_bytes(pixels[o:o + n], order)
                    self.rgb[(y * w + x) * 3:(y * w + x) * 3 + 3] = bytes((v & m) >> sh for m, sh in shifts)

    def pixel(self, x, y):
        """(r, g, b) at screen point (x, y)."""
        if not (0 <= x < self.width and 0 <= y < self.height):
            raise IndexError("point %d,%d is off the screen" % (x, y))
        o = (y * self.width + x) * 3
        return tuple(self.rgb[o:o + 3])

    def paste(self, other, x, y):
        """Lays another image over this one with its top left corner at (x, y)."""
        x0, x1 = max(x, 0), min(x + other.width, self.width)
        if x0 >= x1:
            return
        for yy in range(max(y, 0), min(y + other.height, self.height)):
            src = ((yy - y) * other.width + (x0 - x)) * 3
            dst = (yy * self.width + x0) * 3
            self.rgb[dst:dst + (x1 - x0) * 3] = other.rgb[src:src + (x1 - x0) * 3]

    def rgb_rows(self):
        """Each row as bytes r, g, b, r, g, b, ..."""
        w3 = self.width * 3
        for y in range(self.height):
            yield bytes(self.rgb[y * w3:(y + 1) * w3])

    def colours(self, x, y, w, h):
        """The distinct colours of a rectangle with their pixel counts."""
        seen = {}
        for yy in range(y, y + h):
            for xx in range(x, x + w):
                c = self.pixel(xx, yy)
                seen[c] = seen.get(c, 0) + 1
        return seen

    def png(self, path):
        rows = b"".join(b"\0" + r for r in self.rgb_rows())

        def chunk(kind, body):
            c = kind + body
            return struct.pack(">I", len(body)) + c + struct.pack(">I", zlib.crc32(c) & 0xffffffff)
        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n")
            f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)))
            f.write(chunk(b"IDAT", zlib.compress(rows, 6)))
            f.write(chunk(b"IEND", b""))


def parse_colour(text):
    t = text.strip().lstrip("#")
    if len(t) != 6:
        raise ValueError("colour %r is not #rrggbb" % text)
    return tuple(int(t[i:i + 2], 16) for i in (0, 2, 4))


class Session:
    """A Wine session of its own on a display of its own; a context manager.

    name: the test's name (screenshots go to BUILD/screenshots/NAME/, the
    working directory is BUILD/window/work/NAME, made empty)."""

    def __init__(self, name, build=None, step_limit=60, keep=False):
        self.name = re.sub(r"[^A-Za-z0-9_.-]", "_", name)
        self.build = build or build_dir()
        self.step_limit = step_limit
        self.keep = keep or bool(os.environ.get("ZEB_KEEP_SESSION"))
        self.vars = {}
        self.drivers = []
        self.shots = os.path.join(self.build, "screenshots", self.name)
        self.workdir = os.path.join(self.build, "window", "work", self.name)
        shutil.rmtree(self.workdir, ignore_errors=True)
        os.makedirs(self.workdir)
        shutil.rmtree(self.shots, ignore_errors=True)
        self.display = None
        template = template_prefix(self.build)
        self.prefix = os.path.join(self.build, "window", "sessions", "%s.%d" % (self.name, os.getpid()))
        os.makedirs(os.path.dirname(self.prefix), exist_ok=True)
        clone_prefix(template, self.prefix)
        self.display = acquire_display(self.build)
        self.env = wine_env(self.prefix, self.display)
        self.vars.update(BIN=winpath(os.path.join(self.build, "bin")), DIR=winpath(self.workdir),
                         UDIR=self.workdir, UBIN=os.path.join(self.build, "bin"),
                         WINDOWS=winpath(os.path.join(self.prefix, "drive_c", "windows")),
                         UWINDOWS=os.path.join(self.prefix, "drive_c", "windows"))
        # Wine starts its system processes from the first program of a fresh
        # server and they inherit that program's output; bring them up first
        # with their output going nowhere.
        subprocess.run(["wine", "cmd.exe", "/c", "exit"], env=self.env, cwd=self.workdir, timeout=120,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def expand(self, text):
        """%NAME% replaced by the variable's value; inside double quotes, where
        the driver reads backslash escapes, its backslashes are doubled."""
        out, quote, i = [], None, 0
        while i < len(text):
            c = text[i]
            m = re.match(r"%(\w+)%", text[i:]) if c == "%" else None
            if m and m.group(1) in self.vars:
                v = self.vars[m.group(1)]
                out.append(v.replace("\\", "\\\\") if quote == '"' else v)
                i += m.end()
                continue
            if quote == '"' and c == "\\" and i + 1 < len(text):
                out.append(text[i:i + 2])
                i += 2
                continue
            if c in "\"'" and quote in (None, c):
                quote = None if quote else c
            out.append(c)
            i += 1
        return "".join(out)

    def driver(self, *args):
        d = Driver(self, args)
        self.drivers.append(d)
        return d

    def wine(self, *args, timeout=120, **kw):
        """Runs a Win32 program in the session and waits for it."""
        kw.setdefault("stdin", subprocess.DEVNULL)
        kw.setdefault("capture_output", True)
        return subprocess.run(["wine"] + [self.expand(a) for a in args], env=self.env, cwd=self.workdir,
                              timeout=timeout, **kw)

    def xdo(self, *args):
        """Runs xdotool on the session's display."""
        return subprocess.run(["xdotool"] + list(args), env=self.env, check=True, capture_output=True,
                              text=True).stdout

    def shot(self, name):
        """A screenshot of the whole screen, kept as NAME.png in the test's screenshot directory.

        xwd reads a screen whose windows have colormaps other than the
        root's (Wine's do) through its multi-visual path, which leaves
        windows without a caption (menus, tips) black; so each viewable
        top-level window is read on its own and laid over the root's image,
        bottom first."""
        os.makedirs(self.shots, exist_ok=True)
        raw = os.path.join(self.shots, name + ".xwd")

        def grab(*target):
            r = subprocess.run(["xwd", "-silent", "-out", raw] + list(target), env=self.env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
            if r.returncode != 0:
                return None
            with open(raw, "rb") as f:
                return Shot(f.read())
        try:
            shot = grab("-root")
            if shot is None:
                raise RuntimeError("xwd could not read the screen")
            tree = subprocess.run(["xwininfo", "-root", "-children"], env=self.env, capture_output=True,
                                  text=True, timeout=60).stdout
            tops = []
            for line in tree.splitlines():
                m = re.match(r"\s+(0x[0-9a-f]+) .*\s(\d+)x(\d+)\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+)\s*$", line)
                if m and int(m.group(2)) > 2 and int(m.group(3)) > 2:
                    tops.append((m.group(1), int(m.group(4)), int(m.group(5))))
            # xwininfo lists the top of the stack first; unmapped windows fail to read.
            for wid, x, y in reversed(tops):
                win = grab("-id", wid)
                if win is not None:
                    shot.paste(win, x, y)
        finally:
            if os.path.exists(raw):
                os.unlink(raw)
        shot.png(os.path.join(self.shots, name + ".png"))
        return shot

    def processes(self):
        """Linux process ids of the session's Win32 programs (Wine's own excluded)."""
        found = []
        mine = ("WINEPREFIX=" + self.prefix).encode()
        for pid in os.listdir("/proc"):
            if not pid.isdigit():
                continue
            try:
                with open("/proc/%s/environ" % pid, "rb") as f:
                    if mine not in f.read().split(b"\0"):
                        continue
                with open("/proc/%s/cmdline" % pid, "rb") as f:
                    cmd = f.read().replace(b"\0", b" ").decode("utf-8", "replace")
            except OSError:
                continue
            if "wineserver" in cmd or re.search(r"(?i)\\windows\\system32\\", cmd) or "windrive.exe" in cmd:
                continue
            found.append((int(pid), cmd.strip()))
        return found

    def failed(self, err):
        """Called for a failed step before the session ends: keeps a screenshot
        of what was on the screen and prints the driver's report."""
        try:
            self.shot("failure")
            where = os.path.join(self.shots, "failure.png")
        except Exception as e:  # the report matters more than the picture
            where = "no screenshot: %s" % e
        sys.stderr.write("step failed: %s\n  %s\n%s\n  screenshot: %s\n" % (
            err.step, err.message, "\n".join("  " + l for l in err.info), where))

    def close(self):
        for d in self.drivers:
            d.close()
        self.drivers = []
        if self.display is not None:
            subprocess.run(["wineserver", "-k"], env=self.env, stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
            subprocess.run(["wineserver", "-w"], env=self.env, stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
            self.display.release()
            self.display = None
        if not self.keep:
            shutil.rmtree(self.prefix, ignore_errors=True)


def is_gui(exe):
    """True for a PE file of the Windows GUI subsystem."""
    try:
        with open(exe, "rb") as f:
            head = f.read(4096)
        pe = struct.unpack_from("<I", head, 0x3C)[0]
        return head[pe:pe + 4] == b"PE\0\0" and struct.unpack_from("<H", head, pe + 0x5C)[0] == 2
    except (OSError, struct.error):
        return False


def run_program(argv):
    """`./zeb run` of a window program: a prefix of its own (BUILD/wineprefix-gui,
    kept between runs, so settings such as duo.ini stay), on DISPLAY, or on
    an Xvfb of its own when DISPLAY is unset. The session ends with the
    program."""
    build = build_dir()
    prefix = os.path.join(build, "wineprefix-gui")
    if not os.path.exists(os.path.join(prefix, "system.reg")):
        clone_prefix(template_prefix(build), prefix)
    disp = None
    env = wine_env(prefix)
    if os.environ.get("DISPLAY"):
        env["DISPLAY"] = os.environ["DISPLAY"]
    else:
        disp = acquire_display(build, os.path.join(build, "window", "run"))
        env.update(disp.env())
        print("zeb: no DISPLAY; running on Xvfb %s" % disp.name, file=sys.stderr)
    quiet = dict(stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    # Ended from outside, the run still ends its session and its display.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    try:
        # A server left from a run on another display would keep that display.
        subprocess.run(["wineserver", "-k"], env=env, **quiet)
        # With a window manager (a DISPLAY of the user's) it manages the
        # windows; on Xvfb Wine does.
        subprocess.run(["wine", "reg", "add", r"HKCU\Software\Wine\X11 Driver", "/v", "Managed", "/t", "REG_SZ",
                        "/d", "N" if disp else "Y", "/f"], env=env, timeout=120, **quiet)
        return subprocess.run(["wine"] + argv, env=env).returncode
    finally:
        subprocess.run(["wineserver", "-k"], env=env, **quiet)
        if disp:
            disp.release()
            stop_displays(build, os.path.join(build, "window", "run"))


if __name__ == "__main__":
    if len(sys.argv) >= 3 and sys.argv[1] == "isgui":
        sys.exit(0 if is_gui(sys.argv[2]) else 1)
    if len(sys.argv) >= 3 and sys.argv[1] == "run":
        sys.exit(run_program(sys.argv[2:]))
    sys.exit("usage: winharness.py isgui EXE | run EXE [ARGS...]")
