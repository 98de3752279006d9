# Cases that only Windows reaches: a CD-ROM drive D: (in a Wine prefix of its own, so that the
# other tests' prefix never sees that drive), and paths with backslashes and drive letters.
# Sourced by cross_host.sh.
# shellcheck shell=bash

# The prefix with D: a CD-ROM drive on the given folder; Wine's drive manager reads the drive
# table when its server starts, so the server is restarted after the first change.
prepare_cdrom_prefix() {
  local disc=$1
  cdrom_prefix="$wine_prefix-cdrom"
  cdrom_runner="$other_runner_program $cdrom_prefix $other_runner_wine"
  $cdrom_runner cmd /c exit </dev/null >/dev/null 2>&1
  ln -sfn "$disc" "$cdrom_prefix/dosdevices/d:"
  ln -sfn /tmp "$cdrom_prefix/drive_c/tmp"
  if ! $cdrom_runner reg query 'HKLM\Software\Wine\Drives' /v d: 2>/dev/null | grep -q cdrom; then
    $cdrom_runner reg add 'HKLM\Software\Wine\Drives' /v d: /d cdrom /f >/dev/null 2>&1
    WINEPREFIX="$cdrom_prefix" wineserver -k >/dev/null 2>&1 || true
    WINEPREFIX="$cdrom_prefix" wineserver -w >/dev/null 2>&1 || true
  fi
  # The server stays up for the group's runs, its services started without captured output,
  # and stops with the group.
  WINEPREFIX="$cdrom_prefix" wineserver -p >/dev/null 2>&1 </dev/null || true
  group_cleanup="WINEPREFIX='$cdrom_prefix' wineserver -k >/dev/null 2>&1 || true"
  $cdrom_runner cmd /c exit </dev/null >/dev/null 2>&1
}

# run_on_cdrom_prefix FOLDER KEYS OUT ARGS...: zobrix.exe in FOLDER (a Unix path whose logical
# form lies below a drive of the prefix) with KEYS on standard input.
run_on_cdrom_prefix() {
  local folder=$1 keys=$2 out=$3 rc=0
  shift 3
  mkdir -p "$out"
  # As run_build feeds them: a writer that dies of an unread input is no failure.
  (cd "$folder" && LC_ALL=C.UTF-8 $cdrom_runner "$other_zobrix" "$@") < <(printf '%b' "$keys") \
    >"$out/stdout" 2>"$out/stderr" || rc=$?
  echo "$rc" >"$out/exit_code"
}

# The CD-ROM screen: the usage screen's head as the Linux build draws it (the file-not-found
# screen shares it), then the message on row 9.
expected_cdrom_screen() {
  (cd "$work_root" && XDG_STATE_HOME="$work_root/state" "$linux_zobrix" i missing.gb </dev/null |
    head -8)
  printf 'ERROR: Can'\''t create/modify "%s" on CD-ROM Drive\n' "$1"
}

# A rewriting command whose target is on D: ends on the CD-ROM screen with exit code 0, the disc
# as it was and no work file left behind.
check_cdrom_refusal() {
  local name=$1 keys=$2 shown=$3
  shift 3
  local out="$work_root/results/$name"
  rm -rf "$disc_folder/"* "$case_folder" && mkdir -p "$case_folder"
  disc_files
  (cd "$disc_folder" && sha256sum -- * >"$work_root/disc.sums")
  cp "$data_dir/ips/patch.ips" "$data_dir/roms/libbet.gb" "$case_folder/"
  (cd "$case_folder" && bad_checksum tobu.gb bad.gb)
  run_on_cdrom_prefix "$cdrom_prefix/drive_c$case_folder" "$keys" "$out" "$@"
  cases_run=$((cases_run + 1))
  expected_cdrom_screen "$shown" >"$out/expected"
  local ok=0
  cmp -s "$out/expected" "$out/stdout" || {
    show_difference "screen" "$out/expected" "$out/stdout" text "< expected, > zobrix.exe"
    ok=1
  }
  [ "$(cat "$out/exit_code")" = 0 ] || {
    echo "  exit code $(cat "$out/exit_code"), not 0; standard error: $(cat "$out/stderr")"
    ok=1
  }
  (cd "$disc_folder" && sha256sum --quiet -c "$work_root/disc.sums" >/dev/null 2>&1 &&
    [ "$(ls -A | wc -l)" = "$(wc -l <"$work_root/disc.sums")" ]) || {
    echo "  the disc changed: $(ls -A "$disc_folder" | tr '\n' ' ')"
    ok=1
  }
  local left
  left="$(ls -A "$cdrom_work_folder" 2>/dev/null || true)"
  [ -z "$left" ] || {
    echo "  left in the work folder: $left"
    ok=1
  }
  if [ $ok = 0 ]; then echo "holds: $name"; else
    echo "FAILS: $name: zobrix $*"
    failures=$((failures + 1))
  fi
}

disc_files() {
  headered libbet.gb "$disc_folder/x.smc"
  rom libbet.gb "$disc_folder/libbet.gb"
  bad_checksum tobu.gb "$disc_folder/bad.gb"
  ips patch.ips "$disc_folder/patch.ips"
}

need_windows() {
  if [ -z "$other_runner" ]; then
    echo "these cases need zobrix.exe and Wine (WINE_RUN PREFIX WINE)" >&2
    exit 2
  fi
}

cases_cdrom() {
  need_windows
  disc_folder="$work_root/disc"
  case_folder="$work_root/case"
  mkdir -p "$disc_folder"
  prepare_cdrom_prefix "$disc_folder"
  cdrom_work_folder="$(echo "$cdrom_prefix"/drive_c/users/*/AppData/Local)/zobrix"
  check_cdrom_refusal cdrom.r '' 'D:\X.SMC' r 'D:\x.smc'
  check_cdrom_refusal cdrom.a '' 'D:\LIBBET.GB' a 'D:\libbet.gb'
  check_cdrom_refusal cdrom.c_in_place '' 'D:\BAD.GB' c 'd:\bad.gb'
  check_cdrom_refusal cdrom.c_to_output '' 'D:\FIXED.GB' c bad.gb 'D:\fixed.gb'
  check_cdrom_refusal cdrom.e 'NEW\r' 'D:\LIBBET.GB' e 'D:\libbet.gb'
  check_cdrom_refusal cdrom.p_in_place '' 'D:\LIBBET.GB' p patch.ips 'D:\libbet.gb'
  check_cdrom_refusal cdrom.p_to_output '' 'D:\OUT.GB' p 'D:\patch.ips' libbet.gb 'D:\out.gb'
  check_cdrom_refusal cdrom.p_from_disc_to_disc '' 'D:\LIBBET.GB' p 'D:\patch.ips' 'D:\libbet.gb'

  # Reading from the disc works: i shows what it shows for the same image anywhere, and c writes
  # a repaired copy off the disc.
  rm -rf "$disc_folder/"* "$case_folder" && mkdir -p "$case_folder"
  disc_files
  local out="$work_root/results/cdrom.read"
  run_on_cdrom_prefix "$cdrom_prefix/dosdevices/d:" '' "$out/i" i libbet.gb
  (cd "$disc_folder" && XDG_STATE_HOME="$work_root/state" "$linux_zobrix" i libbet.gb \
    >"$out/i/expected" </dev/null)
  expect_that "cdrom.i_from_the_disc: the screen of i on D: is the Linux one" \
    cmp "$out/i/expected" "$out/i/stdout"
  run_on_cdrom_prefix "$cdrom_prefix/drive_c$case_folder" '' "$out/c" c 'D:\bad.gb' fixed.gb
  cp "$disc_folder/bad.gb" "$work_root/bad.gb"
  (cd "$work_root" && XDG_STATE_HOME="$work_root/state" "$linux_zobrix" c bad.gb linux.gb \
    >/dev/null </dev/null)
  expect_that "cdrom.c_off_the_disc: the repaired copy is the Linux one" \
    cmp "$work_root/linux.gb" "$case_folder/fixed.gb"
  # The listing file goes to the current folder: on the disc, the CD-ROM screen.
  run_on_cdrom_prefix "$cdrom_prefix/dosdevices/d:" 'F' "$out/l" l
  expect_that "cdrom.listing_on_the_disc: the CD-ROM screen names ZOBLIST.DOC" \
    grep -q '^ERROR: Can'\''t create/modify "ZOBLIST.DOC" on CD-ROM Drive$' "$out/l/stdout"
  expect_that "cdrom.listing_on_the_disc: no listing file on the disc" \
    test ! -e "$disc_folder/ZOBLIST.DOC"
}

# Windows paths: backslashes and drive letters give what slashes give on Linux.
cases_paths() {
  need_windows
  local tree='mkdir sub; rom tobu.gb sub/tobu.gb; headered libbet.gb sub/x.smc
    bad_checksum libbet.gb sub/bad.gb; ips patch.ips sub/fix.ips; rom libbet.gb "sub/café.gb"'
  run_case_split paths.i_in_a_folder '' "$tree" 2 i sub/tobu.gb i 'sub\tobu.gb'
  run_case_split paths.i_name_beyond_ascii '' "$tree" 2 i 'sub/café.gb' i 'sub\café.gb'
  run_case_split paths.i_absolute '' "$tree" 2 i "$work_root/case/sub/tobu.gb" \
    i "C:${work_root//\//\\}\\case\\sub\\tobu.gb"
  run_case_split paths.r_in_a_folder '' "$tree" 2 r sub/x.smc r 'sub\x.smc'
  run_case_split paths.a_in_a_folder '' "$tree" 2 a sub/tobu.gb a 'sub\tobu.gb'
  run_case_split paths.c_in_a_folder '' "$tree" 3 c sub/bad.gb sub/ok.gb c 'sub\bad.gb' 'sub\ok.gb'
  run_case_split paths.e_in_a_folder 'NEW\r' "$tree" 2 e 'sub/café.gb' e 'sub\café.gb'
  run_case_split paths.p_in_a_folder '' "$tree" 4 p sub/fix.ips sub/tobu.gb sub/out.gb \
    p 'sub\fix.ips' 'sub\tobu.gb' 'sub\out.gb'
  run_case_split paths.not_found_in_a_folder '' "$tree" 2 i sub/none.gb i 'sub/none.gb'
  run_case_split paths.listing_of_a_folder 'T' "$tree" 2 l sub/ l 'sub\'
}
