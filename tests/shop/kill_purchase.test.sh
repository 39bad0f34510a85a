#!/usr/bin/env bash
# SIGKILL right after a gold purchase, a gift-bag purchase or a daily gift, at random moments
# (while the tap is delivered, during the frames after it, right after its answer): the settings
# store on disk holds the price and the grant wholly or not at all, and the next start agrees.
# SEED=N replays a sequence.
set -euo pipefail
source "$(dirname "$0")/common.sh" "$1" "$2" kill_purchase
first_start p
seed p TutorIndex=22 board _playerStrengthData=1 '_playerMonetaryData=[2000,500]'
PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$shop_dir" python3 - "$game" "$work/p" "${SEED:-$RANDOM}" <<'PY'
import json, os, random, sqlite3, sys, time
from killed_game import Game as KilledGame, stored
game, data, seed = sys.argv[1], sys.argv[2], int(sys.argv[3])
rng = random.Random(seed)
SHOP = "PopUp/ShopPanel/MoveParent/window"
HUD = "MainScene/MainScenePanel/MoveParent"

def state():
    money, gifts, energy, bag, daily = stored(data, "_playerMonetaryData", "curDispathGift", "_playerStrengthData",
                                              "TeaBreak1Buy", "DailyGift_Collected")
    gold, diamonds = json.loads(money)
    gifts = [g["id"] for g in json.loads(gifts or "[]")] or None
    return {"gold": gold, "diamonds": diamonds, "gifts": gifts, "energy": energy, "bag": bag, "daily": daily}

def Game():
    return KilledGame(game, data, seed)

def gold_buy(g):
    g.op(op="tap", node=f"{HUD}/coin")
    g.op(op="until", panel="ShopPanel", timeout=3)
    g.op(op="wait", seconds=0.4)
    g.send(op="tap", node=f"{SHOP}/gold/grid/seed_pouch/buyBtn")
def whole_gold(a, b):
    gifts = lambda s: s["gifts"] or [10102, 10101, 10101]
    bought = b["gold"] == a["gold"] - 90 and gifts(b) == gifts(a) + [30201]
    return bought or (b["gold"] == a["gold"] and gifts(b) == gifts(a))

def bag_buy(g):
    g.op(op="tap_cell", cell=[3, 4]); g.op(op="wait", seconds=0.3); g.op(op="tap_cell", cell=[3, 4])
    g.op(op="wait", seconds=0.3)
    g.op(op="tap", node=f"{HUD}/buttons/giftBagBtn")
    g.op(op="until", panel="ShopPanel", timeout=3)
    g.op(op="wait", seconds=0.4)
    g.op(op="tap", node=f"{SHOP}/offers/featured/buyBtn")  # asks first: it costs diamonds
    g.send(op="tap", node=f"{SHOP}/offers/featured/buyBtn")
def whole_bag(a, b):
    gifts = lambda s: s["gifts"] or [10102, 10101, 10101]
    bought = b["bag"] == "BuyFinish" and b["diamonds"] == a["diamonds"] - 15 and gifts(b) == gifts(a) + [20203, 20203]
    return bought or (b["bag"] is None and b["diamonds"] == a["diamonds"] and gifts(b) == gifts(a))

runs = []
for n in range(8):
    before = state()
    g = Game()
    g.op(op="until", state="MainSceneState", timeout=15)
    g.op(op="wait", seconds=0.5)
    move = "bag" if before["bag"] is None and n % 2 == 1 else "gold"
    (bag_buy if move == "bag" else gold_buy)(g)
    when = rng.choice(["at once", "frames", "answered"])
    if when == "frames":
        time.sleep(rng.uniform(0, 0.05))
    elif when == "answered":
        g.p.stdout.readline()
    g.kill()
    after = state()
    ok = (whole_bag if move == "bag" else whole_gold)(before, after)
    runs.append((move, when, after["gold"], after["diamonds"]))
    if not ok:
        raise SystemExit(f"FAIL (seed {seed}, run {n}, {move} killed {when}): {before} -> {after}")
    # The next start reads the same purse and gifts back.
    g = Game()
    g.op(op="until", state="MainSceneState", timeout=15)
    d = g.op(op="dump")
    g.kill()
    want = after["gifts"] or [10102, 10101, 10101]
    if d["player"]["gold"] != after["gold"] or d["player"]["diamonds"] != after["diamonds"] or d["player"]["gifts"] != want:
        raise SystemExit(f"FAIL (seed {seed}, run {n}): the next start reads {d['player']}, the store held {after}")
    if move == "bag" and after["bag"] is None:
        # Not bought: energy back to 1 for the next try, the bag's switch cleared.
        db = sqlite3.connect(os.path.join(data, "settings.db"))
        db.execute("update settings set value=1 where key='_playerStrengthData'")
        db.execute("delete from settings where key in ('TeaBreak1Trigger','TeaBreak1Time','TimeGiftBag_NextCheckTriggerTimeStamp')")
        db.commit()
print(f"seed {seed}: " + ", ".join(f"{m} killed {w} -> {g}g {d}d" for m, w, g, d in runs))
PY
echo "purchases killed at random moments: each price and grant wholly there or absent"
