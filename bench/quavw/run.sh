#!/usr/bin/env bash
# The editor core's line mode on a 100 MB file of 480,000 lines: quavt -e -s
# (the headless front end; the same core as quavw -e) against Debian's
# vim -es -u NONE, each work run three times, the best time kept, with the
# peak resident set of each program (for quavt the Wine process, its DLLs
# included). quavt's temporary files go to Wine's own temporary directory.
#   bench/quavw/run.sh [LINES [MEGABYTES]]
set -eu
. "$(dirname "$0")/../common.sh"
lines=${1:-480000}
mb=${2:-100}
. "$top/bench/quavw/lib.sh"
text=$dir/text-$lines.txt
[ -f "$text" ] || python3 "$top/bench/quavw/genfile.py" "$text" "$lines" "$mb"
half=$((lines / 2))

# name | script for both editors
works=(
  "load and quit|q!"
  "load, search the last line|1
/ZZLASTLINEMARK/
q!"
  "load, delete half, undo|1,${half}d
u
q!"
  "%s/e/E/g, w, u|%s/e/E/g
w
u
q!"
  "g/a/s//A/|g/a/s//A/
q!"
)

measure() {  # measure SCRIPTFILE COMMAND... -> "seconds peak_kb"
  local script=$1; shift
  local best="" peak=0
  for round in 1 2 3; do
    local t0 t1 kb
    t0=$(date +%s.%N)
    /usr/bin/time -o "$dir/time.txt" -f '%M' "$@" <"$script" >/dev/null 2>&1 || true
    kb=$(tail -1 "$dir/time.txt")
    t1=$(date +%s.%N)
    local s
    s=$(echo "$t1 - $t0" | bc)
    if [ -z "$best" ] || [ "$(echo "$s < $best" | bc)" = 1 ]; then best=$s; fi
    [ "$kb" -gt "$peak" ] 2>/dev/null && peak=$kb
  done
  echo "$best $peak"
}

printf '%-30s %10s %10s %8s %12s %12s\n' work "quavt s" "vim s" ratio "quavt KB" "vim KB"
for w in "${works[@]}"; do
  name=${w%%|*}
  printf '%s\n' "${w#*|}" >"$dir/script.txt"
  cp "$text" "$dir/work.txt"
  read -r qs qk < <(measure "$dir/script.txt" env -u SHELL "$top/tests/harness/winerun" \
      "$build/bin/quavt.exe" -e -s "$(win "$dir/work.txt")")
  cp "$text" "$dir/work.txt"
  read -r vs vk < <(measure "$dir/script.txt" vim -es -u NONE -i NONE -n "$dir/work.txt")
  printf '%-30s %10.2f %10.2f %8.2f %12s %12s\n' "$name" "$qs" "$vs" "$(echo "$qs / $vs" | bc -l)" "$qk" "$vk"
done
rm -f "$dir/work.txt" "$dir/script.txt"
