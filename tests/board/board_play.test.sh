#!/usr/bin/env bash
# The board played through the real input path, headless, by a player past the guide: a tap
# on a selected producer spends one energy and puts its product on the nearest free cell; a
# drag of one item onto an equal one merges them and opens the boxes beside the result; the
# dump's cell centres are where the anchors are on screen. Screenshots before and after.
set -euo pipefail
game=$1
build=$2
work=$(mktemp -d "${build}/board_play.XXXXXX")
keep=${BOARD_SHOTS:-}
trap 'rm -rf "$work"' EXIT
play() { "$game" --headless --fixed-dt 0.0166667 --log-level warn --data-dir "$work/data" --script "$1" 2>"$work/err" ||
  { grep -v '^\[20' "$work/err" >&2; echo "FAIL: script $1" >&2; exit 1; }; }

# A first start writes the store; then the player is past the guide, with a recovering
# producer (10104, 5 of 15 units) at [3,4] and two free 10101 at [1,4] and [2,5].
printf '%s\n' '{"op":"until","state":"MainSceneState","timeout":10}' '{"op":"frames","n":3}' '{"op":"quit"}' >"$work/first.qa"
play "$work/first.qa"
python3 - "$work/data/settings.db" <<'PY'
import json, sqlite3, sys, time
db = sqlite3.connect(sys.argv[1])
board = json.loads(db.execute("select value from settings where key='_isReadConfig'").fetchone()[0])
plain = dict(board[3][6], ShowType=2)  # the first board's boxed 10101, set free
board[2][5] = plain
board[1][4] = dict(plain)
now = int(time.time() * 1000)
board[3][4] = {"Id": 10104, "Species": 101, "Level": 4, "MaxLevel": 8, "Icon": "10104", "ShowType": 2,
               "DataType": 0, "CurStock": 5, "MaxStock": 15, "RecoverSpeed": 45, "SpeedUp": 180,
               "RecoverTimeNode": [now + 3600_000 + 45_000 * i for i in range(10)], "RecoverAllTimeNode": 0,
               "UseEffect": None}
put = "insert or replace into settings (key, kind, value) values (?, ?, ?)"
db.execute(put, ("_isReadConfig", 3, json.dumps(board, separators=(",", ":"))))
db.execute(put, ("TutorIndex", 1, 22))
db.execute(put, ("GuideFixedProductionIdNum", 1, 4))
db.commit()
PY

cat >"$work/play.qa" <<QA
{"op":"until","state":"MainSceneState","timeout":10}
{"op":"frames","n":10}
{"op":"expect","path":"tutorIndex","equals":22}
{"op":"expect","path":"player.energy","equals":100}
{"op":"dump","path":"$work/before.json"}
{"op":"screenshot","path":"$work/before.png"}
{"op":"tap_cell","cell":[3,4]}
{"op":"expect","path":"selected","equals":[3,4]}
{"op":"expect","path":"player.energy","equals":100}
{"op":"expect","path":"board.3.3","equals":null}
{"op":"tap_cell","cell":[3,4]}
{"op":"expect","path":"player.energy","equals":99}
{"op":"expect","path":"board.3.4.curStock","equals":4}
{"op":"wait","seconds":0.5}
{"op":"drag","from_cell":[1,4],"to_cell":[2,5]}
{"op":"expect","path":"board.1.4","equals":null}
{"op":"expect","path":"board.2.5.id","equals":10102}
{"op":"expect","path":"board.2.5.showType","equals":2}
{"op":"expect","path":"board.2.6.showType","equals":1}
{"op":"expect","path":"board.1.5.showType","equals":1}
{"op":"expect","path":"selected","equals":[2,5]}
{"op":"wait","seconds":0.5}
{"op":"drag","from_cell":[2,5],"to_cell":[2,5]}
{"op":"expect","path":"board.2.5.id","equals":10102}
{"op":"wait","seconds":1}
{"op":"dump","path":"$work/after.json"}
{"op":"screenshot","path":"$work/after.png"}
QA
play "$work/play.qa"

python3 - "$work/before.json" "$work/after.json" "$(dirname "$0")/../../content/json/mergeitemdata.json" <<'PY'
import json, sys
before, after = (json.load(open(p)) for p in sys.argv[1:3])
catalogue = {r["id"]: r for r in json.load(open(sys.argv[3]))}
yields = {int(e.split(":")[0]) for e in catalogue[10104]["production"].split("|") if e}
product = after["board"][3][3]
assert product is not None, "no product on [3,3], the free cell nearest the producer"
assert product["id"] in yields, f"product {product} is not one of 10104's {sorted(yields)}"
cells = after["cells"]
assert len(cells) == 7 and all(len(c) == 8 for c in cells), "cells is not 7 x 8"
# Columns and rows one cell (146 canvas units on a 1080 x 1920 canvas) apart, inside the canvas.
for x in range(7):
    for y in range(8):
        cx, cy = cells[x][y]
        assert 0 < cx < 1080 and 0 < cy < 1920, (x, y, cx, cy)
        if x: assert abs(cx - cells[x - 1][y][0] - 146) < 0.5 and abs(cy - cells[x - 1][y][1]) < 0.5, (x, y)
        if y: assert abs(cy - cells[x][y - 1][1] - 146) < 0.5 and abs(cx - cells[x][y - 1][0]) < 0.5, (x, y)
assert before["cells"] == after["cells"], "the cells moved"
print("board play: produce, merge, cell centres")
PY
for f in before after; do
  header=$(od -An -tx1 -N24 "$work/$f.png" | tr -d ' \n')
  [ "${header:32:16}" = "0000043800000780" ] || { echo "FAIL: $f.png is not 1080x1920" >&2; exit 1; }
  [ -z "$keep" ] || cp "$work/$f.png" "$keep/$f.png"
done
