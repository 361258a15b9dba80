#!/bin/sh
# Usage: verify_command_line.sh RAGBRAWL DATA_DIR
set -u
game="$1"
data="$2"
rm -rf "$data"
"$game" --autoplay --matches 1 --seed 7 --data-dir "$data" >/dev/null 2>&1 || { echo "the match did not play"; exit 1; }
replay=$(ls "$data"/replays/*.rbreplay 2>/dev/null | head -n 1)
[ -n "$replay" ] || { echo "no replay in $data/replays"; exit 1; }
"$game" --replay "$replay" --verify --data-dir "$data" 2>/dev/null
code=$?
[ "$code" -eq 0 ] || { echo "verify of the fresh replay gave $code, not 0"; exit 1; }

damaged="$data/damaged.rbreplay"
cp "$replay" "$damaged"
size=$(wc -c <"$damaged")
middle=$((size / 2))
old=$(od -An -tu1 -j "$middle" -N1 "$damaged" | tr -d ' ')
new=$(( (old + 1) % 256 ))
printf "$(printf '\\%03o' "$new")" | dd of="$damaged" bs=1 seek="$middle" conv=notrunc 2>/dev/null
"$game" --replay "$damaged" --verify --data-dir "$data" 2>/dev/null
code=$?
if [ "$code" -ne 1 ] && [ "$code" -ne 2 ]; then echo "verify of the damaged replay gave $code, not 1 or 2"; exit 1; fi
echo "fresh replay verified; damaged one refused with $code"
