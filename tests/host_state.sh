#!/usr/bin/env bash
# What the suite must leave as it found it: the devices every program uses, the folders above
# the tests' own (the root, /tmp, the home folder, ...), the user's own work drive, a few system
# files, and the repository's test data. `record` writes their state before the first test, `compare` fails, naming each
# path, when the suite changed the mode, owner, kind or content of any of them.
# Usage: host_state.sh record|compare STATE_FILE DATA_DIR
set -euo pipefail
if [ $# -ne 3 ] || { [ "$1" != record ] && [ "$1" != compare ]; }; then
  echo "usage: $0 record|compare STATE_FILE DATA_DIR" >&2
  exit 2
fi
action=$1 state_file=$2 data_dir=$3

devices=(/dev/null /dev/zero /dev/full /dev/random /dev/urandom)
folders=(/ /tmp /dev /dev/shm /etc "${HOME:-/root}" "${TMPDIR:-/tmp}"
  "${XDG_STATE_HOME:-${HOME:-/root}/.local/state}/zobrix")
files=(/etc/passwd /etc/group /etc/hosts)

# One line a path. A change of mode, even to the mode it had, sets the change time, which is
# kept for devices and files; a folder's change time moves with every name made in it.
describe() {
  local path=$1 with_times=$2
  if [ ! -e "$path" ] && [ ! -L "$path" ]; then
    echo "$path: missing"
    return
  fi
  local format='%F, mode %a, owner %u:%g, device %t:%T'
  [ "$with_times" = yes ] && format+=', changed %z'
  local line
  line="$path: $(stat -c "$format" -- "$path")"
  if [ -f "$path" ] && [ ! -L "$path" ]; then
    line+=", content $(sha256sum <"$path" | cut -d' ' -f1)"
  fi
  echo "$line"
}

describe_all() {
  local path
  for path in "${devices[@]}" "${files[@]}"; do describe "$path" yes; done
  for path in "${folders[@]}"; do describe "$path" no; done
  while IFS= read -r -d '' path; do
    if [ -d "$path" ] && [ ! -L "$path" ]; then describe "$path" no; else describe "$path" yes; fi
  done < <(find "$data_dir" -print0 | sort -z)
}

if [ "$action" = record ]; then
  describe_all >"$state_file"
  echo "recorded $(wc -l <"$state_file") paths in $state_file"
  exit 0
fi
if [ ! -f "$state_file" ]; then
  echo "no record at $state_file: the record step did not run" >&2
  exit 1
fi
now="$(mktemp)"
trap 'rm -f "$now"' EXIT
describe_all >"$now"
if ! diff -u "$state_file" "$now" >"$now.diff"; then
  echo "the suite changed paths outside its own folders (- before, + after):"
  grep '^[-+]/' "$now.diff" | sed 's/^/  /'
  rm -f "$now.diff"
  exit 1
fi
rm -f "$now.diff"
echo "$(wc -l <"$now") paths as they were"
