#!/usr/bin/env bash
# A Windows program imports only DLLs that every Windows 10 has, so that it
# runs alone, without a runtime DLL beside it.
# Usage: system_dlls_check.sh OBJDUMP PROGRAM.exe
set -euo pipefail
objdump="$1"
program="$2"
# The system's own DLLs (any letter case); the API sets are the system's too.
system_dlls=" advapi32.dll bcrypt.dll kernel32.dll msvcrt.dll ntdll.dll shell32.dll ucrtbase.dll
  user32.dll ws2_32.dll "
imports="$("$objdump" -p "$program" | sed -n 's/^[[:space:]]*DLL Name: //p')"
if [ -z "$imports" ]; then
  echo "no imports found in $program" >&2
  exit 1
fi
bad=0
while read -r dll; do
  lower="$(printf '%s' "$dll" | tr '[:upper:]' '[:lower:]')"
  case "$lower" in
    api-ms-win-*.dll) continue ;;
  esac
  if [[ "$system_dlls" != *" $lower "* ]]; then
    echo "imports a DLL that is not the system's: $dll" >&2
    bad=1
  fi
done <<<"$imports"
[ "$bad" -eq 0 ] || exit 1
echo "imports only system DLLs:" $imports
