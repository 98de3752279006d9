#!/usr/bin/env bash
# The zobrix named by ZOBRIX_REAL under valgrind's memcheck, with this run's report in
# ZOBRIX_MEMCHECK_LOGS: a definite or indirect leak or any memory error ends the run with 125,
# an exit code zobrix itself never gives.
exec valgrind --tool=memcheck --leak-check=full --show-leak-kinds=definite,indirect \
  --errors-for-leak-kinds=definite,indirect --error-exitcode=125 \
  --log-file="$ZOBRIX_MEMCHECK_LOGS/memcheck.%p.log" "$ZOBRIX_REAL" "$@"
