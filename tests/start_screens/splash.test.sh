#!/usr/bin/env bash
# The start screen, headless with no network: after 2.5 s the splash still shows with its bar
# and percentage in step, the title art of the device language, the age-rating label with its
# button, and a real picture on screen; then it hands over to the main state.
#
# The percentage at 2.5 s is 81%, not 83%: the splash's three seconds start only when its state
# begins, and the change into it (the delay, starting the "Splash" scene load, the load done)
# takes the first three frames. So of the 150 frames of 1/60 s the countdown has run 147:
# 147 / 60 / 3 = 0.8167, shown as 81% and as a fill 681 of 834 wide.
set -euo pipefail
game=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

run() {  # language, output prefix
  cat > "$work/$2.qa" <<QA
{"op":"wait","seconds":2.5}
{"op":"expect","path":"state","equals":"SplashState"}
{"op":"screenshot","path":"$work/$2-splash.png"}
{"op":"dump_nodes","path":"$work/$2-nodes.json"}
{"op":"until","state":"MainSceneState","timeout":10}
{"op":"screenshot","path":"$work/$2-main.png"}
QA
  "$game" --headless --fixed-dt 0.0166667 --log-level warn --language "$1" --data-dir "$work/data-$2" \
    --script "$work/$2.qa"
}

run English en
run ChineseSimplified cn

python3 - "$work" <<'PY'
import json, struct, sys, zlib

work = sys.argv[1]

def find(node, name):
    if node.get("name") == name:
        return node
    for c in node.get("children", []):
        hit = find(c, name)
        if hit:
            return hit
    return None

def panel(nodes):
    p = find(nodes, "SplashPanel")
    assert p and p["activeInHierarchy"], "no splash panel on screen"
    return p

def read_png(path):
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", f"{path}: not a PNG"
    pos, idat, ihdr = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            ihdr = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    w, h, depth, ctype, _, _, interlace = ihdr
    assert depth == 8 and ctype in (2, 6) and interlace == 0, f"{path}: unexpected PNG kind {ihdr}"
    bpp = 4 if ctype == 6 else 3
    raw = zlib.decompress(idat)
    stride = w * bpp
    assert len(raw) == h * (stride + 1), f"{path}: pixel data does not match {w} x {h}"
    rows, prev = [], bytearray(stride)
    for y in range(h):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        if f == 1:
            for i in range(bpp, stride):
                line[i] = (line[i] + line[i - bpp]) & 255
        elif f == 2:
            line = bytearray((a + b) & 255 for a, b in zip(line, prev))
        elif f == 3:
            for i in range(stride):
                left = line[i - bpp] if i >= bpp else 0
                line[i] = (line[i] + ((left + prev[i]) >> 1)) & 255
        elif f == 4:
            for i in range(stride):
                a = line[i - bpp] if i >= bpp else 0
                b = prev[i]
                c = prev[i - bpp] if i >= bpp else 0
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line
    return w, h, bpp, rows

def pixel(img, x, y):
    w, h, bpp, rows = img
    return tuple(rows[int(y)][int(x) * bpp:int(x) * bpp + 3])

def distance(a, b):
    return sum(abs(p - q) for p, q in zip(a, b))

for lang, title_pic in (("en", "title_en"), ("cn", "title_cn")):
    nodes = json.load(open(f"{work}/{lang}-nodes.json"))
    p = panel(nodes)
    text = find(p, "progressTxt")["text"]
    assert text == "81%", f"{lang}: progress text {text!r}, want 81% after 147 counted frames"
    bar = find(p, "loadingImg")
    w, h = bar["rect"]["w"], bar["rect"]["h"]
    assert h == 41 and int(w / 834 * 100) == 81, f"{lang}: bar {w} x {h} is not 81% of 834 x 41"
    track = find(p, "loadingBg")
    assert abs(bar["rect"]["x"] - track["rect"]["x"] - 13) < 0.5, f"{lang}: the fill does not start at the track's left end"
    title = find(p, "title")
    assert title["image"] and title["image"].endswith(title_pic + ".png"), f"{lang}: title shows {title['image']}"
    fcm = find(p, "fcmParent")
    label, button = find(fcm, "ageLabel"), find(fcm, "FCMBtn")
    assert label["image"].endswith("age_label.png") and "button" in button, f"{lang}: age label or its button missing"
    assert button["rect"] == label["rect"], f"{lang}: the age label's button does not cover the label"
    r = fcm["rect"]
    assert r["x"] >= 0 and r["y"] >= 0 and r["x"] + r["w"] <= 1080 and r["y"] + r["h"] <= 1920, f"{lang}: age label off screen {r}"

    shots = {shot: read_png(f"{work}/{lang}-{shot}.png") for shot in ("splash", "main")}
    for shot, img in shots.items():
        assert img[:2] == (1080, 1920), f"{lang}-{shot}: {img[0]} x {img[1]}, want 1080 x 1920"
        colours = {pixel(img, x, y) for y in range(0, 1920, 24) for x in range(0, 1080, 24)}
        assert len(colours) > 200, f"{lang}-{shot}: only {len(colours)} colours: a flat screen"

    # On screen the fill reaches 81% of the bar: well inside it the fill's colour, past it the track's.
    img = shots["splash"]
    y = bar["rect"]["y"] + h / 2
    filled = pixel(img, bar["rect"]["x"] + 0.5 * 834, y)
    empty = pixel(img, bar["rect"]["x"] + 0.95 * 834, y)
    edge = pixel(img, bar["rect"]["x"] + 0.70 * 834, y)
    assert distance(filled, empty) > 60, f"{lang}: filled {filled} and empty {empty} parts of the bar look the same"
    assert distance(filled, edge) < distance(empty, edge), f"{lang}: the fill stops short of 70% {edge}"

print("splash: 81% at 2.5 s, bar and text in step, title per language, age label, real screenshots")
PY
