#!/bin/sh
# Runs a program of the real window (its path and arguments) on a virtual X server. xvfb-run
# hands Xvfb the path of its authority file without quotes, so a TMPDIR holding a blank would
# stop the server from starting: that file is made below /tmp, and the program gets the TMPDIR
# of the test back.
set -eu
if [ -n "${TMPDIR+set}" ]; then
    set -- env "TMPDIR=$TMPDIR" "$@"
else
    set -- env -u TMPDIR "$@"
fi
TMPDIR=/tmp exec xvfb-run -a -s "-screen 0 1920x1200x24 -nolisten tcp" "$@"
