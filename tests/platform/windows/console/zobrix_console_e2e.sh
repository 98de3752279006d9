#!/usr/bin/env bash
# zobrix.exe on a console under Wine, in a real 80x25 terminal (tmux), read
# back from the screen as a user would see it.
# Usage: zobrix_console_e2e.sh CASE ROMS_DIR ZOBRIX_EXE RUNNER..., where
# RUNNER starts a Windows program (wine-run PREFIX WINE) and CASE is one of
# usage, no-colour, help, information, title-editor, esc-in-editor,
# ctrl-c-in-editor, own-console-usage, own-console-commit,
# own-console-error, from-cmd. The own-console cases start zobrix.exe
# through the program that ZOBRIX_OWN_CONSOLE_START names
# (own_console_start.cpp).
set -euo pipefail
case_name="$1"
roms="$2"
zobrix="$3"
shift 3
runner=("$@")
prefix="${runner[1]:-}"

work="$(mktemp -d)"
socket="zobrix-e2e-$$"
socket_file="${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$socket"
trap 'tmux -L "$socket" kill-server >/dev/null 2>&1 || true; rm -f "$socket_file"; rm -rf "$work"' EXIT

fail() {
  echo "FAILED ($case_name): $*" >&2
  echo "--- screen:" >&2
  tmux -L "$socket" capture-pane -p >&2 || true
  exit 1
}

# Wine's server and background services start here, their output on
# /dev/null, and not inside the pane, whose end would take them along.
"${runner[@]}" cmd /c exit </dev/null >/dev/null 2>&1 || true

# A plain shell with prompt "$ " in an 80x25 pane. Wine writes the console
# to the terminal in the locale's character set: UTF-8.
cat >"$work/shell" <<EOS
#!/usr/bin/env bash
cd $(printf '%q' "$work")
exec env -i PATH=$(printf '%q' "$PATH") HOME=$(printf '%q' "$HOME") LANG=C.UTF-8 TERM=screen \
  PS1='\$ ' bash --norc --noprofile
EOS
chmod +x "$work/shell"
SHELL=/bin/bash tmux -L "$socket" -f /dev/null new-session -d -x 80 -y 25 "$work/shell"

rows() { tmux -L "$socket" capture-pane -p; }
row() { rows | sed -n "${1}p"; }
row_with_escapes() { tmux -L "$socket" capture-pane -p -e | sed -n "${1}p"; }
cursor_row() { echo $(($(tmux -L "$socket" display -p '#{cursor_y}') + 1)); }
cursor_visible() { [ "$(tmux -L "$socket" display -p '#{cursor_flag}')" = 1 ]; }

wait_for_text() {
  for _ in $(seq 1 300); do
    if rows | grep -qF -- "$1"; then return 0; fi
    sleep 0.1
  done
  fail "the screen never showed: $1"
}

# Runs zobrix.exe with the arguments; its exit status lands in $work/rc.
# environment: NAME=VALUE settings for the run.
environment=()
run_zobrix() {
  rm -f "$work/rc"
  local line
  line="$(printf '%q ' env "${environment[@]}" "${runner[@]}" "$zobrix" "$@")"
  tmux -L "$socket" send-keys -l "clear; $line; echo \$? >rc"
  tmux -L "$socket" send-keys Enter
}

windows_path() { echo "Z:${1//\//\\}"; }

# Runs a Windows program with the arguments, as run_zobrix does.
run_windows_program() {
  rm -f "$work/rc"
  local line
  line="$(printf '%q ' "${runner[@]}" "$@")"
  tmux -L "$socket" send-keys -l "clear; $line; echo \$? >rc"
  tmux -L "$socket" send-keys Enter
}

# zobrix.exe with the arguments in a console of its own, as Explorer starts
# it: the starter hands it the pane's console and leaves.
run_in_own_console() {
  [ -n "${ZOBRIX_OWN_CONSOLE_START:-}" ] || fail "ZOBRIX_OWN_CONSOLE_START names no program"
  run_windows_program "$ZOBRIX_OWN_CONSOLE_START" "$(windows_path "$zobrix")" "$@"
}

# Waits until the run has ended and the shell's prompt stands at the cursor.
wait_for_prompt() {
  for _ in $(seq 1 300); do
    if [ -f "$work/rc" ] && [ "$(row "$(cursor_row)")" = '$' ]; then return 0; fi
    sleep 0.1
  done
  fail "the prompt did not come back"
}

expect_row() {
  local actual
  actual="$(row "$1")"
  [ "$actual" = "$2" ] || fail "row $1 is '$actual', not '$2'"
}

expect_row_holds() {
  row "$1" | grep -qF -- "$2" || fail "row $1 does not hold '$2': $(row "$1")"
}

# Colours reset: the prompt carries no colour but the defaults (39, 49).
# The terminal must be in them before the run ends; the console's own
# reset when it goes comes too late for the shell's prompt.
expect_prompt_uncoloured() {
  local prompt_row prompt_escapes
  prompt_row="$(cursor_row)"
  prompt_escapes="$(row_with_escapes "$prompt_row" | sed 's/\x1b\[39m//g; s/\x1b\[49m//g; s/\x1b\[0\?m//g')"
  [ "$prompt_escapes" = '$' ] || fail "the prompt is coloured: $(row_with_escapes "$prompt_row" | cat -v)"
}

# The files of the work drive (%LOCALAPPDATA%\zobrix in the prefix).
work_drive_files() {
  find "$prefix"/drive_c/users/*/AppData/Local/zobrix -type f 2>/dev/null | sort || true
}

# The files on the work drive now that were not there before ($1).
new_work_drive_files() { comm -13 <(printf '%s\n' "$1" | sed '/^$/d') <(work_drive_files); }

title_of() { od -An -tx1 -v -j $((0x134)) -N 16 "$1" | tr -s ' \n' ' ' | sed 's/^ //; s/ $//'; }

byte_at() { od -An -tu1 -j "$2" -N 1 "$1" | tr -d ' '; }

# The header checksum over the bytes from the title to the checksum.
header_checksum_of() {
  local sum=0 byte
  for byte in $(od -An -tu1 -v -j $((0x134)) -N $((0x14D - 0x134)) "$1"); do
    sum=$(((sum - byte - 1) & 0xFF))
  done
  echo $sum
}

# Everything but the 16 title bytes and the header checksum is as it was;
# a header checksum that was right for the old title is right for the new
# one, a wrong one stays.
expect_same_outside_the_title() {
  cmp -s <(head -c $((0x134)) "$1") <(head -c $((0x134)) "$2") || fail "bytes before the title changed"
  cmp -s <(head -c $((0x14D)) "$1" | tail -c +$((0x145))) \
    <(head -c $((0x14D)) "$2" | tail -c +$((0x145))) || fail "header bytes after the title changed"
  cmp -s <(tail -c +$((0x14F)) "$1") <(tail -c +$((0x14F)) "$2") || fail "bytes after the header changed"
  local expected_checksum
  expected_checksum="$(byte_at "$1" $((0x14D)))"
  if [ "$(header_checksum_of "$1")" = "$expected_checksum" ]; then
    expected_checksum="$(header_checksum_of "$2")"
  fi
  [ "$(byte_at "$2" $((0x14D)))" = "$expected_checksum" ] || fail "header checksum $(byte_at "$2" $((0x14D))), not $expected_checksum"
}

check_usage() {
  run_zobrix
  wait_for_text "Usage: ZOBRIX [command] [input file] [output file]"
  wait_for_prompt
  expect_row 9 "Usage: ZOBRIX [command] [input file] [output file]"
  expect_row 11 "<commands>:"
  expect_row 12 "   i : Show cartridge Information"
  expect_row 19 "   ? : Show help on options"
  [ "$(cursor_row)" = 20 ] || fail "the prompt stands on row $(cursor_row), not 20"
  expect_row 20 '$'
  cursor_visible || fail "the cursor is hidden"
  # Light green usage line, the white I of Information: Wine draws the
  # console's colours as the 16 bright and dark terminal colours.
  row_with_escapes 9 | grep -qF $'\e[92m' || fail "row 9 is not light green: $(row_with_escapes 9 | cat -v)"
  row_with_escapes 12 | grep -qF $'\e[97mI' || fail "no white I on row 12: $(row_with_escapes 12 | cat -v)"
  [ "$(cat "$work/rc")" = 0 ] || fail "exit status $(cat "$work/rc")"
}

# A non-empty NO_COLOR: the same screen without colours.
check_no_colour() {
  environment=(NO_COLOR=1)
  run_zobrix
  wait_for_text "Usage: ZOBRIX [command] [input file] [output file]"
  wait_for_prompt
  expect_row 9 "Usage: ZOBRIX [command] [input file] [output file]"
  local r
  for r in 1 9 12; do
    row_with_escapes $r | grep -q $'\e\\[\(3[0-7]\|9[0-7]\|4[0-7]\)m' &&
      fail "row $r is coloured: $(row_with_escapes $r | cat -v)"
  done
  return 0
}

check_help() {
  run_zobrix i '?'
  wait_for_text "Help: Show Cartridge Information"
  wait_for_prompt
  expect_row 9 " Help: Show Cartridge Information"
  expect_row 11 "    This option shows all of the embedded cartridge information, such as"
  expect_row 19 " Example: ZOBRIX i mariolnd.gb"
  [ "$(cursor_row)" = 20 ] || fail "the prompt stands on row $(cursor_row), not 20"
  row_with_escapes 9 | grep -qF $'\e[92m' || fail "row 9 is not light green"
}

check_information() {
  cp "$roms/PlantBoy.gb" "$work/game.gb"
  run_zobrix i game.gb
  wait_for_text "No Header"
  wait_for_prompt
  # The screen stays standing after the run, the prompt below it.
  expect_row_holds 11 "Filename    : GAME.GB"
  expect_row_holds 12 "Game Name   : PlantBoy"
  expect_row_holds 9 "ZOBRIX v1.0"
  expect_row_holds 16 "Licensee    : Nintendo"
  [ "$(cursor_row)" = 24 ] || fail "the prompt stands on row $(cursor_row), not 24"
  expect_row 24 '$'
  cmp -s "$roms/PlantBoy.gb" "$work/game.gb" || fail "the image changed"
}

# The title editor's rules for the keys the test types, on the 16 title
# bytes as hexadecimal: what the written title must be.
simulate_title_edit() {
  local -a cell
  read -r -a cell <<<"$1"
  shift
  local cursor=1 fresh=1 key i
  for key in "$@"; do
    case "$key" in
      Right) [ $cursor -lt 17 ] && cursor=$((cursor + 1)) ;;
      Left) [ $cursor -gt 1 ] && cursor=$((cursor - 1)) ;;
      Delete)
        if [ $cursor -le 16 ]; then
          for ((i = cursor; i <= 15; i++)); do cell[i - 1]="${cell[i]}"; done
          cell[15]=20
        fi
        ;;
      Backspace) if [ $cursor -gt 1 ]; then cursor=$((cursor - 1)); cell[cursor - 1]=20; fi ;;
      *)
        if [ $fresh = 1 ]; then for ((i = 0; i < 16; i++)); do cell[i]=20; done; fi
        if [ $cursor -le 16 ]; then
          cell[cursor - 1]="$(printf '%02x' "'$key")"
          cursor=$((cursor + 1))
        fi
        ;;
    esac
    fresh=0
  done
  echo "${cell[*]}"
}

check_title_editor() {
  cp "$roms/PlantBoy.gb" "$work/game.gb"
  run_zobrix e game.gb
  wait_for_text "Rename ROM title"
  # Each key as tmux sends it, and as the editor's rules name it.
  local -a sent=(Right Right DC Left Z BSpace Q R)
  local -a named=(Right Right Delete Left Z Backspace Q R)
  local key
  for key in "${sent[@]}"; do
    tmux -L "$socket" send-keys "$key"
    sleep 0.2
  done
  wait_for_text "PQRtBoy"
  [ -f "$work/rc" ] && fail "the run ended before Enter"
  cmp -s "$roms/PlantBoy.gb" "$work/game.gb" || fail "the image changed before Enter"
  tmux -L "$socket" send-keys Enter
  wait_for_text "ROM title renamed"
  wait_for_prompt
  expect_prompt_uncoloured
  local expected
  expected="$(simulate_title_edit "$(title_of "$roms/PlantBoy.gb")" "${named[@]}")"
  [ "$(title_of "$work/game.gb")" = "$expected" ] ||
    fail "title $(title_of "$work/game.gb"), not $expected"
  expect_same_outside_the_title "$roms/PlantBoy.gb" "$work/game.gb"
}

check_esc_in_editor() {
  cp "$roms/PlantBoy.gb" "$work/game.gb"
  local before
  before="$(work_drive_files)"
  run_zobrix e game.gb
  wait_for_text "Rename ROM title"
  tmux -L "$socket" send-keys -l AB
  wait_for_text "AB░"
  tmux -L "$socket" send-keys Escape
  wait_for_text "Renaming process aborted"
  wait_for_prompt
  cmp -s "$roms/PlantBoy.gb" "$work/game.gb" || fail "the image changed"
  [ -z "$(new_work_drive_files "$before")" ] ||
    fail "files left on the work drive: $(new_work_drive_files "$before")"
}

check_ctrl_c_in_editor() {
  cp "$roms/PlantBoy.gb" "$work/game.gb"
  local before
  before="$(work_drive_files)"
  run_zobrix e game.gb
  wait_for_text "Rename ROM title"
  tmux -L "$socket" send-keys -l XY
  wait_for_text "XY░"
  tmux -L "$socket" send-keys C-c
  wait_for_prompt
  cursor_visible || fail "the cursor is hidden"
  local prompt_row last_page_row=0 r
  prompt_row="$(cursor_row)"
  for ((r = 1; r < prompt_row; r++)); do [ -n "$(row $r)" ] && last_page_row=$r; done
  [ $last_page_row -gt 0 ] || fail "the page is gone"
  row "$last_page_row" | grep -qF "┘" || fail "the prompt is not below the page's frame"
  expect_prompt_uncoloured
  # 0xC000013A, as Wine hands its low byte to the shell.
  [ "$(cat "$work/rc")" = $((0xC000013A & 0xFF)) ] || fail "exit status $(cat "$work/rc")"
  cmp -s "$roms/PlantBoy.gb" "$work/game.gb" || fail "the image changed"
  [ -z "$(find "$work" -name '.zobrix-*' -print)" ] || fail "a temporary file was left"
  # The work file is gone at once; the run's lock is left for the next
  # run's clean-up, as on Linux, and goes with it.
  [ -z "$(new_work_drive_files "$before" | grep -F '.$$$')" ] ||
    fail "the work file was left: $(new_work_drive_files "$before")"
  run_zobrix
  wait_for_prompt
  [ -z "$(new_work_drive_files "$before")" ] ||
    fail "files left on the work drive: $(new_work_drive_files "$before")"
}

close_line="Press any key to close this window"

# The window stays after the run: the line below the page, and the run
# still waiting; the key it waits for is its own, not the shell's (a key
# that reached the shell would stand on the prompt's row).
check_own_console_usage() {
  run_in_own_console
  wait_for_text "$close_line"
  expect_row 9 "Usage: ZOBRIX [command] [input file] [output file]"
  expect_row 19 "   ? : Show help on options"
  expect_row 20 "$close_line"
  [ -f "$work/rc" ] && fail "the run ended without a key"
  tmux -L "$socket" send-keys -l x
  wait_for_prompt
  [ "$(cursor_row)" = 21 ] || fail "the prompt stands on row $(cursor_row), not 21"
  expect_row 20 "$close_line"
  [ "$(cat "$work/rc")" = 0 ] || fail "exit status $(cat "$work/rc")"
}

# The repaired image is in place and the run's files are gone while the
# window waits; Ctrl+C ends it as it ends a run, with its own status and
# nothing more written (the shell's prompt follows the line).
check_own_console_commit() {
  cp "$roms/PlantBoy.gb" "$work/game.gb"
  printf '\x00\x00' | dd of="$work/game.gb" bs=1 seek=$((0x14E)) conv=notrunc status=none
  local before
  before="$(work_drive_files)"
  run_in_own_console c game.gb
  wait_for_text "$close_line"
  expect_row_holds 13 "Checksum Correctted!"
  cmp -s "$roms/PlantBoy.gb" "$work/game.gb" || fail "the image is not repaired while the window waits"
  [ -z "$(find "$work" -name '.zobrix-*' -print)" ] || fail "a temporary file stands beside the image"
  [ -z "$(new_work_drive_files "$before")" ] ||
    fail "files on the work drive while the window waits: $(new_work_drive_files "$before")"
  [ -f "$work/rc" ] && fail "the run ended without a key"
  tmux -L "$socket" send-keys C-c
  wait_for_text "$close_line\$"
  for _ in $(seq 1 300); do
    [ -f "$work/rc" ] && break
    sleep 0.1
  done
  [ "$(cat "$work/rc")" = $((0xC000013A & 0xFF)) ] || fail "exit status $(cat "$work/rc")"
  cmp -s "$roms/PlantBoy.gb" "$work/game.gb" || fail "the repaired image changed"
}

# A run-time error's report stands above the line, and the status is the
# error's.
check_own_console_error() {
  cp "$roms/PlantBoy.gb" "$work/game.gb"
  run_in_own_console c game.gb NUL
  wait_for_text "$close_line"
  local line_row=0 r
  for ((r = 1; r <= 25; r++)); do [ "$(row $r)" = "$close_line" ] && line_row=$r; done
  expect_row $((line_row - 1)) "zobrix: run-time error 5 (access denied) on NUL: not a regular file"
  tmux -L "$socket" send-keys Enter
  wait_for_prompt
  [ "$(cat "$work/rc")" = 5 ] || fail "exit status $(cat "$work/rc")"
  cmp -s "$roms/PlantBoy.gb" "$work/game.gb" || fail "the image changed"
}

# From cmd and from a batch file the run shares its console: it never
# waits, and no line is written.
check_from_cmd() {
  run_windows_program cmd /c "$(windows_path "$zobrix")"
  wait_for_text "Usage: ZOBRIX [command] [input file] [output file]"
  wait_for_prompt
  rows | grep -qF "$close_line" && fail "the run from cmd wrote: $close_line"
  [ "$(cat "$work/rc")" = 0 ] || fail "exit status $(cat "$work/rc")"
  cp "$roms/PlantBoy.gb" "$work/game.gb"
  printf '@%s i game.gb\r\n' "$(windows_path "$zobrix")" >"$work/show.bat"
  run_windows_program cmd /c show.bat
  wait_for_text "Game Name   : PlantBoy"
  wait_for_prompt
  rows | grep -qF "$close_line" && fail "the run from a batch file wrote: $close_line"
  [ "$(cat "$work/rc")" = 0 ] || fail "exit status $(cat "$work/rc")"
}

for _ in $(seq 1 50); do
  [ "$(row 1)" = '$' ] && break
  sleep 0.1
done
case "$case_name" in
  usage) check_usage ;;
  no-colour) check_no_colour ;;
  help) check_help ;;
  information) check_information ;;
  title-editor) check_title_editor ;;
  esc-in-editor) check_esc_in_editor ;;
  ctrl-c-in-editor) check_ctrl_c_in_editor ;;
  own-console-usage) check_own_console_usage ;;
  own-console-commit) check_own_console_commit ;;
  own-console-error) check_own_console_error ;;
  from-cmd) check_from_cmd ;;
  *) fail "no such case" ;;
esac
echo "$case_name: passed"
