# Runs one case on two builds in the same folder and compares what each left: standard output,
# standard error, exit code, and every file of the folder with its write permission.
# Sourced by cross_host.sh, which sets linux_zobrix, other_zobrix, other_runner (empty for a
# Linux binary, else the command that starts a Windows program), wine_prefix, data_dir, work_root.
# shellcheck shell=bash

failures=0
cases_run=0

# Setup helpers, run in the case folder before each host's run.
# An image from the repository's real ones, or a file the setup made before.
image_source() { if [ -f "$1" ]; then echo "$1"; else echo "$data_dir/roms/$1"; fi; }
rom() { cp "$data_dir/roms/$1" "${2:-$1}"; }
ips() { cp "$data_dir/ips/$1" "${2:-$1}"; }
# A plain image behind a 512-byte copier header whose first bytes are not zero.
headered() {
  {
    printf '\x04\x00\x00\x00\x00\x00\x00\x00\xaa\xbb\x02'
    head -c 501 /dev/zero
    cat "$(image_source "$1")"
  } >"$2.new"
  mv "$2.new" "$2"
}
text_file() { printf 'This is not a Game Boy image.\r\n' >"$1"; }
# A copy of an image with its global checksum spoiled (the last byte changed).
bad_checksum() {
  cp "$data_dir/roms/$1" "$2"
  local size last
  size=$(stat -c %s "$2")
  last=$(od -An -tu1 -j $((size - 1)) -N1 "$2" | tr -d ' ')
  printf '%b' "\\x$(printf %02x $(((last + 1) % 256)))" |
    dd of="$2" bs=1 seek=$((size - 1)) conv=notrunc status=none
}
read_only() { chmod a-w "$@"; }

# Starts a build in the current folder with the keys on standard input (a pipe that then ends).
# The writer is a process substitution, whose status counts for nothing: a run that ends without
# reading its keys (r and a never ask for one) kills it with SIGPIPE, which as the first command
# of a pipeline under pipefail would become the case's exit code.
# run_build linux|other KEYS OUT_DIR ARGS...
run_build() {
  local host=$1 keys=$2 out=$3
  shift 3
  local rc=0
  if [ "$host" = linux ] || [ -z "$other_runner" ]; then
    local binary=$linux_zobrix
    [ "$host" = other ] && binary=$other_zobrix
    XDG_STATE_HOME="$work_root/state-$host" "$binary" "$@" < <(printf '%b' "$keys") \
      >"$out/stdout" 2>"$out/stderr" || rc=$?
  else
    # The same folder seen through drive C: (drive_c/tmp is /tmp), entered by its logical path:
    # Wine takes PWD as the program's current folder, C:\tmp\....
    local windows_folder="$wine_prefix/drive_c${PWD}"
    # shellcheck disable=SC2086 # the runner is a command with its arguments
    # A run that Wine ended at its start and wine-run started again is noted apart from the
    # program's standard error, which is compared.
    (cd "$windows_folder" && LC_ALL=C.UTF-8 \
      ZOBRIX_WINE_RUN_LOG="$out/wine_run_notes" $other_runner "$other_zobrix" "$@") \
      < <(printf '%b' "$keys") >"$out/stdout" 2>"$out/stderr" || rc=$?
    if [ -s "$out/wine_run_notes" ]; then sed 's/^/  /' "$out/wine_run_notes"; fi
  fi
  echo "$rc" >"$out/exit_code"
  # A run-time error report ends with the host's own words for the failure, which differ
  # between the hosts; the rest of it (number, meaning, path) is the program's.
  sed -E 's/^(zobrix: run-time error [0-9]+ \([^)]*\) on .*): [^:]*$/\1/' "$out/stderr" \
    >"$out/error_report"
}

# Records every file below the current folder: a copy, and each path with its kind and whether
# its owner may write it (the read-only attribute).
snapshot_folder() {
  local out=$1 kind mode path
  mkdir -p "$out/files"
  cp -a . "$out/files/"
  find . -mindepth 1 -printf '%y %M %P\n' | while read -r kind mode path; do
    [ "${mode:2:1}" = w ] && mode=writable || mode=read-only
    echo "$path ($kind, $mode)"
  done | sort >"$out/listing"
}

# Prints a short account of how two results differ: the lines of a text, the bytes of an image.
# show_difference WHAT LEFT RIGHT text|bytes [SIDES]
show_difference() {
  local name=$1 left=$2 right=$3 how=$4 sides=${5:-"< linux, > other"}
  echo "  $name differs ($sides):"
  if [ "$how" = text ]; then
    diff -a "$left" "$right" | head -20 | sed 's/^/    /' || true
  else
    cmp -l "$left" "$right" 2>&1 | head -8 | sed 's/^/    byte, linux, other (octal): /' || true
  fi
}

compare_results() {
  local a=$1 b=$2 same=0 item
  for item in exit_code stdout error_report listing; do
    if ! cmp -s "$a/$item" "$b/$item"; then
      show_difference "$item" "$a/$item" "$b/$item" text
      same=1
    fi
  done
  local file
  while read -r file; do
    [ -f "$a/files/$file" ] || continue
    if ! cmp -s "$a/files/$file" "$b/files/$file"; then
      show_difference "file $file" "$a/files/$file" "$b/files/$file" bytes
      same=1
    fi
  done < <(cd "$a/files" && find . -type f | sort)
  return $same
}

# run_case NAME KEYS SETUP ARGS...: SETUP (shell words, the helpers above) fills a fresh folder;
# both builds then run there in turn with ARGS and KEYS, and what they left must be the same.
run_case() {
  local name=$1 keys=$2 setup=$3
  shift 3
  linux_args=("$@")
  other_args=("$@")
  run_prepared_case "$name" "$keys" "$setup"
}

# run_case_split NAME KEYS SETUP COUNT ARGS...: as run_case, with the first COUNT of ARGS for
# the Linux build and the rest for the other (a path with / on Linux, with \ on Windows).
run_case_split() {
  local name=$1 keys=$2 setup=$3 count=$4
  shift 4
  linux_args=("${@:1:count}")
  other_args=("${@:count+1}")
  run_prepared_case "$name" "$keys" "$setup"
}

run_prepared_case() {
  local name=$1 keys=$2 setup=$3
  local folder="$work_root/case" results="$work_root/results/$name" host ran=0
  if [ -e "$results" ]; then
    echo "DIFFERENT: $name: a second case of this name"
    failures=$((failures + 1))
    return
  fi
  for host in linux other; do
    chmod -R u+w "$folder" 2>/dev/null || true
    rm -rf "$folder"
    mkdir -p "$folder" "$results/$host"
    if [ "$host" = linux ]; then set -- "${linux_args[@]}"; else set -- "${other_args[@]}"; fi
    if ! (cd "$folder" && eval "$setup" && run_build "$host" "$keys" "$results/$host" "$@" &&
      snapshot_folder "$results/$host"); then
      echo "  the case could not be set up or run on $host"
      ran=1
    fi
  done
  cases_run=$((cases_run + 1))
  # Every case ends on a screen: two empty outputs would be two runs that never started.
  if [ $ran = 0 ] && [ ! -s "$results/linux/stdout" ]; then
    echo "  the Linux build wrote no screen: $(head -c 300 "$results/linux/stderr")"
    ran=1
  fi
  if [ $ran = 0 ] && compare_results "$results/linux" "$results/other"; then
    echo "same: $name (exit $(cat "$results/linux/exit_code"))"
  else
    echo "DIFFERENT: $name: zobrix ${other_args[*]}"
    failures=$((failures + 1))
  fi
}

# expect_that WHAT COMMAND...: a check beyond the comparison; COMMAND must succeed.
expect_that() {
  local what=$1
  shift
  if "$@"; then
    echo "holds: $what"
  else
    echo "FAILS: $what"
    failures=$((failures + 1))
  fi
}

finish_group() {
  echo "$cases_run cases, $failures failing"
  [ "$cases_run" -gt 0 ] && [ "$failures" -eq 0 ]
}
