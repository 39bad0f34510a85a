#!/usr/bin/env bash
# SIGKILL right after a bag move (an item dragged onto the bag, or tapped back out of it) at a
# random moment: while the move is delivered, during the frames after it, right after its answer,
# and (test switch bagKillMidMove) between the board's write and the bag's.
# The store on disk holds the item wholly on the board or wholly in the bag, never both or
# neither, and the next start shows what the store holds. SEED=N replays a sequence.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/../shop/common.sh" "$1" "$2" kill_bag
first_start p
seed p TutorIndex=22
PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$shop_dir" python3 - "$game" "$work/p" "${SEED:-$RANDOM}" <<'PY'
import json, os, random, signal, sqlite3, sys, time
from killed_game import Game as KilledGame, stored
game, data, seed = sys.argv[1], sys.argv[2], int(sys.argv[3])
rng = random.Random(seed)
HUD = "MainScene/MainScenePanel/MoveParent"
ROW = "MainScene/BagPanel/MoveParent/TopBand/window/row"
db_path = os.path.join(data, "settings.db")

def read():
    board, bag = stored(data, "_isReadConfig", "_bagConfig")
    return json.loads(board), json.loads(bag or '{"slots":4,"items":[null,null,null,null]}')

# What the player owns on the board and in the bag (a resting producer's stock may recover
# between two states, so stock is left out).
def things(board, bag):
    cells = [(c["Id"], c["ShowType"]) for col in board for c in col if c]
    return sorted(cells + [(c["Id"], c["ShowType"]) for c in bag["items"] if c])

def places(board, bag):
    return ([[c["Id"] if c else None for c in col] for col in board], [c["Id"] if c else None for c in bag["items"]])

# More free plain items than the bag holds, so both moves stay possible.
board, _ = read()
plain = next(c for col in board for c in col if c and c["ShowType"] == 2 and c["DataType"] >= 3)
for x, y in [(x, y) for x, col in enumerate(board) for y, c in enumerate(col) if c is None][:5]:
    board[x][y] = dict(plain)
db = sqlite3.connect(db_path)
db.execute("update settings set value=? where key='_isReadConfig'", (json.dumps(board, separators=(",", ":")),))
db.commit()
db.close()

def Game(*extra):
    return KilledGame(game, data, seed, *extra)

seen = set()
# Runs 8 (a put) and 9 (a take) die between the board's write and the bag's (test switch): the
# move must be absent.
for run in range(10):
    before_board, before_bag = read()
    mid = run >= 8
    g = Game(*(["--set", "bagKillMidMove=1"] if mid else []))
    g.op(op="until", state="MainSceneState", timeout=10)
    g.op(op="wait", seconds=0.5)
    d = g.op(op="dump")
    if [s["id"] if s else None for s in d["bag"]["items"]] != [s["Id"] if s else None for s in before_bag["items"]]:
        raise SystemExit(f"FAIL (seed {seed}, run {run}): the start shows {d['bag']} but the store holds {before_bag}")
    free = [(x, y) for x, col in enumerate(d["board"]) for y, c in enumerate(col)
            if c and c["showType"] == 2 and c["dataType"] >= 3]
    used = d["bag"]["used"]
    put = used == 0 or (used < d["bag"]["slots"] and free and rng.random() < 0.6)
    if run == 8:
        put = used < d["bag"]["slots"] and bool(free)
    elif run == 9:
        put = used == 0
    if put:
        x, y = rng.choice(free)
        button = d["cells"][x][y]
        nodes = g.op(op="dump_nodes")
        node = nodes
        for name in (HUD + "/buttons/bagBtn").split("/"):
            node = next(c for c in node["children"] if c["name"] == name)
        r = node["rect"]
        g.send(op="drag", **{"from": d["cells"][x][y], "to": [r["x"] + r["w"] / 2, r["y"] + r["h"] / 2]})
    else:
        g.op(op="tap", node=HUD + "/buttons/bagBtn")
        g.op(op="wait", seconds=0.3)
        slot = next(i for i, s in enumerate(d["bag"]["items"]) if s)
        g.send(op="tap", node=f"{ROW}/slot{slot}")
    moment = "mid-move" if mid else rng.choice(["at once", "soon", "during", "after"])
    if mid:
        g.p.wait(timeout=20)
        if g.p.returncode != -signal.SIGKILL:
            raise SystemExit(f"FAIL (seed {seed}, run {run}): the game did not die mid-move ({g.p.returncode})")
    elif moment == "soon":
        time.sleep(rng.uniform(0, 0.05))
    elif moment == "during":
        g.p.stdout.readline()
        g.send(op="frames", n=rng.randint(1, 3))
        time.sleep(rng.uniform(0, 0.03))
    else:
        g.p.stdout.readline()
    g.kill()
    after_board, after_bag = read()
    if things(before_board, before_bag) != things(after_board, after_bag):
        raise SystemExit(f"FAIL (seed {seed}, run {run}, {'put' if put else 'take'} {moment}): items changed: "
                         f"board+bag before {things(before_board, before_bag)} after {things(after_board, after_bag)}")
    moved = places(before_board, before_bag) != places(after_board, after_bag)
    if mid and moved:
        raise SystemExit(f"FAIL (seed {seed}, run {run}): half a move reached the disk: {places(after_board, after_bag)}")
    seen.add(moved)
    print(f"run {run}: {'put' if put else 'take'}, killed {moment}: {'moved' if moved else 'not moved'}")
print(f"kill_bag: ok (seed {seed}; outcomes seen: {sorted(seen)})")
PY
