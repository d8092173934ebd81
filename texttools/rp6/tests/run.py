"""Running rp6 under Wine from the tests' Python scripts."""
import os, subprocess

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.abspath(os.path.join(HERE, "..", "..", ".."))
WINERUN = os.path.join(TOP, "tests", "harness", "winerun")


def winpath(p):
    return "Z:" + os.path.abspath(p).replace("/", "\\")


def limit_files(size):
    """A preexec function: files written are limited to size bytes (a write
    past it fails instead of raising SIGXFSZ), pipes are not."""
    import resource, signal

    def set_limit():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (size, size))
    return set_limit


def rp6(prog, args=(), stdin=b"", env=(), unset=("SHELL", "TMPDIR"), stdout=None, timeout=120, preexec=None):
    """Runs rp6 through the harness's launcher: env entries NAME=VALUE are
    set and the names in unset removed on the Win32 side. Returns
    (status, stdout, stderr)."""
    launch = [WINERUN, os.path.join(os.path.dirname(prog), "zlaunch.exe")]
    for e in env:
        launch += ["-e", e]
    for u in unset:
        launch += ["-u", u]
    launch += ["--", winpath(prog)] + list(args)
    kw = {"stdout": stdout} if stdout is not None else {"stdout": subprocess.PIPE}
    r = subprocess.run(launch, input=stdin, stderr=subprocess.PIPE, timeout=timeout, preexec_fn=preexec, **kw)
    return r.returncode, r.stdout, r.stderr
