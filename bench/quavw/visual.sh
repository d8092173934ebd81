#!/usr/bin/env bash
# Visual-mode navigation on a 100,000-line file: quavt in its terminal model
# (keys from a file, a 25 x 80 screen drawn into its grid) against Debian's
# vim -es -u NONE running the same keys through `normal!`. Best of three.
#   bench/quavw/visual.sh [LINES]
set -eu
. "$(dirname "$0")/../common.sh"
lines=${1:-100000}
. "$top/bench/quavw/lib.sh"
text=$dir/visual-$lines.txt
[ -f "$text" ] || python3 - "$text" "$lines" <<'PY'
import sys
out, n = sys.argv[1], int(sys.argv[2])
with open(out, "w") as f:
    for i in range(n):
        f.write(("line %d with MARK in it\n" if i % 10 == 9 else "line %d of plain text here\n") % i)
PY


python3 - "$dir" <<'PY'
import sys
d = sys.argv[1]
open(d + "/keys-scroll", "w").write("<C-f>" * 2000 + "<C-b>" * 2000 + "ZZ")
open(d + "/keys-search", "w").write("/MARK<CR>" + "n" * 10000 + ":q<CR>")
PY
printf '%-34s %10s %10s %8s\n' work "quavt s" "vim s" ratio
for w in scroll search; do
  if [ $w = scroll ]; then
    name="2,000 ^F, 2,000 ^B, ZZ"
    vimkeys='exe "normal! " . repeat("\<C-f>", 2000) . repeat("\<C-b>", 2000)'
  else
    name="10,000 n over every tenth line"
    vimkeys='exe "normal! /MARK\<CR>" . repeat("n", 10000)'
  fi
  q=$(best "" env -u SHELL QUAVT_KEYS="$(win "$dir/keys-$w")" LINES=25 COLUMNS=80 \
      "$top/tests/harness/winerun" "$build/bin/quavt.exe" "$(win "$text")")
  v=$(best "" vim -es -u NONE -i NONE -n -c "$vimkeys" -c 'q!' "$text")
  printf '%-34s %10.2f %10.2f %8.2f\n' "$name" "$q" "$v" "$(echo "$q / $v" | bc -l)"
done
