#!/usr/bin/env python3
"""Checks bison's state report: every marker rule of the grammar must be
reduced in a state whose only action is that reduction, so that its action
runs before the next token is read (body_end_mark reduces with the closing
brace as lookahead, which its action does not affect)."""
import re, sys

text = open(sys.argv[1], encoding="utf-8").read()
states = re.split(r"\n(?=State \d+\n)", text)
bad, seen = [], set()
for s in states:
    m = re.match(r"State (\d+)", s)
    if not m:
        continue
    for mark in ("re_mark", "call_mark", "fname_mark", "params_end_mark", "body_end_mark"):
        if re.search(r"(•|\.) " + mark + r"\b", s):
            seen.add(mark)
            acts = [l.strip() for l in s.split("\n") if re.match(r"\s+\S+\s+(shift|reduce)", l)]
            if mark == "body_end_mark":
                ok = any(a.startswith("RBRACE") and "body_end_mark" in a for a in acts) or \
                     any("$default" in a and "body_end_mark" in a for a in acts)
            else:
                ok = len(acts) == 1 and acts[0].startswith("$default") and mark in acts[0]
            if not ok:
                bad.append(f"state {m.group(1)}: {mark}: {acts[:4]}")
missing = {"re_mark", "call_mark", "fname_mark", "params_end_mark", "body_end_mark"} - seen
for b in bad:
    print(b)
if missing:
    print("markers not found:", sorted(missing))
if "conflict" in text.split("Grammar")[0]:
    print("the grammar has conflicts")
    bad.append("conflicts")
sys.exit(1 if bad or missing else 0)
