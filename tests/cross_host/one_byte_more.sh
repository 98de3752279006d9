#!/usr/bin/env bash
# Runs the program named by ZOBRIX_REAL and adds one byte to what it writes on standard output:
# a build that differs, for the test that the comparison finds a difference.
"$ZOBRIX_REAL" "$@"
rc=$?
printf 'x'
exit $rc
