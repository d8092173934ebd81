#!/usr/bin/env bash
# The matcher of an earlier revision against the present one, in one program
# and one run: both regexec and m_regsub, linked side by side (the earlier
# ones renamed, with the byte-at-a-time strchr they called), run in turn over
# every line of a text, best of 20 passes each; the results must agree.
#   bench/regex/ab.sh REVISION [TEXTFILE]
# Default text: the regex benchmark's (bench/regex/run.sh makes it).
set -eu
. "$(dirname "$0")/../common.sh"
rev=${1:?usage: ab.sh REVISION [TEXTFILE]}
text=${2:-$build/bench/regex_text.txt}
[ -f "$text" ] || python3 "$top/bench/regex/gentext.py" "$text" 10485760
bench_build zebrt
work=$build/bench/regex-ab
mkdir -p "$work"
git -C "$top" show "$rev:runtime/src/regex/regexec.cpp" >"$work/old_regexec.cpp"
git -C "$top" show "$rev:runtime/src/regex/regsub.cpp" >"$work/old_regsub.cpp"
strchr='static __attribute__((noinline)) char *old_strchr(const char *s, int c) { char ch = (char)c; for (;; ++s) { if (*s == ch) return (char *)s; if (!*s) return 0; } }'
sed -i "s/rx::memo_after/rxo::memo_after/g; s/^namespace rx {/namespace rxo {/; s/^extern \"C\" int regexec(/extern \"C\" int old_regexec(/; s/return rx::execAt/return rxo::execAt/; s/strchr(/old_strchr(/g; s|#include \"regex_int.h\"|#include \"regex_int.h\"\nnamespace rxo { extern unsigned long memo_after; }\n$strchr|" "$work/old_regexec.cpp"
sed -i 's/rx::execAt/rxo::execAt/; s/m_regsubst(/old_m_regsubst(/; s/m_regsub(/old_m_regsub(/; s|#include "regex_int.h"|#include "regex_int.h"\nnamespace rxo { int execAt(const regex_t *, const char *, const char *, size_t, regmatch_t *, int); }|' "$work/old_regsub.cpp"
"$top/tools/zebcc" -I"$top/runtime/src/regex" -I"$top/bench" -o "$work/ab.exe" "$top/bench/regex/ab.cpp" "$work/old_regexec.cpp" "$work/old_regsub.cpp"
"$top/tests/harness/winerun" "$work/ab.exe" "$(printf 'Z:%s' "$(cd "$(dirname "$text")" && pwd)/$(basename "$text")" | tr / '\\')"
