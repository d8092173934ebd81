#!/usr/bin/env bash
# Runs PROGRAM (named win95probe.exe) with the Wine prefix's Windows version
# set to Windows 95 for that program alone.
#   win95.sh WINERUN PROGRAM
set -u
winerun=$1 prog=$2
"$winerun" reg add 'HKCU\Software\Wine\AppDefaults\win95probe.exe' /v Version /d win95 /f >/dev/null 2>&1 || exit 125
exec "$winerun" "$prog"
