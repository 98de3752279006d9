#!/usr/bin/env bash
# The CD-ROM probe in a Wine prefix of its own that has two CD-ROM drives,
# D: and F:, with a folder drive E: between them: the probe reports D: and
# two drives, as MSCDEX counts them. Wine reads its drive types when its
# server starts, so the prefix's server is restarted after the change; the
# prefix is this test's alone, and no other test's server is touched.
# Usage: cdrom_probe_e2e.sh WINE_RUN PREFIX WINE CDROM_PROBE_EXE
set -euo pipefail
wine_run="$1"
prefix="$2"
wine="$3"
probe="$4"
export WINEPREFIX="$prefix" WINEDEBUG=-all
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT

"$wine_run" "$prefix" "$wine" cmd /c exit </dev/null >/dev/null 2>&1
for letter in d e f; do
  mkdir -p "$prefix/drive-$letter"
  ln -sfn "$prefix/drive-$letter" "$prefix/dosdevices/$letter:"
done
for letter in d f; do
  "$wine" reg add 'HKLM\Software\Wine\Drives' /v "$letter:" /d cdrom /f </dev/null >/dev/null 2>&1
done
wineserver -k >/dev/null 2>&1 || true
wineserver -w >/dev/null 2>&1 || true

got="$("$wine_run" "$prefix" "$wine" "$probe" </dev/null | tr -d '\r')"
expected="first=3 count=2"
if [ "$got" != "$expected" ]; then
  echo "the probe reported '$got', expected '$expected'" >&2
  exit 1
fi
echo "the probe reported $got"
