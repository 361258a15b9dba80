#!/bin/sh
# Makes docs/screenshots/language-<Language>.png, one sheet for each of the six languages: the menu, the
# shops, the loading panel, the first match's countdown, a match, the pause menu, the win and the lose
# panel, taken through the game under Xvfb (packages xvfb and python3).
#   docs/screenshots/languages.sh [build/ragbrawl] [folder for the full-size pictures]
# LANGUAGES="German French" picks some of them.
set -eu
cd "$(dirname "$0")/../.."
root=$PWD
game=$(realpath "${1:-build/ragbrawl}")
if [ $# -ge 2 ]; then
  work=$(realpath "$2")
  mkdir -p "$work"
else
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi
for lang in ${LANGUAGES:-English Russian Spanish French Turkish German}; do
  rm -rf "${work:?}/$lang"
  mkdir -p "$work/$lang"
  for part in first-match second-level; do
    (cd "$work/$lang" && xvfb-run -a -s "-screen 0 1280x720x24" "$game" --window --size 1280x720 \
      --language "$lang" --data-dir "$work/$lang/data-$part" \
      --scenario "$root/docs/screenshots/languages-$part.json" >"$work/$lang/$part.log" 2>&1) ||
      { echo "$lang, $part: the scenario failed; see $work/$lang/$part.log" >&2; exit 1; }
  done
  s="$work/$lang"
  tools/contact_sheet.py "docs/screenshots/language-$lang.png" 4 2 "$s/menu.png" "$s/shops.png" "$s/loading.png" \
    "$s/countdown.png" "$s/match.png" "$s/pause.png" "$s/win.png" "$s/lose.png"
done
echo "wrote docs/screenshots/language-*.png"
