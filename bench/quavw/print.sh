#!/usr/bin/env bash
# Line-mode printing in the editor's console window against vim in an xterm,
# both under Xvfb (bench/quavw/print.py does the timing).
#   bench/quavw/print.sh [LINES]
# and then File/Print of the 480,000-line file against enscript -B -p and a
# Paste of 5 MB (bench/quavw/winprint.py).
set -eu
. "$(dirname "$0")/../common.sh"
need=()
command -v vim >/dev/null || need+=(vim)
command -v xterm >/dev/null || need+=(xterm)
if [ ${#need[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" = 0 ] || sudo=sudo
  $sudo apt-get install -y -qq "${need[@]}" >/dev/null
fi
bench_build quavw windrive
PYTHONPATH="$top/tests/harness" python3 "$top/bench/quavw/print.py" "$@"

# File/Print of the 480,000-line file against enscript, and a 5 MB Paste
# (bench/quavw/winprint.py).
command -v enscript >/dev/null || {
  sudo=""
  [ "$(id -u)" = 0 ] || sudo=sudo
  $sudo apt-get install -y -qq enscript >/dev/null
}
bench_build quavw windrive clipput zebprinter
PYTHONPATH="$top/tests/harness" python3 "$top/bench/quavw/winprint.py"
