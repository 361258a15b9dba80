#!/usr/bin/env bash
# The memory of a long scenario run: builds a scenario of ROUNDS rounds (load the level, let the
# autoplay bot fight for three seconds, strike an enemy down, let the death and its sounds play out for
# a second, back to the menu; each round checked by a `log` condition), runs it headless with its trace
# written to a file, and prints the game's peak resident memory and the trace's size.
# Usage: bench/memory/scenario_rounds.sh [ROUNDS] [GAME]   (default 2000, build/ragbrawl)
# Compare a short run with a long one: a scenario run that keeps what it traced grows with the rounds.
set -euo pipefail
rounds="${1:-2000}"
game="${2:-build/ragbrawl}"
case "$rounds" in
  ''|*[!0-9]*) echo "scenario_rounds: ROUNDS must be a whole number, not '$rounds'" >&2; exit 2 ;;
esac
[ -x "$game" ] || { echo "scenario_rounds: no game at '$game' (build it first)" >&2; exit 2; }
work="$(mktemp -d "${TMPDIR:-/tmp}/ragbrawl-rounds.XXXXXX")"
trap 'rm -rf "$work"' EXIT
python3 - "$rounds" >"$work/rounds.json" <<'PY'
import json, sys
rounds = int(sys.argv[1])
steps = [{"expect": {"scene": "Menu"}}]
for i in range(rounds):
    steps += [
        {"console": "scene Game"},
        {"until": {"scene": "Game"}, "timeout": 5},
        {"console": "autoplay on"},
        {"seconds": 3},
        {"console": "damage Ai 1000"},
        {"seconds": 1},
        {"expect": {"log": "loading Game"}},
        {"console": "scene Menu"},
        {"until": {"scene": "Menu"}, "timeout": 5},
    ]
print(json.dumps({"description": f"{rounds} rounds of a level and back", "seed": 1, "steps": steps}))
PY
start=$(date +%s.%N)
/usr/bin/time -f "%M" -o "$work/rss" "$game" --headless --data-dir "$work/data" --scenario "$work/rounds.json" \
  --trace "$work/trace.jsonl" --log-level error >"$work/out.log" 2>&1 || { tail -n 20 "$work/out.log" >&2; exit 1; }
end=$(date +%s.%N)
awk -v r="$rounds" -v kb="$(tail -n 1 "$work/rss")" -v s="$start" -v e="$end" -v t="$(stat -c %s "$work/trace.jsonl")" \
  'BEGIN { printf "rounds %d: peak resident memory %.1f MB, trace %.1f MB, %.0f s\n", r, kb / 1024, t / 1048576, e - s }'
