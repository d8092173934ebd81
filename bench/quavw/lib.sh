# What the editor's benchmarks share; sourced after ../common.sh. Builds
# quavt, makes sure vim is there and gives the work directory $dir.
command -v vim >/dev/null || sudo apt-get install -y vim >/dev/null
bench_build quavt
dir=$build/bench/quavw
mkdir -p "$dir"

win() { printf 'Z:%s' "$1" | tr / '\\'; }

# best SETUP CMD... -> the best of three times in seconds; SETUP is shell
# text (may be empty) run before each round, outside the time.
best() {
  local setup=$1; shift
  local b=""
  for round in 1 2 3; do
    eval "$setup"
    local t0 t1 s
    t0=$(date +%s.%N)
    "$@" >/dev/null 2>&1 || true
    t1=$(date +%s.%N)
    s=$(echo "$t1 - $t0" | bc)
    if [ -z "$b" ] || [ "$(echo "$s < $b" | bc)" = 1 ]; then b=$s; fi
  done
  echo "$b"
}
