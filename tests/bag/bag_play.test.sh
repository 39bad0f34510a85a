#!/usr/bin/env bash
# The storage bag through the real input (tests/bag/bag_player.py); BAG_SHOTS=DIR keeps
# screenshots of the open bag in both languages. Then its place on phone shapes.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/../shop/common.sh" "$1" "$2" bag_play
first_start p
seed p TutorIndex=22 '_playerMonetaryData=[2000,100]'
# Six more copies of the first board's free plain item in empty cells, so there is enough to store.
python3 - "$work/p/settings.db" <<'PY'
import json, sqlite3, sys
db = sqlite3.connect(sys.argv[1])
board = json.loads(db.execute("select value from settings where key='_isReadConfig'").fetchone()[0])
plain = next(c for col in board for c in col if c and c["ShowType"] == 2 and c["DataType"] >= 3)
empty = [(x, y) for x, col in enumerate(board) for y, c in enumerate(col) if c is None]
for x, y in empty[:6]:
    board[x][y] = dict(plain)
db.execute("update settings set value=? where key='_isReadConfig'", (json.dumps(board, separators=(",", ":")),))
db.commit()
PY
if [ -n "${BAG_SHOTS:-}" ]; then mkdir -p "$BAG_SHOTS"; fi
python3 "$here/bag_player.py" "$game" "$work/p" "${BAG_SHOTS:-}"

# On phone and tablet shapes the bag button's count hangs clear of the order strip, and the open row
# leaves the tips bar in sight.
PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$shop_dir" python3 - "$game" "$work/p" <<'PY'
import sys
from killed_game import Game
game, data = sys.argv[1], sys.argv[2]
HUD = "MainScene/MainScenePanel/MoveParent"

def rect(nodes, path):
    node = nodes
    for name in path.split("/"):
        node = next((c for c in node.get("children", []) if c["name"] == name), None)
        if node is None:
            raise SystemExit(f"FAIL: no node {path}")
    return node["rect"]

for size in ("1080x1920", "720x1280", "1080x2400", "768x1024", "1536x2048"):
    g = Game(game, data, 0, "--size", size)
    g.op(op="until", state="MainSceneState", timeout=10)
    g.op(op="wait", seconds=0.5)
    g.op(op="tap", node=HUD + "/buttons/bagBtn")
    g.op(op="wait", seconds=0.5)
    nodes = g.op(op="dump_nodes")
    count = rect(nodes, HUD + "/buttons/bagBtn/count")
    strip = rect(nodes, "MainScene/MiniTaskPanel/MoveParent/TopBand/OrderTrans")
    row = rect(nodes, "MainScene/BagPanel/MoveParent/TopBand/window")
    tips = rect(nodes, "MainScene/MainSceneTipsPanel/MoveParent/BottomBand/cellTips")
    g.op(op="quit")
    g.p.wait(timeout=20)
    if count["y"] + count["h"] > strip["y"] + 0.01:
        raise SystemExit(f"FAIL at {size}: the bag's count {count} reaches into the order strip {strip}")
    if row["y"] < tips["y"] + tips["h"] and tips["y"] < row["y"] + row["h"]:
        raise SystemExit(f"FAIL at {size}: the open bag {row} covers the tips bar {tips}")
print("bag_play: the count and the open row keep their places on phone and tablet shapes")
PY
