#!/bin/sh
# Runs a Windows program of the cross build under wine: wine-run.sh PREFIX PROGRAM [ARGS...].
# PREFIX is the build's own wine prefix; wine creates it on first use (scripts/test creates it
# once up front, which takes a few seconds). No display is used, wine's own diagnostics are off,
# and the .NET and HTML engines that a new prefix would offer to install are disabled. The
# program's exit status is this script's.
set -eu
prefix=$1
shift
unset DISPLAY WAYLAND_DISPLAY
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="
exec wine "$@"
