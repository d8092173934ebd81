#!/usr/bin/env python3
"""The flags of ./zeb cc against the tree's own build.

Builds main.cpp and util.c with tools/zebcc (ZEBCC_VERBOSE=1) and checks
that its compile commands carry the same flags as the tree's build of the
same sources (compile_commands.json), that its link flags and libraries are
the tree's (build.ninja), that runtime/README.md shows the commands that
really ran, and that the program runs.

usage: flags.py SOURCE_TREE BUILD_DIR
"""
import json
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

top, build = sys.argv[1], sys.argv[2]
here = os.path.dirname(os.path.abspath(__file__))
failures = []


def fail(msg):
    failures.append(msg)
    print("FAIL:", msg)


def flags(cmd):
    """The flags of a compile command: no compiler, source, output or -O."""
    out, i = [], 1
    while i < len(cmd):
        t = cmd[i]
        if t in ("-c", "-o"):
            i += 2
            continue
        if not t.startswith("-O"):
            out.append(t)
        i += 1
    # "-isystem DIR" pairs stay pairs; CMake may repeat -std.
    pairs, i = [], 0
    while i < len(out):
        if out[i] == "-isystem" and i + 1 < len(out):
            pairs.append(out[i] + " " + out[i + 1])
            i += 2
        else:
            pairs.append(out[i])
            i += 1
    return sorted(set(pairs))


work = tempfile.mkdtemp(prefix="zebcc_")
try:
    for f in ("main.cpp", "util.c"):
        shutil.copy(os.path.join(here, f), work)
    env = dict(os.environ, ZEBCC_VERBOSE="1", ZEB_BUILD=build)
    r = subprocess.run([os.path.join(top, "tools", "zebcc"), "-o", "prog.exe", "main.cpp", "util.c"],
                       cwd=work, env=env, capture_output=True, text=True)
    if r.returncode != 0:
        print(r.stderr)
        sys.exit("zebcc failed")
    ran = [shlex.split(l) for l in r.stderr.splitlines() if l.strip()]
    if len(ran) != 3:
        sys.exit("zebcc ran %d commands, not 3:\n%s" % (len(ran), r.stderr))

    # Compile flags against the tree's build of the same sources.
    cc = json.load(open(os.path.join(build, "compile_commands.json")))
    tree = {}
    for e in cc:
        src = os.path.normpath(e["file"])
        if os.path.dirname(src) == here:
            tree[os.path.basename(src)] = shlex.split(e["command"])
    for cmd in ran[:2]:
        src = cmd[cmd.index("-c") + 1]
        if src not in tree:
            fail("no tree build of " + src)
            continue
        a, b = flags(cmd), flags(tree[src])
        if a != b:
            fail("%s: zebcc only %s; tree only %s" % (src, sorted(set(a) - set(b)), sorted(set(b) - set(a))))

    # Link flags and libraries against the tree's link of the program.
    ninja = open(os.path.join(build, "build.ninja")).read()
    m = re.search(r"^build tests/rt_sdk_prog\.exe:.*?\n((?:  .*\n)+)", ninja, re.M)
    if not m:
        sys.exit("no link of rt_sdk_prog in build.ninja")
    var = dict(re.findall(r"^  (\w+) = (.*)$", m.group(1), re.M))
    link = ran[2]
    zflags = sorted(t for t in link if t.startswith("-") and not t.startswith("-l") and t != "-o")
    tflags = sorted(set(shlex.split(var.get("LINK_FLAGS", ""))))
    if zflags != tflags:
        fail("link flags: zebcc %s, tree %s" % (zflags, tflags))
    zlibs = [t for t in link if t.startswith("-l")]
    tlibs = [t for t in shlex.split(var.get("LINK_LIBRARIES", "")) if t.startswith("-l")]
    if tlibs[:len(zlibs)] != zlibs:
        fail("libraries: zebcc %s, tree %s" % (zlibs, tlibs))

    # The commands runtime/README.md shows, with R, B, G and T for the paths.
    gcc_include = subprocess.run(["i686-w64-mingw32-gcc", "-print-file-name=include"],
                                 capture_output=True, text=True).stdout.strip()
    tmp = os.path.dirname(ran[0][ran[0].index("-o") + 1])

    def spell(cmd):
        s = " ".join(cmd)
        for path, name in ((tmp, "T"), (gcc_include, "G"), (build, "B"), (top, "R")):
            s = s.replace(path, name)
        return s.split()

    readme = open(os.path.join(top, "runtime", "README.md")).read()
    m = re.search(r"^The commands behind.*?\n\n((?:    [^\n]*\n)+)", readme, re.M | re.S)
    if not m:
        fail("runtime/README.md: no block of commands after 'The commands behind'")
    else:
        text = re.sub(r"\\\n\s*", " ", m.group(1))
        shown = [l.split() for l in text.splitlines() if l.strip()]
        want = [spell(c) for c in ran]
        if shown != want:
            fail("runtime/README.md shows other commands; these ran:\n" +
                 "\n".join("    " + " ".join(c) for c in want))

    # The program runs.
    r = subprocess.run([os.path.join(top, "tests", "harness", "winerun"), os.path.join(work, "prog.exe"), "a", "b"],
                       capture_output=True, text=True, timeout=60)
    if r.stdout.replace("\r\n", "\n") != "prog: 2 args, twice 21 is 42\n":
        fail("prog.exe printed %r (status %d)" % (r.stdout, r.returncode))
finally:
    shutil.rmtree(work, ignore_errors=True)

if failures:
    sys.exit(1)
print("ok")
