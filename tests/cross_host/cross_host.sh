#!/usr/bin/env bash
# shellcheck source-path=SCRIPTDIR
# Runs one group of cases on the Linux build and on another build (zobrix.exe under Wine, or a
# second Linux binary) and fails when any case leaves a different result on the two.
# Usage: cross_host.sh GROUP DATA_DIR LINUX_ZOBRIX OTHER_ZOBRIX [WINE_RUN PREFIX WINE]
# WINE_RUN PREFIX WINE start a Windows program in that Wine prefix (cmake/wine-run).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
if [ $# -lt 4 ]; then
  echo "usage: $0 GROUP DATA_DIR LINUX_ZOBRIX OTHER_ZOBRIX [WINE_RUN PREFIX WINE]" >&2
  exit 2
fi
group=$1 data_dir=$2 linux_zobrix=$3 other_zobrix=$4
shift 4
other_runner="$*"
other_runner_program=${1:-} wine_prefix=${2:-} other_runner_wine=${3:-}
for program in "$linux_zobrix" "$other_zobrix"; do
  if [ ! -f "$program" ]; then
    echo "no program at $program" >&2
    exit 2
  fi
done
# The cases run in folders of their own: every path is made absolute.
data_dir="$(realpath "$data_dir")"
linux_zobrix="$(realpath "$linux_zobrix")"
other_zobrix="$(realpath "$other_zobrix")"

# Every case runs in the same folder below /tmp on both builds, so that a path the program
# expands is the same: /tmp/... on Linux is C:\TMP\... there, and drive_c/tmp in the prefix is
# /tmp, so that Wine's C:\tmp\... is the same folder.
work_root="$(mktemp -d "/tmp/zobrix-cross-$group.XXXXXX")"
# A group that starts something of its own (a Wine server) sets how to stop it.
group_cleanup=true
trap 'eval "$group_cleanup"; chmod -R u+w "$work_root"; rm -rf "$work_root"' EXIT
if [ -n "$other_runner" ]; then
  # The prefix is made once; a first run whose output goes nowhere starts its server, so that
  # Wine's background services never hold on to a case's captured output.
  # shellcheck disable=SC2086 # the runner is a command with its arguments
  $other_runner cmd /c exit </dev/null >/dev/null 2>&1
  ln -s /tmp "$wine_prefix/drive_c/tmp" 2>/dev/null || true
  if [ "$(readlink "$wine_prefix/drive_c/tmp")" != /tmp ]; then
    echo "$wine_prefix/drive_c/tmp must be a link to /tmp" >&2
    exit 2
  fi
fi

# shellcheck source=harness.sh
. "$here/harness.sh"
# shellcheck source=cases.sh
. "$here/cases.sh"
# shellcheck source=windows_cases.sh
. "$here/windows_cases.sh"

if ! declare -F "cases_$group" >/dev/null; then
  echo "no case group $group" >&2
  exit 2
fi
"cases_$group"
finish_group
