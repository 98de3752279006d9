#!/usr/bin/env bash
# wine-run starts a program again only when Wine ended it at its start: no byte written and
# ended within the start window. Checked with a stand-in for wine that counts its starts.
# Usage: wine_run_test.sh WINE_RUN
set -uo pipefail
wine_run=$1
work="$(mktemp -d "${TMPDIR:-/tmp}/wine-run-test.XXXXXX")"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/prefix"
touch "$work/prefix/system.reg"
# The stand-in: wine PROGRAM where PROGRAM names what the start numbered N does, given by the
# files $work/do.N (shell code) or else $work/do.any.
cat >"$work/wine" <<'EOF'
#!/usr/bin/env bash
starts=$(($(cat "$WORK/starts" 2>/dev/null || echo 0) + 1))
echo "$starts" >"$WORK/starts"
if [ -f "$WORK/do.$starts" ]; then . "$WORK/do.$starts"; else . "$WORK/do.any"; fi
EOF
chmod +x "$work/wine"
export WORK="$work"
failures=0

# run_case NAME WINDOW_MS EXPECTED_STARTS EXPECTED_STATUS EXPECTED_STDOUT_HEX NOTE_EXPECTED
# with the do.* files already written.
run_case() {
  local name=$1 window=$2 starts=$3 status=$4 stdout_hex=$5 note=$6 rc=0
  rm -f "$work/starts" "$work/stdout" "$work/stderr" "$work/notes" "$work/rc"
  if [ "$mode" = files ]; then
    ZOBRIX_WINE_START_WINDOW_MS=$window "$wine_run" "$work/prefix" "$work/wine" program.exe \
      >"$work/stdout" 2>"$work/stderr" </dev/null || rc=$?
  else
    # Both outputs through pipes, read to their end.
    {
      {
        ZOBRIX_WINE_START_WINDOW_MS=$window "$wine_run" "$work/prefix" "$work/wine" program.exe \
          </dev/null
        echo $? >"$work/rc"
      } 2>&1 1>&3 | cat >"$work/stderr"
    } 3>&1 | cat >"$work/stdout"
    rc="$(cat "$work/rc")"
  fi
  local got_starts got_hex
  got_starts="$(cat "$work/starts")"
  got_hex="$(od -An -tx1 "$work/stdout" | tr -d ' \n')"
  local problems=""
  [ "$got_starts" = "$starts" ] || problems+=" started $got_starts times, not $starts;"
  [ "$rc" = "$status" ] || problems+=" exit $rc, not $status;"
  [ "$got_hex" = "$stdout_hex" ] || problems+=" output '$got_hex', not '$stdout_hex';"
  if [ "$note" = yes ]; then
    grep -q "wine-run: program.exe ended after [0-9]* ms with status [0-9]* and no output.*try 2 of 3" \
      "$work/stderr" || problems+=" no note of the new start;"
  else
    ! grep -q "wine-run:" "$work/stderr" || problems+=" a note of a new start;"
  fi
  if [ -z "$problems" ]; then
    echo "holds: $name ($mode)"
  else
    echo "FAILS: $name ($mode):$problems"
    sed 's/^/  stderr: /' "$work/stderr"
    failures=$((failures + 1))
  fi
}
set_starts() { rm -f "$work"/do.*; }

for mode in files pipes; do
  set_starts
  echo 'exit 3' >"$work/do.1"
  printf 'printf "ran"; exit 0\n' >"$work/do.any"
  run_case "a silent run that ends at once is started again, and the log says so" 60000 2 0 \
    72616e yes

  set_starts
  echo 'exit 3' >"$work/do.any"
  run_case "a run that keeps ending at once silently counts after the third start" 60000 3 3 "" yes

  set_starts
  printf 'printf "x"; exit 3\n' >"$work/do.any"
  run_case "a run that wrote to its output counts at once" 60000 1 3 78 no

  set_starts
  printf 'printf "e" >&2; exit 3\n' >"$work/do.any"
  run_case "a run that wrote to its error output counts at once" 60000 1 3 "" no

  set_starts
  printf 'sleep 0.05; exit 3\n' >"$work/do.any"
  run_case "a silent run that lived past the start window counts" 1 1 3 "" no

  set_starts
  printf 'printf "a\\000b\\n\\377"; exit 0\n' >"$work/do.any"
  run_case "the output passes byte for byte" 60000 1 0 6100620aff no
done

# A harness that compares standard error has the note in a file of its own.
set_starts
echo 'exit 3' >"$work/do.1"
printf 'printf "ran"; exit 0\n' >"$work/do.any"
rm -f "$work/starts"
ZOBRIX_WINE_RUN_LOG="$work/notes" ZOBRIX_WINE_START_WINDOW_MS=60000 \
  "$wine_run" "$work/prefix" "$work/wine" program.exe >"$work/stdout" 2>"$work/stderr" </dev/null
if [ ! -s "$work/stderr" ] && grep -q "try 2 of 3" "$work/notes"; then
  echo "holds: the note goes to ZOBRIX_WINE_RUN_LOG when it names a file"
else
  echo "FAILS: the note goes to ZOBRIX_WINE_RUN_LOG when it names a file"
  failures=$((failures + 1))
fi

echo "$failures failing"
[ "$failures" = 0 ]
