#!/usr/bin/env bash
# Runs misc_tmpnamfull with every /tmp name it could make already taken.
#   tmpnamfull.sh WINERUN PROGRAM
set -u
winerun=$1 prog=$2
hs=$(mktemp -d "$PWD/tmpnamfull.XXXXXX")
"$winerun" "$prog" "Z:${hs//\//\\}" &
child=$!
pid=
for _ in $(seq 1200); do
  if [ -s "$hs/pid" ]; then pid=$(cat "$hs/pid"); break; fi
  kill -0 $child 2>/dev/null || break
  sleep 0.05
done
if [ -n "$pid" ]; then
  touch /tmp/$pid.{a..z}{a..z}{a..z}
  touch "$hs/ready"
fi
wait $child
rc=$?
[ -n "$pid" ] && rm -f /tmp/$pid.{a..z}{a..z}{a..z}
rm -rf "$hs"
exit $rc
