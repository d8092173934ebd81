#!/usr/bin/env bash
# Visual editing keys on a 100,000-line file: quavt in its terminal model
# against Debian's vim -es -u NONE running the same keys through `normal!`,
# each followed by a write and quit. Best of three; the growth of quavt's
# temporary files is reported too.
#   bench/quavw/edit.sh [LINES]
set -eu
. "$(dirname "$0")/../common.sh"
lines=${1:-100000}
. "$top/bench/quavw/lib.sh"
mkdir -p "$dir/tmp"
text=$dir/edit-$lines.txt
[ -f "$text" ] || python3 - "$text" "$lines" <<'PY'
import sys
out, n = sys.argv[1], int(sys.argv[2])
with open(out, "w") as f:
    for i in range(n):
        f.write("line %d of the text to edit\n" % i)
PY
python3 - "$dir" "$lines" <<'PY'
import sys
d, n = sys.argv[1], int(sys.argv[2])
open(d + "/keys-x", "w").write("0xj" * n + "ZZ")
open(d + "/keys-a", "w").write("A;<Esc>j" * n + "ZZ")
PY

printf '%-30s %10s %10s %8s %10s %s\n' work "quavt s" "vim s" ratio "same" "temp growth"
for w in x a; do
  if [ $w = x ]; then
    name='"0xj" x 100,000, ZZ'
    vimkeys="exe \"normal! gg\" . repeat(\"0xj\", $lines)"
  else
    name='"A;<Esc>j" x 100,000, ZZ'
    vimkeys="exe \"normal! gg\" . repeat(\"A;\\<Esc>j\", $lines)"
  fi
  q=$(best "cp '$text' '$dir/q.txt'" env -u SHELL QUAVT_KEYS="$(win "$dir/keys-$w")" LINES=25 COLUMNS=80 \
      "$top/tests/harness/winerun" "$build/bin/quavt.exe" "$(win "$dir/q.txt")")
  v=$(best "cp '$text' '$dir/v.txt'" vim -es -u NONE -i NONE -n -c "$vimkeys" -c 'wq' "$dir/v.txt")
  same=no
  tr -d '\r' <"$dir/q.txt" | cmp -s - "$dir/v.txt" && same=yes
  # The temporary files at the end of the first and of this work, from the
  # headless front end's log: the text file grows by a record per changed
  # line, the yank file by what x deleted; the line file stays.
  cp "$text" "$dir/q.txt"
  printf 'ZZ' >"$dir/keys-none"
  env -u SHELL QUAVT_KEYS="$(win "$dir/keys-none")" QUAVT_LOG="$(win "$dir/log0")" \
    "$top/tests/harness/winerun" "$build/bin/quavt.exe" "$(win "$dir/q.txt")" >/dev/null 2>&1 || true
  cp "$text" "$dir/q.txt"
  env -u SHELL QUAVT_KEYS="$(win "$dir/keys-$w")" QUAVT_LOG="$(win "$dir/log1")" LINES=25 COLUMNS=80 \
    "$top/tests/harness/winerun" "$build/bin/quavt.exe" "$(win "$dir/q.txt")" >/dev/null 2>&1 || true
  growth=$(python3 - "$dir/log0" "$dir/log1" <<'PY'
import re, sys
def ends(p):
    for l in open(p):
        m = re.match(r"temporary files: text (\d+), lines (\d+), yank (\d+)", l)
        if m:
            return [int(x) for x in m.groups()]
a, b = ends(sys.argv[1]), ends(sys.argv[2])
print("text +%d KB, lines +%d KB, yank +%d KB" % tuple((y - x) // 1024 for x, y in zip(a, b)))
PY
)
  printf '%-30s %10.2f %10.2f %8.2f %10s %s\n' "$name" "$q" "$v" "$(echo "$q / $v" | bc -l)" "$same" "$growth"
done
rm -f "$dir/log0" "$dir/log1" "$dir/keys-none"
rm -f "$dir/q.txt" "$dir/v.txt"
