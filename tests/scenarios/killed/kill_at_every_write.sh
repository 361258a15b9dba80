#!/usr/bin/env bash
# Stops the game at every rename of a purchase, a skin unlock and a win (strace's fault injection
# kills it just before the N-th rename) and checks that the save on disk is the whole old state or
# the whole new one each time, never a mix.
# Usage: kill_at_every_write.sh RAGBRAWL WORKDIR
set -euo pipefail
game="$1"
work="$2"
here="$(cd "$(dirname "$0")" && pwd)"
renames=rename,renameat,renameat2
failures=0

# $1 scenario, $2 initial prefs.json, $3 jq filter giving the keys the action changes,
# $4 their value before, $5 their value after.
check() {
  local name="$1" initial="$2" filter="$3" before="$4" after="$5"
  local dir="$work/$name"
  rm -rf "$dir" && mkdir -p "$dir"
  fresh() { rm -rf "$dir/data" && mkdir -p "$dir/data" && printf '%s\n' "$initial" >"$dir/data/prefs.json"; }
  state() { jq -c "$filter" "$dir/data/prefs.json" 2>/dev/null || echo "unreadable"; }

  fresh
  # LeakSanitizer cannot work under ptrace: the sanitizer build runs here without it.
  ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" strace -f -qq -o "$dir/renames.txt" -e trace="$renames" \
    "$game" --scenario "$here/$name.json" --data-dir "$dir/data" >"$dir/full.log" 2>&1 ||
    { echo "$name: the run without a kill failed (see $dir/full.log)"; failures=$((failures + 1)); return; }
  local count torn=$failures
  count=$(grep -c 'rename' "$dir/renames.txt" || true)
  if [ "$(state)" != "$after" ]; then
    echo "$name: the run without a kill left $(state), expected $after"
    failures=$((failures + 1))
    return
  fi
  for n in $(seq 1 "$count"); do
    fresh
    # In a subshell of its own, so that the shell's "Killed" notice goes into the log too.
    (
      ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" strace -f -qq -o /dev/null -e trace="$renames" -e inject="$renames":error=EIO:signal=SIGKILL:when="$n" \
        "$game" --scenario "$here/$name.json" --data-dir "$dir/data" || true
    ) >"$dir/kill-$n.log" 2>&1
    local got
    got="$(state)"
    if [ "$got" != "$before" ] && [ "$got" != "$after" ]; then
      echo "$name: killed at rename $n of $count, the save holds $got: neither $before nor $after"
      failures=$((failures + 1))
    fi
  done
  if [ "$failures" -eq "$torn" ]; then
    echo "$name: killed at each of its $count renames, the save was whole every time"
  fi
}

# The menu writes the shops' first-start lists at once; the files start with them, so that only the
# action itself changes the keys checked.
shops='"purchased_weapons": {"string": "hands"}, "selected_weapon": {"string": "hands"},
  "unlocked_skins": {"string": "default"}, "selected_skin": {"string": "default"}'
check purchase "{\"format\": 1, \"values\": {\"money\": {\"int\": 150}, $shops}}" \
  '[.values.money.int, .values.purchased_weapons.string]' '[150,"hands"]' '[0,"hands,sword"]'
check skin_unlock "{\"format\": 1, \"values\": {$shops}}" \
  '[.values.unlocked_skins.string, .values.selected_skin.string]' '["default","default"]' '["default,viking","viking"]'
check win '{"format": 1, "values": {"money": {"int": 200}}}' \
  '[.values.money.int, .values.levelup.int, .values.levelup_points.int, .values.levelup_maxpoints.int]' \
  '[200,null,null,null]' '[300,2,0,150]'

[ "$failures" -eq 0 ] || { echo "$failures torn saves"; exit 1; }
