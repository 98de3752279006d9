#!/usr/bin/env bash
# Runs every command on the real images in tests/data under valgrind's memcheck, and fails on a
# definite or indirect leak, on any memory error, and when a run under memcheck ends otherwise
# than the same run without it.
# Usage: tools/memcheck_commands.sh ZOBRIX
# The runs are the case groups of tests/cross_host (the usage and help screens, i, r, a, p, c,
# e with keys through a pipe, l, error screens, read-only files, names beyond ASCII), each
# compared with the plain run of the same binary, and the title editor with its keys read from a
# file.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
if [ $# -ne 1 ] || [ ! -x "$1" ]; then
  echo "usage: $0 ZOBRIX (a built zobrix)" >&2
  exit 2
fi
if ! command -v valgrind >/dev/null 2>&1; then
  echo "memcheck: valgrind is not installed" >&2
  exit 2
fi
export ZOBRIX_REAL
ZOBRIX_REAL="$(realpath "$1")"
work="$(mktemp -d "${TMPDIR:-/tmp}/zobrix-memcheck.XXXXXX")"
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
export ZOBRIX_MEMCHECK_LOGS="$work/logs"
mkdir -p "$ZOBRIX_MEMCHECK_LOGS" "$work/groups"
wrapper="$repo/tools/memcheck_zobrix.sh"

# The case groups side by side, one a processor.
groups="$(tr '\n' ' ' <"$repo/tests/cross_host/groups.cmake" |
  sed 's/.*set(ZOBRIX_CROSS_HOST_GROUPS\([^)]*\)).*/\1/' | xargs)"
failed=0
# shellcheck disable=SC2086 # one word a group
if ! printf '%s\n' $groups | xargs -P "$(nproc)" -I{} sh -c \
  'bash "$1/tests/cross_host/cross_host.sh" {} "$1/tests/data" "$2" "$3" >"$4/{}.log" 2>&1' \
  sh "$repo" "$ZOBRIX_REAL" "$wrapper" "$work/groups"; then
  failed=1
fi
for group in $groups; do
  if [ -f "$work/groups/$group.log" ] && tail -1 "$work/groups/$group.log" | grep -q ' 0 failing$'; then
    echo "memcheck: $group: $(tail -1 "$work/groups/$group.log")"
  else
    echo "memcheck: $group FAILED ($(grep -c '^DIFFERENT: ' "$work/groups/$group.log" || true) cases):" >&2
    grep -v '^same: ' "$work/groups/$group.log" | head -20 >&2 || true
    failed=1
  fi
done

# The title editor with its keys in a file: the title is written and nothing leaks.
folder="$work/keys_from_file"
mkdir -p "$folder"
cp "$repo/tests/data/roms/tobu.gb" "$folder/tobu.gb"
printf 'KEYS FILE\r' >"$folder/keys"
rc=0
(cd "$folder" && XDG_STATE_HOME="$work/state" "$wrapper" e tobu.gb <keys >screen 2>errors) || rc=$?
title="$(dd if="$folder/tobu.gb" bs=1 skip=$((0x134)) count=9 status=none)"
if [ "$rc" = 0 ] && [ "$title" = "KEYS FILE" ]; then
  echo "memcheck: e with keys from a file: the title is written"
else
  echo "memcheck: e with keys from a file FAILED: exit $rc, title '$title'" >&2
  cat "$folder/errors" >&2
  failed=1
fi

# Every run's report: memcheck ran, checked for leaks, and found nothing.
runs=0
bad_runs=0
for log in "$ZOBRIX_MEMCHECK_LOGS"/memcheck.*.log; do
  [ -f "$log" ] || continue
  runs=$((runs + 1))
  if ! grep -q 'ERROR SUMMARY: 0 errors' "$log" ||
    ! grep -Eq 'All heap blocks were freed|LEAK SUMMARY' "$log"; then
    bad_runs=$((bad_runs + 1))
    # The first two reports in full; the others are most often the same finding.
    if [ $bad_runs -le 2 ]; then
      echo "memcheck: a run has errors or no leak check:" >&2
      cat "$log" >&2
    fi
  fi
done
if [ $bad_runs != 0 ]; then
  echo "memcheck: $bad_runs of $runs runs have errors or no leak check" >&2
  failed=1
fi
if [ "$runs" -lt 100 ]; then
  echo "memcheck: only $runs runs under memcheck; the case groups did not run" >&2
  failed=1
fi
if [ $failed != 0 ]; then
  echo "memcheck: FAILED" >&2
  exit 1
fi
echo "memcheck: $runs runs of zobrix, no leak and no memory error"
