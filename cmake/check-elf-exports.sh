#!/bin/sh
# Checks the dynamic symbols of a Linux build of the library: check-elf-exports.sh NM LIBRARY.
# It must define exactly getModuleProperties and makeModule. Prints what differs and exits 1
# when the list does not match.
set -eu
nm=$1
library=$2
exports=$("$nm" -D --defined-only "$library" | awk '{ print $NF }' | LC_ALL=C sort)
expected=$(printf '%s\n' getModuleProperties makeModule)
if [ "$exports" != "$expected" ]; then
  printf '%s: dynamic exports\n  expected: %s\n  found:    %s\n' "$library" "$(echo $expected)" \
    "$(echo ${exports:-(none)})" >&2
  exit 1
fi
echo "$library: exports $(echo $exports)"
