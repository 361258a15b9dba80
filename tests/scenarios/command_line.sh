#!/usr/bin/env bash
# A bad flag is one line on stderr naming the flag, and exit code 2, before anything else happens.
# Usage: command_line.sh RAGBRAWL WORKDIR
set -uo pipefail
game="$1"
work="$2"
rm -rf "$work" && mkdir -p "$work/empty" && : >"$work/a-file"
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_STATE_HOME="$work/state"
failures=0

expect_usage_error() {
  local flag="$1" words="$2"
  shift 2
  "$game" --headless "$@" >"$work/out" 2>"$work/err"
  local code=$? lines
  lines=$(wc -l <"$work/err")
  if [ "$code" -ne 2 ] || [ "$lines" -ne 1 ] || ! grep -q -- "$flag" "$work/err" || ! grep -q -- "$words" "$work/err"; then
    echo "ragbrawl $*: exit $code with $lines lines, expected 2 and one line naming $flag ($words):"
    sed 's/^/  | /' "$work/err"
    failures=$((failures + 1))
  fi
}

expect_usage_error --language "'Klingon'" --language Klingon
expect_usage_error --assets "no such folder" --assets "$work/missing"
expect_usage_error --assets "holds no game data" --assets "$work/empty"
expect_usage_error --data-dir "cannot be made" --data-dir "$work/a-file/saves"
expect_usage_error --frobnicate "unknown flag" --frobnicate

[ "$failures" -eq 0 ] && echo "every bad flag: one line, exit 2"
[ "$failures" -eq 0 ]
