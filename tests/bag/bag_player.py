"""The storage bag played through the real input, as two players would.

bag_player.py GAME DATA_DIR [SHOTS_DIR]: DATA_DIR holds a store past the guide with gold.
An item dragged onto the bag button goes in, one dragged onto the open row too; a tap on a slot
brings it back to a free cell; a full bag refuses with a notice; a slot is bought with gold;
after a restart the bag holds what it held. A quick player taps a slot twice within 0.1 s and
drags onto the row while it is still opening: nothing doubles, nothing is lost.
"""
import json, os, subprocess, sys

game, data = sys.argv[1], sys.argv[2]
shots = sys.argv[3] if len(sys.argv) > 3 else ""
HUD = "MainScene/MainScenePanel/MoveParent"
ROW = "MainScene/BagPanel/MoveParent/TopBand/window"


def fail(msg):
    raise SystemExit("FAIL: " + msg)


class Game:
    def __init__(self, language="English"):
        self.p = subprocess.Popen([game, "--headless", "--fixed-dt", "0.0166667", "--log-level", "warn",
                                   "--language", language, "--data-dir", data, "--script", "-"],
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                  text=True, bufsize=1)
        self.op(op="until", state="MainSceneState", timeout=10)
        self.op(op="wait", seconds=1)

    def op(self, **kw):
        self.p.stdin.write(json.dumps(kw) + "\n")
        self.p.stdin.flush()
        reply = json.loads(self.p.stdout.readline() or '{"ok":false,"error":"no answer"}')
        if reply.get("ok") is False:
            fail(f"{kw}: {reply}")
        return reply

    def dump(self):
        return self.op(op="dump")

    def centre(self, path):
        node = self.op(op="dump_nodes")
        for name in path.split("/"):
            node = next((c for c in node.get("children", []) if c["name"] == name), None)
            if node is None:
                fail(f"no node {path}")
        r = node["rect"]
        return [r["x"] + r["w"] / 2, r["y"] + r["h"] / 2]

    def quit(self):
        self.op(op="quit") if self.p.poll() is None else None
        self.p.wait(timeout=20)


def free_items(d):
    """Cells holding a free item that is neither a producer nor a chest, in scan order."""
    out = []
    for x, col in enumerate(d["board"]):
        for y, c in enumerate(col):
            if c and c["showType"] == 2 and c["dataType"] >= 3:
                out.append((x, y, c["id"]))
    return out


def drag_to(g, cell, point):
    d = g.dump()
    g.op(op="drag", **{"from": d["cells"][cell[0]][cell[1]], "to": point})
    g.op(op="wait", seconds=0.6)


g = Game()
d = g.dump()
if d["bag"]["slots"] != 4 or d["bag"]["used"] != 0 or d["bag"]["open"]:
    fail(f"a new bag has 4 empty slots and is closed: {d['bag']}")
items = free_items(d)
if len(items) < 3:
    fail(f"the board should have three free plain items: {items}")
button = g.centre(HUD + "/buttons/bagBtn")

# Onto the closed bag's button.
x, y, first = items[0]
drag_to(g, (x, y), button)
d = g.dump()
if d["board"][x][y] is not None or d["bag"]["items"][0] is None or d["bag"]["items"][0]["id"] != first:
    fail(f"the item dragged onto the bag button is in slot 0 and gone from [{x},{y}]: {d['bag']}")
if d["hud"] is None:
    fail("no hud")

# Open the row; a quick player drags onto it at once, while it opens.
# The row's centre as the template lays it out on a 9:16 canvas (over the order strip, 380
# down from the top).
ROW_CENTRE = [540, 380]
g.op(op="tap", node=HUD + "/buttons/bagBtn")
x2, y2, second = items[1]
d = g.dump()
g.op(op="drag", **{"from": d["cells"][x2][y2], "to": ROW_CENTRE})
g.op(op="wait", seconds=0.6)
d = g.dump()
if g.centre(ROW) != ROW_CENTRE:
    fail(f"the open row is centred at {g.centre(ROW)}, not {ROW_CENTRE}")
if not d["bag"]["open"] or d["bag"]["used"] != 2 or d["board"][x2][y2] is not None:
    fail(f"the item dragged onto the open row is stored too: {d['bag']}")
if shots:
    g.op(op="screenshot", path=os.path.join(shots, "bag_open_English.png"))

# Tapped back: slot 0 twice within 0.1 s brings one item back, to a free cell.
count = lambda d, i: sum(1 for col in d["board"] for c in col if c and c["id"] == i)
before = count(d, first)
g.op(op="tap", node=ROW + "/row/slot0")
g.op(op="wait", seconds=0.05)
g.op(op="tap", node=ROW + "/row/slot0")
g.op(op="wait", seconds=0.8)
d = g.dump()
if count(d, first) != before + 1 or d["bag"]["items"][0] is not None or d["bag"]["used"] != 1:
    fail(f"one tap on slot 0 brings its item back once: board has {count(d, first)} (was {before}), {d['bag']}")

# Fill the bag, then a full bag refuses with a notice and the item stays on the board.
for x, y, _ in free_items(d)[:3]:
    drag_to(g, (x, y), g.centre(ROW))
d = g.dump()
if d["bag"]["used"] != 4:
    fail(f"four items fill the bag: {d['bag']}")
left = free_items(d)
if not left:
    fail("no free item left to try on a full bag")
x, y, lid = left[0]
drag_to(g, (x, y), g.centre(ROW))
d = g.dump()
if d["bag"]["notice"] != "UI_Bag_Full" or d["bag"]["used"] != 4 or not d["board"][x][y] or d["board"][x][y]["id"] != lid:
    fail(f"a full bag says so and leaves the item on the board: {d['bag']}, cell {d['board'][x][y]}")
if shots:
    g.op(op="screenshot", path=os.path.join(shots, "bag_full_English.png"))

# A slot bought with gold: "+" offers it, the gold button pays.
gold = d["player"]["gold"]
price = d["bag"]["nextPrice"]["gold"]
g.op(op="tap", node=ROW + "/row/buy")
g.op(op="wait", seconds=0.2)
if shots:
    g.op(op="screenshot", path=os.path.join(shots, "bag_offer_English.png"))
gx, gy = g.centre(ROW + "/offer/goldBtn")
g.op(op="tap", x=gx, y=gy)
g.op(op="wait", seconds=0.05)
g.op(op="tap", x=gx, y=gy)  # a quick second tap, where the offer was, buys nothing more
g.op(op="wait", seconds=0.3)
d = g.dump()
if d["bag"]["slots"] != 5 or d["player"]["gold"] != gold - price or d["bag"]["notice"] != "UI_Bag_Bought":
    fail(f"one slot bought for {price} gold (had {gold}): {d['bag']}, gold {d['player']['gold']}")
drag_to(g, (x, y), g.centre(ROW))
d = g.dump()
if d["bag"]["used"] != 5 or d["board"][x][y] is not None:
    fail(f"the new slot takes the item: {d['bag']}")
kept = [s["id"] if s else None for s in d["bag"]["items"]]
g.quit()

# Restart: the bag holds what it held, and the HUD says how full it is.
g = Game()
d = g.dump()
if [s["id"] if s else None for s in d["bag"]["items"]] != kept or d["bag"]["slots"] != 5:
    fail(f"after a restart the bag holds {kept}: {d['bag']}")
g.quit()

if shots:
    g = Game("ChineseSimplified")
    g.op(op="tap", node=HUD + "/buttons/bagBtn")
    g.op(op="wait", seconds=0.5)
    g.op(op="screenshot", path=os.path.join(shots, "bag_open_ChineseSimplified.png"))
    g.op(op="tap", node=ROW + "/row/buy")
    g.op(op="wait", seconds=0.3)
    g.op(op="screenshot", path=os.path.join(shots, "bag_offer_ChineseSimplified.png"))
    g.quit()
print("bag_play: ok")
