#!/usr/bin/env python3
"""zebdiag -d: the configuration printout with profile fixtures, with ROOTDIR
and HOME unset, and the product information that zebinfo adds through the
command interpreter. The environment section is checked entry by entry, as
Wine adds variables of its own to every process.

  printout.py BINDIR
"""
import os, shutil, subprocess, sys
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../.."))
from testcheck import WINERUN as winerun, done, expect, problems, scratch, win

bindir = os.path.abspath(sys.argv[1])
here = scratch("printout-fixture")



def put(rel, data):
    p = os.path.join(here, rel)
    os.makedirs(os.path.dirname(p), exist_ok=True)
    with open(p, "wb") as f:
        f.write(data)


put("root/etc/profile.zsx", b"PS1='$ '\r\nexport PS1\n")
put("root/product.cfg", b'4.2\t"Tools"\t"x"\t"123456"\n')
put("homedir/profile.zsx", b"home profile")
put("tmp/keep", b"")
put("env.zsx", b"")


def run(args, env, unset=()):
    cmd = [winerun, os.path.join(bindir, "zlaunch.exe")]
    for e in env:
        cmd += ["-e", e]
    for u in ("SHELL",) + tuple(unset):
        cmd += ["-u", u]
    cmd += ["--", win(os.path.join(bindir, "zebdiag.exe"))] + args
    r = subprocess.run(cmd, capture_output=True, cwd=here, timeout=120)
    return r.returncode, r.stdout.decode("latin-1"), r.stderr.decode("latin-1")




dash = "-" * 70 + "\r\n"
support = ("For help with these programs, see the documentation that came with\r\n"
           "them, or ask whoever supplied your copy.\r\n")


def sections(out):
    """Splits the printout at the environment section."""
    head, sep, rest = out.partition("\r\n\r\nContents of the current environment:\r\n" + dash)
    env, sep2, tail = rest.partition(dash + "\r\n\r\nZEB Product Information:\r\n")
    return head, env if sep and sep2 else None, tail


def check_env(what, env, must):
    if env is None:
        problems.append(f"{what}: no environment section")
        return
    lines = env.split("\r\n")[:-1]
    for l in lines:
        if "=" not in l[1:]:
            problems.append(f"{what}: environment line {l!r}")
    for m in must:
        if m not in lines:
            problems.append(f"{what}: {m!r} missing from the environment")
    if any(l.startswith("ZEBARGS=") for l in lines):
        problems.append(f"{what}: ZEBARGS in the environment")


root = win(here + "/root").replace("\\", "/")
path = "PATH=" + win(bindir) + ";C:\\windows\\system32"
env = ["ROOTDIR=" + root, "HOME=" + win(here + "/homedir"), "ENV=" + win(here + "/env.zsx"),
       "TMPDIR=" + win(here + "/tmp").replace("\\", "/"), "ComSpec=C:\\windows\\system32\\cmd.exe", path]
status, out, err = run(["-q", "-d"], env)
expect("quiet printout: status", status, 0)
expect("quiet printout: stderr", err, "Warning: -q option ignored when -d option specified\r\n")
head, envs, tail = sections(out)
expect("printout head", head,
      "ZEB Diagnostics - Configuration Printout\r\n" + "~" * 40 + "\r\n"
      "\r\n\r\n*** No c:/config.sys file ***\r\n\r\n"
      "\r\n\r\n*** No c:/autoexec.bat file ***\r\n\r\n"
      f"\r\n\r\nContents of {root}/etc/profile.zsx:\r\n" + dash + "PS1='$ '\r\nexport PS1\r\n" + dash +
      f"\r\n\r\n*** No {root}/etc/profwin.zsx file ***\r\n\r\n"
      f"\r\n\r\nContents of {win(here + '/homedir')}/profile.zsx:\r\n" + dash + "home profile" + dash +
      f"\r\n\r\nContents of {win(here + '/env.zsx')}:\r\n" + dash + dash)
check_env("printout", envs, env)
expect("printout tail", tail, dash + "Tools Release 4.2 Serial Number: 123456\r\n\r\n" + support + dash)

# Without ROOTDIR and HOME the names stand in the paths, and the advice
# follows the printout.
status, out, err = run(["-d"], env[2:], unset=("ROOTDIR", "HOME"))
expect("unset printout: status", status, 1)
expect("unset printout: stderr", err, "")
head, envs, tail = sections(out)
expect("unset printout head", head,
      "ZEB Diagnostics - Configuration Printout\r\n" + "~" * 40 + "\r\n"
      "\r\n\r\n*** No c:/config.sys file ***\r\n\r\n"
      "\r\n\r\n*** No c:/autoexec.bat file ***\r\n\r\n"
      "\r\n\r\n*** No ROOTDIR/etc/profile.zsx file ***\r\n\r\n"
      "\r\n\r\n*** No ROOTDIR/etc/profwin.zsx file ***\r\n\r\n"
      "\r\n\r\n*** No HOME/profile.zsx file ***\r\n\r\n"
      f"\r\n\r\nContents of {win(here + '/env.zsx')}:\r\n" + dash + dash)
check_env("unset printout", envs, env[2:])
expect("unset printout tail", tail, dash + support + dash +
      "zebdiag: You do not have a ROOTDIR environment variable defined\r\n"
      "ROOTDIR should point to the root of the zebnt and ETC directories\r\n")

# HOME falls back to ROOTDIR's value; ENV unset stands as its name.
status, out, err = run(["-d", "-q"], [env[0], env[3], env[4], path], unset=("HOME", "ENV"))
head, envs, tail = sections(out)
expect("fallback status", status, 0)
for want in (f"*** No {root}/profile.zsx file ***", "*** No ENV file ***"):
    if want not in head:
        problems.append(f"fallback printout: {want!r} missing")

done("printout", lambda: shutil.rmtree(here, ignore_errors=True))
