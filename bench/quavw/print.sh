#!/usr/bin/env bash
# Line-mode printing in the editor's console window against vim in an xterm,
# both under Xvfb (bench/quavw/print.py does the timing).
#   bench/quavw/print.sh [LINES]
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
