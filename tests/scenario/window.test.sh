#!/usr/bin/env bash
# The windowed game (what `make play` starts) under a virtual display: the window shows the
# start screen's art, then the game hands over to the board state.
set -euo pipefail
game=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat > "$work/window.qa" <<QA
{"op":"wait","seconds":1.5}
{"op":"expect","path":"state","equals":"SplashState"}
{"op":"screenshot","path":"$work/window.png"}
{"op":"until","state":"MainSceneState","timeout":10}
QA

SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 600x1000x24" \
  "$game" --fixed-dt 0.0166667 --log-level warn --data-dir "$work/data" --script "$work/window.qa"

python3 - "$work/window.png" <<'PY'
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
pos, idat, w, h = 8, b"", 0, 0
while pos < len(data):
    n, kind = struct.unpack(">I4s", data[pos:pos + 8])
    body = data[pos + 8:pos + 8 + n]
    if kind == b"IHDR":
        w, h, depth, ctype = struct.unpack(">IIBB", body[:10])
        channels = {2: 3, 6: 4}[ctype]
    elif kind == b"IDAT":
        idat += body
    pos += 12 + n
# a phone-shaped window that fits the 600 × 1000 desktop
assert h <= 900 and w <= 540 and abs(w * 16 - h * 9) <= 16, f"window is {w} x {h}"
raw = zlib.decompress(idat)
stride = w * channels
colours = set()
prev = bytearray(stride)
for y in range(h):
    f = raw[y * (stride + 1)]
    line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
    for i in range(stride):
        a = line[i - channels] if i >= channels else 0
        b = prev[i]
        c = prev[i - channels] if i >= channels else 0
        if f == 1: line[i] = (line[i] + a) & 255
        elif f == 2: line[i] = (line[i] + b) & 255
        elif f == 3: line[i] = (line[i] + (a + b) // 2) & 255
        elif f == 4:
            p = a + b - c
            pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
            line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
    if y % 8 == 0:
        for x in range(0, w, 8):
            colours.add(bytes(line[x * channels:x * channels + 3]))
    prev = line
assert len(colours) > 200, f"the window shows only {len(colours)} colours: no start screen art"
print(f"window {w} x {h} shows the start screen ({len(colours)} colours sampled)")
PY
