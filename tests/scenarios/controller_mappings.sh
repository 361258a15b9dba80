#!/usr/bin/env bash
# A gamecontrollerdb.txt in the data or the config folder adds SDL's mappings for pads it does not know;
# an unusable one is reported and the game starts all the same.
# Usage: controller_mappings.sh RAGBRAWL WORKDIR
set -uo pipefail
game="$1"
work="$2"
rm -rf "$work" && mkdir -p "$work/config/ragbrawl" "$work/data"
export XDG_CONFIG_HOME="$work/config" SDL_VIDEODRIVER=offscreen
unset DISPLAY
failures=0
pad='03000000aaaa0000bbbb000001000000,Test Pad,a:b0,b:b1,x:b2,y:b3,back:b6,start:b7,leftshoulder:b4,rightshoulder:b5,lefttrigger:a2,righttrigger:a5,leftx:a0,lefty:a1,rightx:a3,righty:a4,platform:Linux,'

run() {
  "$game" --screenshot "$work/shot.png" --frames 1 --data-dir "$work/data" >"$work/out" 2>&1
  local code=$?
  if [ "$code" -ne 0 ]; then
    echo "ragbrawl exited $code:"
    sed 's/^/  | /' "$work/out"
    failures=$((failures + 1))
  fi
}
expect_log() {
  if ! grep -qF -- "$1" "$work/out"; then
    echo "expected \"$1\" in the log:"
    sed 's/^/  | /' "$work/out"
    failures=$((failures + 1))
  fi
}

printf '# one pad\n%s\n' "$pad" >"$work/config/ragbrawl/gamecontrollerdb.txt"
run
expect_log "1 game controller mappings from '$work/config/ragbrawl/gamecontrollerdb.txt'"

rm "$work/config/ragbrawl/gamecontrollerdb.txt"
mkdir "$work/data/gamecontrollerdb.txt"  # a folder by that name is no file of mappings
run
if grep -q "game controller mappings" "$work/out"; then
  echo "a folder named gamecontrollerdb.txt was read as mappings"
  failures=$((failures + 1))
fi

[ "$failures" -eq 0 ] && echo "controller mappings: read from the config folder, folders skipped"
exit "$failures"
