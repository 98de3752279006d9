#!/usr/bin/env bash
# Keys typed on a terminal reach a Windows program under Wine as console key
# events; each must arrive as its DOS key.
# Usage: console_keys_e2e.sh RUNNER... ECHO_KEYS_EXE, where RUNNER starts a
# Windows program (wine-run PREFIX WINE).
set -euo pipefail
work="$(mktemp -d)"
socket="zobrix-keys-$$"
socket_file="${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$socket"
trap 'tmux -L "$socket" kill-server >/dev/null 2>&1 || true; rm -f "$socket_file"; rm -rf "$work"' EXIT
log="$work/keys.log"
SHELL=/bin/bash tmux -L "$socket" -f /dev/null new-session -d -x 100 -y 30 "$(printf '%q ' "$@" "$log")"

# Waits until the log holds the given number of lines.
wait_for_lines() {
  for _ in $(seq 1 600); do
    if [ -f "$log" ] && [ "$(wc -l <"$log")" -ge "$1" ]; then return 0; fi
    sleep 0.1
  done
  echo "the program wrote fewer than $1 lines:" >&2
  cat "$log" >&2 2>/dev/null || true
  exit 1
}

# Each key: how tmux sends it (a key name, or -H and the bytes), and the
# DOS key that must arrive. tmux sends Home and End only as bytes.
keys=(
  "a|C 61" "T|C 54" "Enter|C 0D" "BSpace|C 08" "Escape|C 1B" "Tab|C 09"
  "Up|E 48" "Down|E 50" "Left|E 4B" "Right|E 4D" "PPage|E 49" "NPage|E 51"
  "IC|E 52" "DC|E 53" "-H 1b 5b 48|E 47" "-H 1b 5b 46|E 4F"
  "F1|E 3B" "F2|E 3C" "F5|E 3F" "F9|E 43" "F10|E 44" "C-Left|E 4B"
  "F11|E 00" "M-x|E 00" "-l é|E 00" "q|C 71"
)
wait_for_lines 1
expected="ready"$'\n'
lines=1
for entry in "${keys[@]}"; do
  # shellcheck disable=SC2086 # the key's words are tmux's arguments
  tmux -L "$socket" send-keys ${entry%%|*}
  expected+="${entry#*|}"$'\n'
  lines=$((lines + 1))
  wait_for_lines "$lines"
done
if [ "$(cat "$log")"$'\n' != "$expected" ]; then
  echo "keys differ (expected, then received):" >&2
  diff <(printf '%s' "$expected") "$log" >&2 || true
  exit 1
fi
echo "all ${#keys[@]} keys arrived as their DOS keys"
