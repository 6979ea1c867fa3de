#!/bin/sh
# Packages the release twice, in two clean build folders, and fails unless both give the same DLL
# and the same archive, byte for byte: check-reproducible.sh SOURCE_DIR WORK_DIR.
set -eu
source_dir=$1
work=$2
rm -rf "$work"
for run in first second; do
  "$source_dir/scripts/package" "$work/$run/build" "$work/$run/dist" >/dev/null
done
status=0
cmp "$work/first/build/Module.sem" "$work/second/build/Module.sem" || status=1
for zip in "$work"/first/dist/*.zip; do
  cmp "$zip" "$work/second/dist/$(basename "$zip")" || status=1
done
[ $status -eq 0 ] && echo "two builds, same bytes: $(basename "$zip") and its Module.sem"
exit $status
