# Sourced by the benchmarks' runners: top is the source tree, build the build
# directory (ZEB_BUILD, default build/); bench_build configures when needed and
# builds the given targets. Wine is brought up by tests/harness/winerun.
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${ZEB_BUILD:-$top/build}
export ZEB_BUILD=$build

bench_build() {
  [ -f "$build/build.ninja" ] || "$top/zeb" build
  cmake --build "$build" --target "$@" >/dev/null
  mkdir -p "$build/bench"
}
