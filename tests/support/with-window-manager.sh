#!/bin/sh
# Runs a program on the X display that xvfb-run opened, under a small window manager, so
# that its windows get the frames and title bars a user sees. The program starts once
# the window manager runs (or after ten seconds); the window manager ends with it.
ready=$(mktemp -u "${TMPDIR:-/tmp}/wm-ready.XXXXXX")
openbox --sm-disable --startup "touch $ready" >/dev/null 2>&1 &
wm=$!
tries=0
while [ ! -e "$ready" ] && [ $tries -lt 100 ]; do
  sleep 0.1
  tries=$((tries + 1))
done
rm -f "$ready"
"$@"
status=$?
kill "$wm" 2>/dev/null
wait "$wm" 2>/dev/null
exit $status
