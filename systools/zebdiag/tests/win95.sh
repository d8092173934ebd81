#!/usr/bin/env bash
# The Windows 95 cases, run against a copy of zebdiag that Wine is told runs
# on Windows 95 (the setting names the program, so the copy has a name of its
# own and the other tests are not affected).
#   win95.sh BINDIR TABLE
set -eu
here=$(cd "$(dirname "$0")" && pwd)
harness=$here/../../../tests/harness
cp "$1/zebdiag.exe" zebdiag95.exe
"$harness/winerun" reg add 'HKCU\Software\Wine\AppDefaults\zebdiag95.exe' /v Version /d win95 /f >/dev/null 2>&1
exec python3 "$harness/cases.py" --program zebdiag95.exe --bin "$1" "$2"
