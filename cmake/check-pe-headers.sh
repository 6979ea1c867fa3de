#!/bin/sh
# Checks the headers of the Windows build of the library: check-pe-headers.sh OBJDUMP DLL.
# Its export directory must name it Module.sem and export exactly getModuleProperties and
# makeModule (undecorated), and it must import from KERNEL32.dll and msvcrt.dll only.
# Prints what differs and exits 1 when anything does.
set -eu
objdump=$1
dll=$2
headers=$("$objdump" -p "$dll")

# The "Name" line of the interpreted export table.
name=$(printf '%s\n' "$headers" | awk '/^The Export Tables/ { e = 1 } e && $1 == "Name" { print $3; exit }')
# The names of the [Ordinal/Name Pointer] table, one a line, sorted.
exports=$(printf '%s\n' "$headers" |
  awk '/^\[Ordinal\/Name Pointer\] Table/ { t = 1; next } t && NF == 0 { t = 0 } t { print $NF }' |
  LC_ALL=C sort)
imports=$(printf '%s\n' "$headers" | awk '$1 == "DLL" && $2 == "Name:" { print $3 }' | LC_ALL=C sort)

expected_exports=$(printf '%s\n' getModuleProperties makeModule)
expected_imports=$(printf '%s\n' KERNEL32.dll msvcrt.dll)
status=0
report() {
  printf '%s: %s\n  expected: %s\n  found:    %s\n' "$dll" "$1" "$2" "$3" >&2
  status=1
}
[ "$name" = Module.sem ] || report "export directory name" Module.sem "${name:-(none)}"
[ "$exports" = "$expected_exports" ] ||
  report "exports" "$(echo $expected_exports)" "$(echo ${exports:-(none)})"
[ "$imports" = "$expected_imports" ] ||
  report "imported DLLs" "$(echo $expected_imports)" "$(echo ${imports:-(none)})"
[ $status -eq 0 ] && echo "$dll: name Module.sem; exports: $(echo $exports); imports: $(echo $imports)"
exit $status
