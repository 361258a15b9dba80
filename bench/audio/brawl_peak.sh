#!/usr/bin/env bash
# Records a brawl of the bot against six enemies ("Game" at player level 10) through OpenAL's wave
# output and measures the mix: its length, peak (dBFS), clipped samples and the range of the loud seconds'
# RMS. The whole run is recorded, menu included.
# Usage: bench/audio/brawl_peak.sh [SEED] [GAME]   (GAME defaults to build/ragbrawl)
set -euo pipefail
seed="${1:-3}"
game="$(realpath "${2:-build/ragbrawl}")"
work="$(mktemp -d "${TMPDIR:-/tmp}/brawl-peak.XXXXXX")"
trap 'rm -rf "$work"' EXIT
cat >"$work/alsoft.conf" <<CONF
[general]
drivers=wave
channels=stereo
sample-type=int16
frequency=44100
[wave]
file=$work/brawl.wav
CONF
export XDG_CONFIG_HOME="$work/config" SDL_VIDEODRIVER=offscreen
unset DISPLAY
echo '{"seed": 1, "steps": [{"frames": 1}, {"console": "pref set levelup int 10"}, {"frames": 2}]}' >"$work/seed.json"
"$game" --scenario "$work/seed.json" --data-dir "$work/data" >/dev/null 2>&1
ALSOFT_CONF="$work/alsoft.conf" "$game" --autoplay --window --matches 1 --seed "$seed" --quality 0 \
  --data-dir "$work/data" 2>&1 | grep -E '^autoplay: match'
python3 - "$work/brawl.wav" <<'PY'
import math, struct, sys
b = open(sys.argv[1], "rb").read()
i, ch, rate, data = 12, 2, 44100, b""
while i < len(b) - 8:
    cid, size = b[i:i + 4], struct.unpack("<I", b[i + 4:i + 8])[0]
    if cid == b"fmt ":
        ch, rate = struct.unpack("<HI", b[i + 10:i + 16])
    if cid == b"data":
        data = b[i + 8:i + 8 + size]
        break
    i += 8 + size + (size & 1)
s = struct.unpack("<%dh" % (len(data) // 2), data[: len(data) // 2 * 2])
peak = max((abs(x) for x in s), default=0)
clipped = sum(1 for x in s if x >= 32767 or x <= -32768)
win, rms = rate * ch, []
for k in range(0, len(s) - win, win):
    r = math.sqrt(sum(x * x for x in s[k:k + win]) / win)
    if r > 30:
        rms.append(20 * math.log10(r / 32768))
print(f"{len(s) / ch / rate:.1f} s recorded, peak {20 * math.log10(max(peak, 1) / 32768):.2f} dBFS, "
      f"{clipped} clipped samples, RMS of the loud seconds {min(rms, default=0):.1f} to {max(rms, default=0):.1f} dBFS")
PY
