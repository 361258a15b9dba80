#!/bin/sh
# Runs the game in a home of its own and checks what it leaves there: the log file of the last three
# runs, no analytics without a configuration, and the help and exit codes a player sees.
# Usage: game-files.sh RAGBRAWL WORKDIR
set -u
game="$1"
work="$2"
rm -rf "$work"
mkdir -p "$work/home"
export HOME="$work/home"
unset XDG_DATA_HOME XDG_CONFIG_HOME XDG_STATE_HOME
state="$HOME/.local/state/ragbrawl"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Four short runs from another folder: the log holds the newest, the two before are kept, no more.
cd "$work"
for run in 1 2 3 4; do
  "$game" --headless --frames 3 --seed "$run" >"$work/out.$run" 2>&1 || fail "run $run exited with $?: $(cat "$work/out.$run")"
done
[ -f "$state/ragbrawl.log" ] || fail "no $state/ragbrawl.log"
[ -f "$state/ragbrawl.1.log" ] && [ -f "$state/ragbrawl.2.log" ] || fail "the two runs before are not kept: $(ls "$state")"
[ -f "$state/ragbrawl.3.log" ] && fail "more than three runs kept"
# The log file carries the same lines as the terminal.
line=$(grep -m1 '^\[info\]' "$work/out.4" | sed 's/^\[info\] //')
[ -n "$line" ] || fail "run 4 printed no info line"
grep -qF "[info] $line" "$state/ragbrawl.log" || fail "the log file lacks the terminal's line '$line'"
# Analytics is off without a project and key: nothing written, not even its queue.
ls "$state" | grep -q analytics && fail "analytics wrote without being configured: $(ls "$state")"

# Configured, the start-up event is queued.
mkdir -p "$HOME/.config/ragbrawl"
printf '{"analytics": {"projectId": "p", "apiKey": "k"}}\n' >"$HOME/.config/ragbrawl/settings.json"
"$game" --headless --frames 3 >/dev/null 2>&1 || fail "the configured run failed"
grep -q '"event":"test_event"' "$state/analytics.jsonl" 2>/dev/null || fail "a configured run queued no test_event"
rm "$HOME/.config/ragbrawl/settings.json"

# --log-level warning keeps info lines off the terminal and out of the file.
"$game" --headless --frames 3 --log-level warning >"$work/out.quiet" 2>&1 || fail "--log-level warning run failed"
grep -q '^\[info\]' "$work/out.quiet" && fail "info lines on the terminal at --log-level warning"
grep -q '\[info\]' "$state/ragbrawl.log" && fail "info lines in the file at --log-level warning"

# --data-dir keeps everything beside the saves.
"$game" --headless --frames 3 --data-dir "$work/isolated" >/dev/null 2>&1 || fail "--data-dir run failed"
[ -f "$work/isolated/ragbrawl.log" ] || fail "no log beside the saves with --data-dir"

# A scenario without --data-dir leaves the player's progress, settings, replays and logs alone, even one
# that states its own starting store and changes a setting; its folder goes when it passes, stays when
# it fails.
data="$HOME/.local/share/ragbrawl"
mkdir -p "$data" "$work/tmp"
printf '{"format":1,"values":{"money":{"int":999}}}\n' >"$data/prefs.json"
cp "$data/prefs.json" "$work/prefs.before"
cp "$state/ragbrawl.log" "$work/log.before"
printf '%s\n' '{"prefs":{"money":{"int":5}},"scene":"Game","steps":[{"seconds":1},' \
  '{"console":"settings set renderScale 1"},{"console":"damage Ai 1000"},{"seconds":4}]}' >"$work/own.json"
TMPDIR="$work/tmp" "$game" --scenario "$work/own.json" >"$work/out.scenario" 2>&1 ||
  fail "the scenario without --data-dir failed: $(tail -3 "$work/out.scenario")"
cmp -s "$data/prefs.json" "$work/prefs.before" || fail "a scenario changed the player's save: $(cat "$data/prefs.json")"
[ -e "$data/replays" ] && fail "a scenario saved replays among the player's: $(ls "$data/replays")"
[ -e "$HOME/.config/ragbrawl/settings.json" ] && fail "a scenario wrote the player's settings"
cmp -s "$state/ragbrawl.log" "$work/log.before" || fail "a scenario moved the player's log aside"
[ -z "$(ls "$work/tmp")" ] || fail "a passed scenario left its folder: $(ls "$work/tmp")"
printf '%s\n' '{"scene":"Game","steps":[{"expect":{"scene":"Menu"}}]}' >"$work/failing.json"
TMPDIR="$work/tmp" "$game" --scenario "$work/failing.json" >"$work/out.failing" 2>&1 && fail "a failing scenario passed"
grep -q "kept in $work/tmp/ragbrawl-scenario-" "$work/out.failing" || fail "a failed scenario does not say where its files are"
ls "$work"/tmp/ragbrawl-scenario-*/data/ragbrawl.log >/dev/null 2>&1 || fail "a failed scenario's log is not kept"

# With --data-dir a scenario's settings stay beside its saves, and the player's do not steer it.
printf '{"fov": 100}\n' >"$HOME/.config/ragbrawl/settings.json"
cp "$HOME/.config/ragbrawl/settings.json" "$work/settings.before"
printf '%s\n' '{"steps":[{"frames":2},{"console":"settings get fov"},{"expect":{"log":"fov = 55"}},' \
  '{"console":"settings set fov 80"}]}' >"$work/settings.json"
"$game" --scenario "$work/settings.json" --data-dir "$work/scenario-data" >"$work/out.settings" 2>&1 ||
  fail "a scenario with --data-dir read the player's settings: $(tail -3 "$work/out.settings")"
cmp -s "$HOME/.config/ragbrawl/settings.json" "$work/settings.before" || fail "a scenario with --data-dir wrote the player's settings"
grep -q '"fov": 80' "$work/scenario-data/settings.json" 2>/dev/null || fail "a scenario's settings are not beside its saves"
rm "$HOME/.config/ragbrawl/settings.json"

# Help and exit codes.
"$game" -h >"$work/help" 2>&1 || fail "-h exited with $?"
grep -qF "$state/ragbrawl.log" "$work/help" || fail "--help does not name the log file $state/ragbrawl.log"
"$game" --headless --frames 1 -- >/dev/null 2>&1 || fail "-- at the end was refused"
"$game" --no-such-flag >/dev/null 2>&1; [ $? -eq 2 ] || fail "an unknown flag is not exit 2"

[ "$failures" = 0 ] && echo "ok" && exit 0
exit 1
