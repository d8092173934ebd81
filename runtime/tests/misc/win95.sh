#!/usr/bin/env bash
# Runs a test program with Wine reporting Windows 95 to it (an application
# default in the prefix: only a program of that name is affected).
#   win95.sh WINERUN PROGRAM [ARGS...]
set -u
winerun=$1
prog=$2
shift 2
"$winerun" reg add "HKCU\\Software\\Wine\\AppDefaults\\$(basename "$prog")" /v Version /d win95 /f \
  >/dev/null || exit 125
exec "$winerun" "$prog" "$@"
