#!/usr/bin/env bash
# The board screen fits a 9:16 phone, a 9:19.5 phone and a 3:4 pad: for a player past the guide
# every one of the 56 cells is inside the frame and between the order strip and the tips bar,
# and every HUD element is inside the frame. Screenshots go to $BOARD_SHOTS when it is set.
set -euo pipefail
game=$1
build=$2
work=$(mktemp -d "${build}/board_screens.XXXXXX")
trap 'rm -rf "$work"' EXIT
printf '%s\n' '{"op":"until","state":"MainSceneState","timeout":10}' '{"op":"frames","n":3}' '{"op":"quit"}' >"$work/first.qa"
"$game" --headless --fixed-dt 0.0166667 --log-level warn --data-dir "$work/data" --script "$work/first.qa" 2>/dev/null
python3 - "$work/data/settings.db" <<'PY'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
db.execute("insert or replace into settings (key, kind, value) values ('TutorIndex', 1, 22)")
db.commit()
PY
for size in 1080x1920 1080x2340 1536x2048; do
  rm -rf "$work/run" && cp -r "$work/data" "$work/run"
  printf '%s\n' '{"op":"until","state":"MainSceneState","timeout":10}' '{"op":"wait","seconds":1}' \
    "{\"op\":\"dump\",\"path\":\"$work/$size.json\"}" "{\"op\":\"dump_nodes\",\"path\":\"$work/$size.nodes.json\"}" \
    "{\"op\":\"screenshot\",\"path\":\"$work/$size.png\"}" >"$work/look.qa"
  "$game" --headless --size "$size" --fixed-dt 0.0166667 --log-level warn --data-dir "$work/run" \
    --script "$work/look.qa" 2>"$work/err" || { grep -v '^\[20' "$work/err" >&2; echo "FAIL: $size" >&2; exit 1; }
  python3 - "$size" "$work/$size.json" "$work/$size.nodes.json" <<'PY'
import json, sys
size, dump, nodes = sys.argv[1], json.load(open(sys.argv[2])), json.load(open(sys.argv[3]))
W, H = nodes["rect"]["w"], nodes["rect"]["h"]
def find(node, path):
    for name in path:
        node = next((c for c in node["children"] if c["name"] == name), None)
        if node is None: return None
    return node
def rect(path):
    n = find(nodes, path)
    assert n and n["activeInHierarchy"], f"{size}: {'/'.join(path)} not shown"
    r = n["rect"]
    return r["x"], r["y"], r["x"] + r["w"], r["y"] + r["h"]
strip = rect(["MainScene", "MiniTaskPanel", "MoveParent", "TopBand", "OrderTrans"])
tips = rect(["MainScene", "MainSceneTipsPanel", "MoveParent", "BottomBand", "cellTips"])
cells = dump["cells"]
half = abs(cells[0][1][1] - cells[0][0][1]) / 2
for x in range(7):
    for y in range(8):
        cx, cy = cells[x][y]
        assert half < cx < W - half and half < cy < H - half, f"{size}: cell {x},{y} at {cx},{cy} leaves the frame"
        assert cy - half >= strip[3] - 1 and cy + half <= tips[1] + 1, f"{size}: cell {x},{y} under the strip or the tips bar"
hud = find(nodes, ["MainScene", "MainScenePanel", "MoveParent"])
def inside(n, path):
    if not n.get("activeInHierarchy"): return
    r = n["rect"]
    if "image" in n or "text" in n:
        assert r["x"] >= -1 and r["y"] >= -1 and r["x"] + r["w"] <= W + 1 and r["y"] + r["h"] <= H + 1, \
            f"{size}: HUD {path}/{n['name']} {r} leaves the {W}x{H} frame"
    for c in n.get("children", []): inside(c, path + "/" + n["name"])
inside(hud, "MainScenePanel")
print(f"{size}: 56 cells between the strip and the tips bar, the HUD inside the frame (canvas {W:.0f}x{H:.0f})")
PY
  [ -z "${BOARD_SHOTS:-}" ] || cp "$work/$size.png" "$BOARD_SHOTS/board_$size.png"
done
