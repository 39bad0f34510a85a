#!/usr/bin/env python3
"""A player who finishes the first stage and then furnishes the flat, through the QA driver only.

1. A new player: the flat is closed and its house button hidden.
2. The guide is played through (tests/tutorial/guide_player.py): stage 1 is delivered and claimed.
3. The first room is open: the house button wears its badge, the hint has been given; the flat
   opens on the living room; a style is chosen for a spot, paid and placed; a second quick tap on
   the place button pays nothing; a style dearer than the gold left says how much is missing and
   offers the shop where the game has one (then the shop opens from it).
4. After a restart the decoration is there, on screen too.
5. SIGKILL right after a choice, at several moments: the gold and the decoration are in the
   saved store wholly or not at all.

  flat_player.py GAME SOURCE_DIR WORK_DIR [--language ID] [--shots DIR]
"""
import argparse
import json
import os
import random
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import time

FLAT = "GameScene/FlatPanel/MoveParent"
HOUSE = "MainScene/MainScenePanel/MoveParent/buttons/flatBtn"
SHOP = "PopUp/ShopPanel/MoveParent"


def fail(msg):
    print("FAIL: " + msg, file=sys.stderr)
    sys.exit(1)


class Game:
    def __init__(self, exe, data, language, log):
        args = [exe, "--headless", "--fixed-dt", "0.0166667", "--log-level", "warn", "--data-dir", data, "--script", "-"]
        if language:
            args += ["--language", language]
        self.proc = subprocess.Popen(args, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=open(log, "a"),
                                     text=True, bufsize=1)

    def send(self, **kw):
        self.proc.stdin.write(json.dumps(kw) + "\n")
        self.proc.stdin.flush()

    def answer(self, what):
        line = self.proc.stdout.readline()
        if not line:
            fail("the game stopped answering at " + what)
        reply = json.loads(line)
        if reply.get("ok") is False:
            fail(what + ": " + reply.get("error", ""))
        return reply

    def op(self, **kw):
        self.send(**kw)
        return self.answer(json.dumps(kw))

    def dump(self):
        return self.op(op="dump")

    def tap(self, node):
        self.op(op="tap", node=node)

    def expect(self, path, value):
        self.op(op="expect", path=path, equals=value)

    def quit(self):
        self.op(op="quit")
        self.proc.wait(timeout=60)

    def kill(self):
        self.proc.kill()
        self.proc.wait(timeout=30)


def node(tree, path):
    """The node at a canvas path in a dump_nodes tree, or None."""
    n = tree
    for name in [p for p in path.split("/") if p]:
        n = next((c for c in n.get("children", []) if c["name"] == name), None)
        if n is None:
            return None
    return n


def saved(data):
    """Gold and the flat's choices as a fresh reader finds them in the store (copied first, so a
    killed game's files stay as they are)."""
    tmp = tempfile.mkdtemp(prefix="flat-read-")
    try:
        for suffix in ("", "-wal", "-shm"):
            src = os.path.join(data, "settings.db" + suffix)
            if os.path.exists(src):
                shutil.copyfile(src, os.path.join(tmp, "settings.db" + suffix))
        db = sqlite3.connect(os.path.join(tmp, "settings.db"))
        raw = {k: v for k, v in db.execute("select key, value from settings")}
        db.close()
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    gold = json.loads(raw.get("_playerMonetaryData", "[0,100]"))[0]
    flat = json.loads(raw["flatDecor"]) if raw.get("flatDecor") else {}
    return gold, flat, raw


def put(data, values):
    """Sets values in the store of a stopped game (state, not input)."""
    db = sqlite3.connect(os.path.join(data, "settings.db"))
    for key, value in values.items():
        kind = 1 if isinstance(value, int) else 3
        if kind == 3 and not isinstance(value, str):
            value = json.dumps(value, separators=(",", ":"))
        db.execute("insert or replace into settings (key, kind, value) values (?, ?, ?)", (key, kind, value))
    db.commit()
    db.close()


def style_of(rooms, spot_id, style_id):
    for r in rooms:
        for s in r["spots"]:
            if s["id"] == spot_id:
                return next(st for st in s["styles"] if st["id"] == style_id)
    fail(f"no style {style_id} on {spot_id}")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("game")
    ap.add_argument("source")
    ap.add_argument("work")
    ap.add_argument("--language", default="English")
    ap.add_argument("--shots", default=None)
    a = ap.parse_args()
    data = os.path.join(a.work, "data")
    log = os.path.join(a.work, "game.log")
    shots = a.shots or os.path.join(a.work, "shots")
    os.makedirs(shots, exist_ok=True)
    rooms = json.load(open(os.path.join(a.source, "content/json/flat.json"), encoding="utf-8"))["rooms"]
    living = rooms[0]
    has_shop = os.path.exists(os.path.join(a.source, "assets/Prefebs/UI/ShopPanel.json"))

    # 1. A new player: nothing of the flat yet.
    g = Game(a.game, data, a.language, log)
    g.op(op="until", state="MainSceneState", timeout=20)
    g.op(op="frames", n=20)
    d = g.dump()
    if d["flat"]["rooms"][0]["open"] or d["flat"]["news"]:
        fail(f"a new player's flat is open: {d['flat']['rooms'][0]}")
    house = node(g.op(op="dump_nodes"), HOUSE)
    if not house or node(house, "icon")["active"]:
        fail("the house button shows before any room is open")
    g.quit()

    # 2. The guide, which delivers and claims stage 1.
    r = subprocess.run([sys.executable, os.path.join(a.source, "tests/tutorial/guide_player.py"), a.game, data,
                        "--language", a.language], capture_output=True, text=True)
    if r.returncode != 0:
        fail("the guide did not play through: " + r.stdout + r.stderr)

    # 3. The first room is open; the hint waits for the guide to be done, so it shows on the
    # board now (a guide session that lasted longer might have given it: it is asked for again).
    put(data, {"flatHintRooms": 0})
    g = Game(a.game, data, a.language, log)
    g.op(op="until", state="MainSceneState", timeout=20)
    g.op(op="until", panel="PopPanel", timeout=3)
    g.op(op="wait", seconds=0.3)
    g.op(op="screenshot", path=os.path.join(shots, "board_hint.png"))
    g.op(op="wait", seconds=0.7)
    d = g.dump()
    if d["orders"]["stage"] != 2:
        fail(f"stage 1 not claimed: stage {d['orders']['stage']}")
    if not d["flat"]["rooms"][0]["open"] or d["flat"]["rooms"][1]["open"]:
        fail(f"after stage 1 only the first room should be open: {[r['open'] for r in d['flat']['rooms']]}")
    if not d["flat"]["news"]:
        fail("the new room is not news")
    g.op(op="until", node=HOUSE + "/badge", timeout=3)
    gold = d["player"]["gold"]
    g.op(op="screenshot", path=os.path.join(shots, "board_house.png"))
    g.tap(HOUSE + "/icon")
    g.op(op="until", panel="FlatPanel", timeout=5)
    g.op(op="wait", seconds=0.4)
    g.expect("flat.screen.room", living["id"])
    g.expect("flat.news", False)
    g.op(op="screenshot", path=os.path.join(shots, "flat_open.png"))

    spot = living["spots"][0]
    cheap = min(spot["styles"], key=lambda s: s["price"])
    dear = max(spot["styles"], key=lambda s: s["price"])
    if not (cheap["price"] <= gold < cheap["price"] + dear["price"]):
        fail(f"the test wants gold {gold} to pay {cheap['price']} but not {dear['price']} after it")
    g.tap(f"{FLAT}/room/spots/{spot['id']}")
    g.expect("flat.screen.spot", spot["id"])
    g.tap(f"{FLAT}/sheet/cards/{cheap['id']}")
    g.expect("flat.screen.preview", cheap["id"])
    g.tap(f"{FLAT}/sheet/placeBtn")
    # The quick player taps again at once: nothing more is paid.
    g.tap(f"{FLAT}/sheet/placeBtn")
    g.expect("player.gold", gold - cheap["price"])
    g.expect(f"flat.rooms.0.spots.0.style", cheap["id"])
    g.op(op="wait", seconds=0.5)
    g.op(op="screenshot", path=os.path.join(shots, "flat_placed.png"))
    gold -= cheap["price"]

    # Too dear: the notice says how much is missing, nothing is paid or placed.
    g.tap(f"{FLAT}/sheet/cards/{dear['id']}")
    g.tap(f"{FLAT}/sheet/placeBtn")
    d = g.dump()
    screen = d["flat"]["screen"]
    missing = dear["price"] - gold
    if not screen["notice"] or str(missing) not in screen["notice"]:
        fail(f"no notice of the {missing} gold missing: {screen}")
    g.expect("player.gold", gold)
    g.expect("flat.rooms.0.spots.0.style", cheap["id"])
    g.expect("flat.screen.shop", has_shop)
    g.op(op="screenshot", path=os.path.join(shots, "flat_too_dear.png"))
    if has_shop:
        # The shop opens over the flat on its offers; a pouch of coins bought there clears the
        # notice, and the dear style can be placed.
        g.tap(f"{FLAT}/sheet/notice/shopBtn")
        g.op(op="until", panel="ShopPanel", timeout=5)
        g.op(op="wait", seconds=0.5)
        g.expect("shop.tab", "offers")
        g.op(op="screenshot", path=os.path.join(shots, "flat_shop.png"))
        g.tap(f"{SHOP}/window/offers/grid/gold_pouch/buyBtn")
        g.op(op="wait", seconds=4)
        g.expect("player.gold", gold + 600)
        gold += 600
        g.tap(f"{SHOP}/window/closeBtn")
        g.op(op="wait", seconds=0.5)
        g.expect("flat.screen.notice", None)
        g.tap(f"{FLAT}/sheet/placeBtn")
        g.expect("player.gold", gold - dear["price"])
        g.expect("flat.rooms.0.spots.0.style", dear["id"])
        gold -= dear["price"]
        cheap = dear
        g.op(op="wait", seconds=0.5)
        g.op(op="screenshot", path=os.path.join(shots, "flat_after_shop.png"))
    g.quit()
    if saved(data)[2].get("flatHintRooms") != 1:
        fail("the new-room hint was not given")

    # 4. After a restart the sofa is there, and on screen.
    g = Game(a.game, data, a.language, log)
    g.op(op="until", state="MainSceneState", timeout=20)
    g.op(op="frames", n=10)
    g.expect("flat.rooms.0.spots.0.style", cheap["id"])
    g.expect("player.gold", gold)
    g.tap(HOUSE + "/icon")
    g.op(op="until", panel="FlatPanel", timeout=5)
    g.op(op="wait", seconds=0.4)
    item = node(g.op(op="dump_nodes"), f"{FLAT}/room/spots/{spot['id']}/item")
    if not item or not item["activeInHierarchy"] or not str(item.get("image", "")).endswith(cheap["icon"] + ".png"):
        fail(f"the placed style is not on screen after a restart: {item}")
    g.op(op="screenshot", path=os.path.join(shots, "flat_restarted.png"))
    g.quit()

    # 5. SIGKILL right after a choice: the gold and the decoration wholly there or wholly absent.
    rng = random.Random(19)
    outcomes = set()
    for attempt, spot in enumerate(living["spots"][1:6]):
        style = min(spot["styles"], key=lambda s: s["price"])
        before_gold, before_flat, raw = saved(data)
        if style["price"] > before_gold:
            # Topped up between runs, with the game stopped.
            before_gold = style["price"] + 5
            put(data, {"_playerMonetaryData": [before_gold, json.loads(raw["_playerMonetaryData"])[1]]})
        g = Game(a.game, data, a.language, log)
        g.op(op="until", state="MainSceneState", timeout=20)
        g.op(op="frames", n=5)
        g.tap(HOUSE + "/icon")
        g.op(op="until", node=f"{FLAT}/tabs/{living['id']}", timeout=5)
        g.tap(f"{FLAT}/tabs/{living['id']}")
        g.tap(f"{FLAT}/room/spots/{spot['id']}")
        g.tap(f"{FLAT}/sheet/cards/{style['id']}")
        g.send(op="tap", node=f"{FLAT}/sheet/placeBtn")
        if attempt % 2:
            g.answer("the place tap")
        else:
            time.sleep(rng.uniform(0, 0.004))
        g.kill()
        after_gold, after_flat, _ = saved(data)
        placed = after_flat.get(spot["id"]) == style["id"]
        if placed and after_gold == before_gold - style["price"] and \
                {k: v for k, v in after_flat.items() if k != spot["id"]} == before_flat:
            outcomes.add("whole")
        elif not placed and after_gold == before_gold and after_flat == before_flat:
            outcomes.add("absent")
        else:
            fail(f"killed while placing {style['id']} on {spot['id']}: gold {before_gold} -> {after_gold}, "
                 f"flat {before_flat} -> {after_flat}")
        if attempt % 2 and not placed:
            fail("killed after the place tap was answered, and the decoration is not saved")
    if "whole" not in outcomes:
        fail("no kill left a whole decoration")
    print(f"flat: stage 1 opened the {living['id']}, {living['spots'][0]['id']} placed, too dear refused"
          f"{' with the shop offered' if has_shop else ''}, kept across a restart; kills: {sorted(outcomes)}")


if __name__ == "__main__":
    main()
