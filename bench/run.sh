#!/usr/bin/env bash
# Benchmarks of ZOBRIX: builds a Release binary, makes its own inputs, times
# the commands against floors measured in the same run (plain copies and the
# least a safe replacement through a work file does, tools/floor_copy), and
# records peak memory and the bytes a run writes to a terminal.
set -euo pipefail

usage() {
  cat <<'EOF'
usage: bench/run.sh [--smoke] [--zobrix PATH] [--tools-dir DIR] [--build-dir DIR]
                    [--runs N] [--warmup N] [--report FILE] [--no-readme] [--keep]

  --smoke       tiny inputs and one run of each case: checks the script end
                to end in seconds (figures mean nothing)
  --zobrix      use this zobrix binary instead of building one; the tools
                (make_bench_inputs, read_file_heads, floor_copy) are then looked for in
                --tools-dir, by default the tools/ folder beside the binary
  --build-dir   where to build the Release binary (default: build-bench)
  --runs N      timed runs per case and round (default 10; smoke 1); the
                listing of the large folder and its floor get LARGE_RUNS
                (default 3)
  --warmup N    untimed runs before them (default 2; smoke 0)
  --report FILE write the report there as well
  --no-readme   do not put the figures into bench/README.md (a full run
                does by default; a smoke run never does)
  --keep        keep the work folder with the inputs and raw results

Every case is timed in ROUNDS rounds (default 3; smoke 1) that take turns
with the other cases, so that a slow spell of the machine does not fall on
one case alone; the medians are over all rounds. ROUNDS and LARGE_RUNS can
be set in the environment.

Environment: ZOBRIX_BENCH_NO_HYPERFINE=1 uses the plain timing loop even
where hyperfine is installed; ZOBRIX_BENCH_CXX_FLAGS gives the Release build
extra compiler flags.
EOF
}

SMOKE=0
ZOBRIX=""
TOOLS_DIR=""
BUILD_DIR=""
RUNS=""
WARMUP=""
REPORT=""
UPDATE_README=1
KEEP=0
while (($#)); do
  case $1 in
    --smoke) SMOKE=1 ;;
    --zobrix) ZOBRIX=$2; shift ;;
    --tools-dir) TOOLS_DIR=$2; shift ;;
    --build-dir) BUILD_DIR=$2; shift ;;
    --runs) RUNS=$2; shift ;;
    --warmup) WARMUP=$2; shift ;;
    --report) REPORT=$2; shift ;;
    --no-readme) UPDATE_README=0 ;;
    --keep) KEEP=1 ;;
    -h | --help) usage; exit 0 ;;
    *) usage >&2; exit 2 ;;
  esac
  shift
done

LOAD_START=$(cut -d' ' -f1-3 /proc/loadavg 2>/dev/null || echo '?')
REPO=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BENCH=$REPO/bench
PY=${PYTHON:-python3}
TOOL=("$PY" "$BENCH/bench_tool.py")
if ((SMOKE)); then
  RUNS=${RUNS:-1}
  WARMUP=${WARMUP:-0}
  ROUNDS=1
  LARGE_RUNS=1
  UPDATE_README=0
else
  RUNS=${RUNS:-10}
  WARMUP=${WARMUP:-2}
  ROUNDS=${ROUNDS:-3}
  LARGE_RUNS=${LARGE_RUNS:-3}
fi

say() { printf 'bench: %s\n' "$*" >&2; }
fail() { say "FAILED: $*"; exit 1; }
q() { printf '%q' "$1"; }

# --- Build -----------------------------------------------------------------

COMPILER=""
if [[ -z $ZOBRIX ]]; then
  BUILD_DIR=${BUILD_DIR:-$REPO/build-bench}
  CXX_FLAGS=${ZOBRIX_BENCH_CXX_FLAGS:-}
  say "building a Release binary in $BUILD_DIR"
  mkdir -p "$BUILD_DIR"
  cmake -S "$REPO" -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release -DZOBRIX_BUILD_TESTS=OFF \
    -DCMAKE_CXX_FLAGS="$CXX_FLAGS" >"$BUILD_DIR/bench-configure.log" 2>&1 ||
    { cat "$BUILD_DIR/bench-configure.log" >&2; fail "cmake configure"; }
  cmake --build "$BUILD_DIR" -j"$(nproc)" --target zobrix make_bench_inputs read_file_heads floor_copy \
    >"$BUILD_DIR/bench-build.log" 2>&1 || { tail -40 "$BUILD_DIR/bench-build.log" >&2; fail "build"; }
  ZOBRIX=$BUILD_DIR/zobrix
  TOOLS_DIR=${TOOLS_DIR:-$BUILD_DIR/tools}
  COMPILER=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$BUILD_DIR/CMakeCache.txt")
fi
# Absolute paths: some runs change into their own folder.
ZOBRIX=$(realpath "$ZOBRIX")
TOOLS_DIR=$(realpath "${TOOLS_DIR:-$(dirname "$ZOBRIX")/tools}")
MAKE_INPUTS=$TOOLS_DIR/make_bench_inputs
READ_HEADS=$TOOLS_DIR/read_file_heads
FLOOR=$TOOLS_DIR/floor_copy
for program in "$ZOBRIX" "$MAKE_INPUTS" "$READ_HEADS" "$FLOOR"; do
  [[ -x $program ]] || fail "$program is missing (build the zobrix, make_bench_inputs, read_file_heads and floor_copy targets)"
done
if [[ -z $COMPILER ]]; then
  cache=$(dirname "$ZOBRIX")/CMakeCache.txt
  [[ -f $cache ]] && COMPILER=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$cache")
fi

# --- Work folder and inputs --------------------------------------------------

WORK=$(mktemp -d "${TMPDIR:-/tmp}/zobrix-bench.XXXXXX")
if ((KEEP)); then
  trap 'say "work folder kept: $WORK"' EXIT
else
  trap 'rm -rf "$WORK"' EXIT
fi
# Work files go to a state folder of this run, never the user's.
export XDG_STATE_HOME=$WORK/state
mkdir -p "$XDG_STATE_HOME"
unset NO_COLOR COLORTERM
IN=$WORK/in
RUN=$WORK/run
OUT=$WORK/results
mkdir -p "$RUN" "$OUT"

if ((SMOKE)); then
  # Sizes that r refuses stand in for 1 MiB and 8 MiB, as in a full run.
  SMALL=32768 MID=49152 BIG=98304 LARGEST=32768 DIR_COUNT=16 LARGE_COUNT=40 RECORDS=20
  BIG_TEXT="96 KiB" LARGEST_TEXT="32 KiB + 512"
  LABELS=(--label "mid=48 KiB" --label "big=$BIG_TEXT" --label "largest=$LARGEST_TEXT")
  INPUTS="smoke inputs: images of 32, 48 and 96 KiB, 16 and 40 listing images, 20 patch records"
else
  SMALL=32768 MID=1048576 BIG=8388608 LARGEST=524288 DIR_COUNT=8192 LARGE_COUNT=100000 RECORDS=5000
  BIG_TEXT="8 MiB" LARGEST_TEXT="512 KiB + 512"
  LABELS=(--label "mid=1 MiB" --label "big=$BIG_TEXT" --label "largest=$LARGEST_TEXT")
  INPUTS="images of 32 KiB, 1 MiB and 8 MiB; copier-headered 32 KiB + 512 and 512 KiB + 512 (the largest size \`r\` accepts) and 1 MiB + 512, 8 MiB + 512 (refused by \`r\`); an IPS patch of 5,000 records (every fifth a run-length record) for the 8 MiB image; 8,192 and 100,000 sparse 32 KiB images (every eighth behind a copier header)"
fi
say "making inputs in $IN"
"$MAKE_INPUTS" "$IN" --small "$SMALL" --mid "$MID" --big "$BIG" --largest-headered "$LARGEST" \
  --dir-count "$DIR_COUNT" --large-dir-count "$LARGE_COUNT" --records "$RECORDS" ||
  fail "make_bench_inputs"
# Inputs on disk before anything is timed, so that no write-back of them
# runs during the measurements (the smoke run times nothing that counts).
((SMOKE)) || sync
printf 'NEW TITLE\r' >"$IN/keys-title"
printf 'T' >"$IN/keys-listing"
mkdir -p "$RUN/listing" "$RUN/listing_large" "$RUN/work"

Z=$(q "$ZOBRIX")
F=$(q "$FLOOR")
I=$(q "$IN")
R=$(q "$RUN")

# --- Each command does its real work ----------------------------------------
# A run that is refused or fails would time the wrong thing: check the
# effect of every timed command once before timing it.

file_size() { stat -c %s "$1"; }
# shows TEXT ARGUMENTS...: zobrix with the arguments ends with TEXT on its screen.
shows() {
  local text=$1 screen
  shift
  screen=$("$ZOBRIX" "$@") || return 1
  [[ $screen == *"$text"* ]]
}

check_effects() {
  local f
  f=$RUN/check.gb
  cp "$IN/plain_big.gb" "$f"
  "$ZOBRIX" a "$f" >/dev/null
  (($(file_size "$f") == BIG + 512)) || fail "a did not add a copier header"

  cp "$IN/hdr_largest.gb" "$f"
  "$ZOBRIX" r "$f" >/dev/null
  (($(file_size "$f") == LARGEST)) || fail "r did not remove the copier header"

  cp "$IN/hdr_big.gb" "$f"
  shows "No Smart Card Header Found" r "$f" || fail "r did not refuse 8 MiB + 512"
  cmp -s "$f" "$IN/hdr_big.gb" || fail "the refused r changed the file"

  cp "$IN/bad_big.gb" "$f"
  shows "Checksum Correctted!" c "$f" || fail "c did not repair the checksum"
  shows "Checksum Correct!" c "$f" || fail "c did not accept its own repair"
  cp "$IN/plain_big.gb" "$f"
  shows "Checksum Correct!" c "$f" || fail "c refused a right checksum"

  cp "$IN/plain_big.gb" "$f"
  "$ZOBRIX" e "$f" <"$IN/keys-title" >/dev/null
  [[ $(dd if="$f" bs=1 skip=308 count=16 status=none | tr -d '\0') == "NEW TITLE       " ]] ||
    fail "e did not write the new title"

  cp "$IN/plain_big.gb" "$f"
  shows "sucessfully patched" p "$IN/patch_big.ips" "$f" || fail "p did not patch"
  ! cmp -s "$f" "$IN/plain_big.gb" || fail "p left the image as it was"

  cp "$IN/plain_big.gb" "$f"
  "$ZOBRIX" p "$IN/patch_big.ips" "$f" >/dev/null
  "$ZOBRIX" p "$IN/patch_big.ips" "$IN/plain_big.gb" "$RUN/check-out.gb" >/dev/null
  cmp -s "$f" "$RUN/check-out.gb" || fail "p with an output file wrote another image than p in place"
  "$ZOBRIX" c "$IN/bad_big.gb" "$RUN/check-out.gb" >/dev/null
  shows "Checksum Correct!" c "$RUN/check-out.gb" || fail "c with an output file did not repair"
  (($(file_size "$RUN/check-out.gb") == BIG)) || fail "c with an output file wrote the wrong size"

  check_listing "$IN/roms" "$RUN/listing" "$DIR_COUNT"
  check_listing "$IN/roms_large" "$RUN/listing_large" "$LARGE_COUNT"
  rm -f "$f" "$RUN/check-out.gb"
}

# check_listing DIR CWD COUNT: l lists all COUNT images of DIR into CWD.
check_listing() {
  (cd "$2" && "$ZOBRIX" l "$1" <"$IN/keys-listing" >/dev/null)
  grep -q "^ *$3 Gameboy Games Listed" "$2/ZOBLIST.DOC" || fail "l did not list all $3 images"
  (($(wc -l <"$2/ZOBLIST.DOC") == $3 + 12)) || fail "ZOBLIST.DOC of $3 images has the wrong length"
}

# The floors copy, and replace in place and to a new name, exactly; the
# replacement leaves neither its work file nor a temporary file behind.
check_floors() {
  local f=$RUN/floor-check.gb
  "$FLOOR" read "$IN/plain_big.gb" || fail "floor_copy read"
  "$FLOOR" copy "$IN/plain_big.gb" "$f" || fail "floor_copy copy"
  cmp -s "$f" "$IN/plain_big.gb" || fail "floor_copy copy wrote another file"
  "$FLOOR" copy-fsync "$IN/bad_big.gb" "$f" || fail "floor_copy copy-fsync"
  cmp -s "$f" "$IN/bad_big.gb" || fail "floor_copy copy-fsync wrote another file"
  cp "$IN/plain_big.gb" "$f"
  "$FLOOR" atomic "$f" "$RUN/work" "$f" || fail "floor_copy atomic in place"
  cmp -s "$f" "$IN/plain_big.gb" || fail "floor_copy atomic in place changed the file"
  "$FLOOR" atomic "$IN/hdr_largest.gb" "$RUN/work" "$f" || fail "floor_copy atomic over a file"
  cmp -s "$f" "$IN/hdr_largest.gb" || fail "floor_copy atomic over a file wrote another file"
  rm -f "$f"
  "$FLOOR" atomic "$IN/bad_big.gb" "$RUN/work" "$f" || fail "floor_copy atomic to a new file"
  cmp -s "$f" "$IN/bad_big.gb" || fail "floor_copy atomic to a new file wrote another file"
  rm -f "$f"
  [[ -z $(ls -A "$RUN/work") ]] || fail "floor_copy atomic left its work file"
  [[ -z $(find "$RUN" -maxdepth 1 -name '.floor-*') ]] || fail "floor_copy atomic left a temporary file"
  ! "$FLOOR" copy "$IN/missing" "$f" 2>/dev/null || fail "floor_copy copied a missing file"
  ! "$FLOOR" atomic "$IN/plain_big.gb" "$RUN/missing" "$f" 2>/dev/null ||
    fail "floor_copy atomic ran without its work folder"
  [[ ! -e $f ]] || fail "a failed floor_copy atomic left its target"
}

say "checking that every timed command does its work"
check_effects
say "checking that the floors do theirs"
check_floors

# --- Timing ------------------------------------------------------------------

TIMES=$OUT/times.jsonl
if command -v hyperfine >/dev/null 2>&1 && [[ -z ${ZOBRIX_BENCH_NO_HYPERFINE:-} ]]; then
  TIMING="hyperfine $(hyperfine --version | awk '{print $2}'), $ROUNDS rounds of $RUNS runs (each after $WARMUP warm-up runs), medians"
  USE_HYPERFINE=1
else
  TIMING="plain loop (bench/bench_tool.py), $ROUNDS rounds of $RUNS runs (each after $WARMUP warm-up runs), medians, shell start subtracted"
  USE_HYPERFINE=0
fi

# measure NAME PREPARE COMMAND [RUNS]: PREPARE runs untimed before every run.
measure() {
  local name=$1 prepare=$2 command=$3 runs=${4:-$RUNS}
  say "timing $name"
  if ((USE_HYPERFINE)); then
    local args=(--shell bash --style none --warmup "$WARMUP" --runs "$runs"
      --export-json "$OUT/hyperfine-$name.json")
    [[ -n $prepare ]] && args+=(--prepare "$prepare")
    hyperfine "${args[@]}" "$command" >"$OUT/hyperfine-$name.log" 2>&1 ||
      { cat "$OUT/hyperfine-$name.log" >&2; fail "timing $name"; }
    "${TOOL[@]}" hyperfine-result --name "$name" --json "$OUT/hyperfine-$name.json" --out "$TIMES"
  else
    "${TOOL[@]}" time --name "$name" --prepare "$prepare" --warmup "$WARMUP" --runs "$runs" \
      --out "$TIMES" -- "$command"
  fi
}

# fresh NAME INPUT: the command that gives a rewriting run its own copy,
# flushed to disk like a file that has been lying there.
fresh() { printf 'cp %s %s && sync %s' "$I/$2" "$R/$1" "$R/$1"; }

COPY2="dd if=$I/plain_big.gb of=$R/floor1 bs=1M conv=fsync status=none && dd if=$R/floor1 of=$R/floor2 bs=1M conv=fsync status=none"
COPY2_LARGEST="dd if=$I/hdr_largest.gb of=$R/floor1l bs=1M conv=fsync status=none && dd if=$R/floor1l of=$R/floor2l bs=1M conv=fsync status=none"
cp "$IN/plain_big.gb" "$RUN/cr.gb"
# The floors of a safe replacement: copy into a work file, copy that into an
# unnamed file beside the target, flush it, link it in and rename it over the
# target, flush the folder. In place like r, a, c, e and p; to an output file
# that the run before left, like c and p with an output file.
ATOMIC="$F atomic $R/atomic.gb $R/work $R/atomic.gb"
ATOMIC_LARGEST="$F atomic $R/atomicl.gb $R/work $R/atomicl.gb"
ATOMIC_OUT="$F atomic $I/bad_big.gb $R/work $R/atomic-out.gb"

time_every_case() {
  # The copies overwrite those of the run before, as a rewriting command
  # replaces its destination: the old blocks are freed in the timed part.
  measure copy2 "" "$COPY2"
  measure copy2_largest "" "$COPY2_LARGEST"
  measure read "" "cat $I/plain_big.gb > /dev/null"
  measure floor_read "" "$F read $I/plain_big.gb"
  measure copy1 "" "$F copy $I/plain_big.gb $R/floor1c"
  measure copy1_fsync "" "$F copy-fsync $I/plain_big.gb $R/floor1f"
  measure atomic_big "$(fresh atomic.gb plain_big.gb)" "$ATOMIC"
  measure atomic_largest "$(fresh atomicl.gb hdr_largest.gb)" "$ATOMIC_LARGEST"
  measure atomic_out "" "$ATOMIC_OUT"

  measure r_largest "$(fresh r.gb hdr_largest.gb)" "$Z r $R/r.gb"
  measure r_big_refused "$(fresh rb.gb hdr_big.gb)" "$Z r $R/rb.gb"
  measure a_big "$(fresh a.gb plain_big.gb)" "$Z a $R/a.gb"
  measure c_wrong_big "$(fresh c.gb bad_big.gb)" "$Z c $R/c.gb"
  measure c_out_big "" "$Z c $I/bad_big.gb $R/c-out.gb"
  measure c_right_big "" "$Z c $R/cr.gb"
  measure e_big "$(fresh e.gb plain_big.gb)" "printf 'NEW TITLE\\r' | $Z e $R/e.gb"
  measure p_big "$(fresh p.gb plain_big.gb)" "$Z p $I/patch_big.ips $R/p.gb"
  measure p_out_big "" "$Z p $I/patch_big.ips $I/plain_big.gb $R/p-out.gb"
  # The listing's floor is timed right before it: both walk the same 8,192
  # files, and the machine's pace drifts over the seconds a round takes.
  measure heads "" "$(q "$READ_HEADS") $I/roms 848 > /dev/null"
  measure l_dir "" "cd $R/listing && printf 'T' | $Z l $I/roms"
  measure heads_large "" "$(q "$READ_HEADS") $I/roms_large 848 > /dev/null" "$LARGE_RUNS"
  measure l_large "" "cd $R/listing_large && printf 'T' | $Z l $I/roms_large" "$LARGE_RUNS"
}
for ((round = 1; round <= ROUNDS; ++round)); do
  say "round $round of $ROUNDS"
  time_every_case
done

# --- Peak memory ---------------------------------------------------------------

RSS=$OUT/rss.jsonl
if [[ ! -x /usr/bin/time ]]; then
  say "/usr/bin/time is missing (Debian package time): peak memory from wait4 instead"
fi
# rss NAME SIZE INPUT-TO-COPY [--stdin FILE] [--cwd DIR] -- ARGUMENTS...
RSS_REPEATS=$(((SMOKE)) && echo 1 || echo 5)
rss() {
  local name=$1 size=$2 input=$3 prepare=""
  shift 3
  [[ $input != - ]] && prepare=$(fresh m.gb "$input")
  "${TOOL[@]}" rss --name "$name" --size "$size" --repeats "$RSS_REPEATS" --prepare "$prepare" \
    --out "$RSS" "$@"
}
say "measuring peak memory"
for size in mid big; do
  rss "i" $size - -- "$ZOBRIX" i "$IN/plain_$size.gb"
  rss "r (refused: the image + 512 is no accepted size)" $size hdr_$size.gb -- "$ZOBRIX" r "$RUN/m.gb"
  rss "a" $size plain_$size.gb -- "$ZOBRIX" a "$RUN/m.gb"
  rss "p" $size plain_$size.gb -- "$ZOBRIX" p "$IN/patch_$size.ips" "$RUN/m.gb"
  rss "c, wrong checksum" $size bad_$size.gb -- "$ZOBRIX" c "$RUN/m.gb"
  rss "c, right checksum" $size plain_$size.gb -- "$ZOBRIX" c "$RUN/m.gb"
  rss "e" $size plain_$size.gb --stdin "$IN/keys-title" -- "$ZOBRIX" e "$RUN/m.gb"
  rss "l (a folder with one image)" $size - --stdin "$IN/keys-listing" --cwd "$RUN/listing" -- \
    "$ZOBRIX" l "$IN/one_$size"
done
rss "r (accepted)" "32 KiB + 512" hdr_small.gb -- "$ZOBRIX" r "$RUN/m.gb"
rss "r (accepted)" "largest accepted" hdr_largest.gb -- "$ZOBRIX" r "$RUN/m.gb"
rss "l" "$DIR_COUNT images" - --stdin "$IN/keys-listing" --cwd "$RUN/listing" -- \
  "$ZOBRIX" l "$IN/roms"
rss "l" "$LARGE_COUNT images" - --stdin "$IN/keys-listing" --cwd "$RUN/listing_large" -- \
  "$ZOBRIX" l "$IN/roms_large"

# --- Bytes written to a terminal ---------------------------------------------------

TTY=$OUT/tty.jsonl
say "counting the bytes written to an 80x25 terminal"
tty_run() {
  local name=$1
  shift
  "${TOOL[@]}" tty --name "$name" --out "$TTY" "$@"
}
for colorterm in "" truecolor; do
  cp "$IN/plain_big.gb" "$RUN/t.gb"
  tty_run "a on $BIG_TEXT" --colorterm "$colorterm" -- "$ZOBRIX" a "$RUN/t.gb"
  cp "$IN/plain_big.gb" "$RUN/t.gb"
  tty_run "p on $BIG_TEXT" --colorterm "$colorterm" -- "$ZOBRIX" p "$IN/patch_big.ips" "$RUN/t.gb"
  tty_run "l on $DIR_COUNT images" --colorterm "$colorterm" --stdin "$IN/keys-listing" \
    --cwd "$RUN/listing" -- "$ZOBRIX" l "$IN/roms"
done
cp "$IN/hdr_largest.gb" "$RUN/t.gb"
tty_run "r on $LARGEST_TEXT" -- "$ZOBRIX" r "$RUN/t.gb"
cp "$IN/bad_big.gb" "$RUN/t.gb"
tty_run "c on $BIG_TEXT, wrong checksum" -- "$ZOBRIX" c "$RUN/t.gb"
tty_run "c on $BIG_TEXT, right checksum" -- "$ZOBRIX" c "$RUN/t.gb"
tty_run "e on $BIG_TEXT" --stdin "$IN/keys-title" -- "$ZOBRIX" e "$RUN/t.gb"
tty_run "i on $BIG_TEXT" -- "$ZOBRIX" i "$RUN/t.gb"

# --- Report ----------------------------------------------------------------------

"${TOOL[@]}" machine --work "$WORK" --repo "$REPO" --mode "$( ((SMOKE)) && echo smoke || echo full)" \
  --compiler "$COMPILER" --timing "$TIMING" --inputs "$INPUTS" \
  "${LABELS[@]}" --label "count=$DIR_COUNT" --label "large_count=$LARGE_COUNT" --load-start "$LOAD_START" --out "$OUT/machine.json"
README_ARGS=()
((UPDATE_README)) && README_ARGS=(--readme "$BENCH/README.md")
"${TOOL[@]}" report --times "$TIMES" --rss "$RSS" --tty "$TTY" --machine "$OUT/machine.json" \
  --output "$OUT/report.md" "${README_ARGS[@]}"
[[ -n $REPORT ]] && cp "$OUT/report.md" "$REPORT"
if ((SMOKE)); then
  # Every case must have left its figures.
  (($(wc -l <"$TIMES") == 22 * ROUNDS)) || fail "not every case was timed"
  (($(wc -l <"$RSS") == 20)) || fail "not every peak memory was measured"
  (($(wc -l <"$TTY") == 11)) || fail "not every terminal run was counted"
  say "smoke run complete"
fi
