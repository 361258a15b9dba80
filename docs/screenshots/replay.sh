#!/bin/sh
# Makes replay.png (watching a replay, with its controls) and photo-mode.png (the same moment through the
# free camera with the HUD hidden): records a match with replay-match.json, then watches it in a window
# under Xvfb, driven by xdotool (packages xvfb, xdotool and imagemagick).
#   docs/screenshots/replay.sh [build/ragbrawl]
set -eu
cd "$(dirname "$0")/../.."
game="${1:-build/ragbrawl}"
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
"$game" --scenario docs/screenshots/replay-match.json --data-dir "$data" >/dev/null 2>&1
replay=$(ls "$data"/replays/*.rbreplay | head -n 1)
export game data replay
xvfb-run -a -s "-screen 0 1280x720x24" sh -c '
  "$game" --replay "$replay" --data-dir "$data" --quality 2 >/dev/null 2>&1 &
  pid=$!
  sleep 9
  xdotool key space
  sleep 1
  import -window root docs/screenshots/replay.png
  xdotool key c
  sleep 0.3
  xdotool key Tab
  sleep 0.3
  xdotool key h
  sleep 0.8
  import -window root docs/screenshots/photo-mode.png
  kill $pid
'
echo "wrote docs/screenshots/replay.png and docs/screenshots/photo-mode.png"
