#!/usr/bin/env bash
# A new player's first start, headless and with no network: the starting purse, the gifts,
# the first board exactly as laid out in the content, and the first stage of orders.
set -euo pipefail
game=$1
src=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat > "$work/start.qa" <<QA
{"op":"until","state":"MainSceneState","timeout":10}
{"op":"frames","n":5}
{"op":"expect","path":"player.gold","equals":0}
{"op":"expect","path":"player.diamonds","equals":100}
{"op":"expect","path":"player.energy","equals":100}
{"op":"expect","path":"player.level","equals":1}
{"op":"expect","path":"player.exp","equals":0}
{"op":"expect","path":"player.gifts","equals":[10102,10101,10101]}
{"op":"expect","path":"orders.stage","equals":1}
{"op":"expect","path":"tutorIndex","at_least":1}
{"op":"dump","path":"$work/dump.json"}
QA

"$game" --headless --fixed-dt 0.0166667 --log-level warn --data-dir "$work/data" --script "$work/start.qa"

python3 - "$work/dump.json" "$src/content/json/originalitem.json" "$src/content/json/taskGroup.json" <<'PY'
import json, sys
dump = json.load(open(sys.argv[1]))
layout = json.load(open(sys.argv[2]))
stages = json.load(open(sys.argv[3]))
board = dump["board"]
assert len(board) == 7 and all(len(col) == 8 for col in board), "board is not 7 x 8"
want = {}
for cell, item in layout.items():
    x, y = json.loads(cell)
    want[(x, y)] = (item["Id"], item["ShowType"])
for x in range(7):
    for y in range(8):
        got = board[x][y]
        if (x, y) in want:
            wid, wshow = want[(x, y)]
            assert got is not None, f"cell {x},{y}: empty, layout has {wid}"
            assert got["id"] == wid and got["showType"] == wshow, f"cell {x},{y}: {got} != {want[(x, y)]}"
        else:
            assert got is None, f"cell {x},{y}: {got}, layout has nothing"
stage1 = {t["taskId"] for t in stages[0]["taskList"]}
shown = [str(o) for o in dump["orders"]["displayed"]]
assert shown, "no order displayed"
assert set(shown) <= stage1, f"displayed orders {shown} are not all of stage 1 {sorted(stage1)}"
print("new player start: board, purse, gifts and stage 1 as laid out")
PY
