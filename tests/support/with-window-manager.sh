#!/bin/sh
# Runs a program on the X display that xvfb-run opened, under a small window manager, so
# that its windows get the frames and title bars a user sees. The program waits for the
# frame itself; the window manager ends with it.
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
"$@"
status=$?
kill "$wm" 2>/dev/null
wait "$wm" 2>/dev/null
exit $status
