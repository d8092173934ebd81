#!/usr/bin/env python3
"""Run a window test script in a Wine session of its own.

  wintest.py [--name NAME] [--limit S] SCRIPT [VAR=VALUE...]

Every line of SCRIPT is a step of the window driver (tests/harness/README.md),
except these, which the runner does itself:

  shot NAME                    a screenshot, BUILD/screenshots/TEST/NAME.png
  pixel [$W] X Y == #RRGGBB    a pixel of the last screenshot: (X, Y) in the
                               client area of $W (or on the screen)
  colours $W X Y W H ~= #RRGGBB  the colours of a rectangle of the last
                               screenshot include (or, with !=, do not) one
  write PATH TEXT              a file in the test's directory (escapes as in steps)
  expect PATH == TEXT          a file's bytes
  sh COMMAND...                a Linux shell command in the test's directory
  xdo ARGS...                  xdotool on the session's display
  let NAME = STEP              a driver step whose first value becomes %NAME%
  fails STEP ~= TEXT           a driver step that must fail with TEXT in its report

%BIN%, %DIR% (the test's directory), %SRC% (the script's directory) and
%WINDOWS% (the session's Windows directory) are Win32 names; %UBIN%, %UDIR%,
%USRC% and %UWINDOWS% the Linux ones. VAR=VALUE arguments add variables.
"""
import argparse, os, shlex, subprocess, sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import winharness as wh  # noqa: E402


def words(line):
    lex = shlex.shlex(line, posix=True)
    lex.whitespace_split = True
    lex.escape = ""  # backslashes stay for the escapes below
    lex.commenters = ""
    return list(lex)


def run(script, name, limit, extra):
    failed = False
    with wh.Session(name, step_limit=limit) as s:
        s.vars.update(SRC=wh.winpath(os.path.dirname(script)), USRC=os.path.dirname(script))
        s.vars.update(extra)
        d = s.driver()
        shot = None
        lines = open(script, encoding="utf-8").read().splitlines()
        try:
            for number, raw in enumerate(lines, 1):
                line = raw.strip()
                if not line or line.startswith("#"):
                    continue
                line = s.expand(line)
                verb, _, rest = line.partition(" ")
                print("> " + line, flush=True)
                if verb == "shot":
                    shot = s.shot(rest.strip())
                elif verb in ("pixel", "colours"):
                    check_pixels(d, shot, verb, words(rest), number)
                elif verb == "write":
                    path, text = words(rest)
                    with open(os.path.join(s.workdir, path), "wb") as f:
                        f.write(wh.unescape(text).encode("latin-1"))
                elif verb == "expect":
                    path, op, text = words(rest)
                    with open(os.path.join(s.workdir, path), "rb") as f:
                        got = f.read()
                    want = wh.unescape(text).encode("latin-1")
                    if (got == want) != (op == "=="):
                        raise AssertionError("line %d: %s holds %r" % (number, path, got))
                elif verb == "sh":
                    subprocess.run(rest, shell=True, cwd=s.workdir, env=s.env, check=True)
                elif verb == "xdo":
                    s.xdo(*words(rest))
                elif verb == "let":
                    var, eq, step = rest.partition("=")
                    value = d.value(step.strip())
                    s.vars[var.strip()] = value
                    print("= " + value, flush=True)
                elif verb == "fails":
                    step, _, want = rest.rpartition(" ~= ")
                    err = d.step(step, check=False)
                    report = err.message + "\n" + "\n".join(err.info) if isinstance(err, wh.StepFailed) else ""
                    if not isinstance(err, wh.StepFailed) or wh.unescape(words(want)[0]) not in report:
                        raise AssertionError("line %d: the step did not fail with %r: %r" % (number, want, report))
                    print("| failed as expected: " + err.message, flush=True)
                else:
                    for v in d.step(line):
                        print("= " + v, flush=True)
        except wh.StepFailed as e:
            failed = True
            print("FAIL line %d: %s" % (number, e), flush=True)
        except (AssertionError, OSError, ValueError, IndexError, subprocess.CalledProcessError,
                TimeoutError, EOFError) as e:
            failed = True
            print("FAIL line %d: %s" % (number, e), flush=True)
            try:
                s.shot("failure")
                d.step("tree", check=False)
                print("\n".join(l for l in d.log[-200:] if l.startswith("|")), flush=True)
            except Exception:
                pass
    return 1 if failed else 0


def check_pixels(d, shot, verb, ws, number):
    if shot is None:
        raise AssertionError("line %d: no screenshot taken yet" % number)
    origin = (0, 0)
    if ws and ws[0].startswith("$"):
        x, y, _, _ = d.client(ws[0])
        origin = (x, y)
        ws = ws[1:]
    if verb == "pixel":
        x, y, op, want = ws
        got = shot.pixel(origin[0] + int(x), origin[1] + int(y))
        ok = (got == wh.parse_colour(want)) == (op == "==")
        if not ok:
            raise AssertionError("line %d: pixel %s,%s is #%02x%02x%02x" % ((number, x, y) + got))
    else:
        x, y, w, h, op, want = ws
        seen = shot.colours(origin[0] + int(x), origin[1] + int(y), int(w), int(h))
        present = wh.parse_colour(want) in seen
        if present != (op == "~="):
            top = sorted(seen.items(), key=lambda kv: -kv[1])[:8]
            raise AssertionError("line %d: colours there: %s" % (
                number, ", ".join("#%02x%02x%02x:%d" % (c + (n,)) for c, n in top)))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--name")
    ap.add_argument("--limit", type=int, default=60, help="seconds the driver may take for one step")
    ap.add_argument("script")
    ap.add_argument("vars", nargs="*")
    a = ap.parse_args()
    script = os.path.abspath(a.script)
    name = a.name or os.path.splitext(os.path.basename(script))[0]
    extra = dict(v.split("=", 1) for v in a.vars)
    sys.exit(run(script, name, a.limit, extra))


if __name__ == "__main__":
    main()
