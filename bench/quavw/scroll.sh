#!/usr/bin/env bash
# Visual-mode scrolling in the editor's window against vim in an xterm, both
# under Xvfb (bench/quavw/scroll.py does the timing).
#   bench/quavw/scroll.sh [LINES [PAGES]]
set -eu
. "$(dirname "$0")/../common.sh"
need=()
command -v vim >/dev/null || need+=(vim)
command -v xterm >/dev/null || need+=(xterm)
command -v xdotool >/dev/null || need+=(xdotool)
if [ ${#need[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" = 0 ] || sudo=sudo
  $sudo apt-get install -y -qq "${need[@]}" >/dev/null
fi
bench_build quavw termdemo windrive
PYTHONPATH="$top/tests/harness" python3 "$top/bench/quavw/scroll.py" "$@"
