#!/usr/bin/env python3
"""Every room of the flat furnished spot by spot through the real input, in one language.

A player past the guide (the store is set so: stage 2 first, then every stage claimed, gold to
spare) opens the flat. At stage 2 the kitchen is closed: its tab shows the padlock and the stage
that opens it, and its spots take no taps. With every room open, each room is shown bare, then
every spot is tapped (the tap must select exactly that spot: spots that overlap on screen would
select another), a style chosen (the spot's first, second, third in turn), placed and paid; then
the room is shown furnished. Screenshots of each room bare and furnished go to --shots.

  flat_rooms.py GAME SOURCE_DIR WORK_DIR --language ID [--shots DIR]
"""
import argparse
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from flat_player import FLAT, HOUSE, Game, fail, node, put  # noqa: E402


def open_flat(g):
    g.op(op="until", state="MainSceneState", timeout=20)
    g.op(op="wait", seconds=1)
    g.tap(HOUSE + "/icon")
    g.op(op="until", panel="FlatPanel", timeout=5)
    g.op(op="wait", seconds=0.4)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("game")
    ap.add_argument("source")
    ap.add_argument("work")
    ap.add_argument("--language", required=True)
    ap.add_argument("--shots", default=None)
    a = ap.parse_args()
    data = os.path.join(a.work, "data")
    log = os.path.join(a.work, "game.log")
    shots = a.shots or os.path.join(a.work, "shots")
    os.makedirs(shots, exist_ok=True)
    lang = a.language
    rooms = json.load(open(os.path.join(a.source, "content/json/flat.json"), encoding="utf-8"))["rooms"]

    g = Game(a.game, data, lang, log)
    g.op(op="until", state="MainSceneState", timeout=20)
    g.op(op="frames", n=5)
    g.quit()

    # Stage 1 claimed: the first room open, the next one closed.
    put(data, {"TutorIndex": 22, "currentTaskStage": 2, "_playerMonetaryData": [100000, 100]})
    g = Game(a.game, data, lang, log)
    open_flat(g)
    closed = rooms[1]
    g.tap(f"{FLAT}/tabs/{closed['id']}")
    g.expect("flat.screen.room", closed["id"])
    g.expect(f"flat.rooms.1.open", False)
    tree = g.op(op="dump_nodes")
    lock = node(tree, f"{FLAT}/room/lockCover/lockTxt")
    if not lock or not lock["activeInHierarchy"] or str(closed["openStage"]) not in lock.get("text", ""):
        fail(f"the closed {closed['id']} does not say which stage opens it: {lock}")
    # A tap where a spot of the closed room lies selects nothing.
    g.op(op="tap", node=f"{FLAT}/room/lockCover")
    g.expect("flat.screen.spot", None)
    g.op(op="screenshot", path=os.path.join(shots, f"flat_{closed['id']}_closed_{lang}.png"))
    g.quit()

    put(data, {"currentTaskStage": max(r["openStage"] for r in rooms) + 1})
    g = Game(a.game, data, lang, log)
    open_flat(g)
    gold = g.dump()["player"]["gold"]
    for k, room in enumerate(rooms):
        g.tap(f"{FLAT}/tabs/{room['id']}")
        g.op(op="wait", seconds=0.3)
        g.expect("flat.screen.room", room["id"])
        g.expect(f"flat.rooms.{k}.open", True)
        g.op(op="screenshot", path=os.path.join(shots, f"flat_{room['id']}_bare_{lang}.png"))
        for i, spot in enumerate(room["spots"]):
            style = spot["styles"][i % len(spot["styles"])]
            g.tap(f"{FLAT}/room/spots/{spot['id']}")
            g.expect("flat.screen.spot", spot["id"])
            g.tap(f"{FLAT}/sheet/cards/{style['id']}")
            g.tap(f"{FLAT}/sheet/placeBtn")
            g.expect(f"flat.rooms.{k}.spots.{i}.style", style["id"])
            gold -= style["price"]
            g.expect("player.gold", gold)
        g.expect(f"flat.rooms.{k}.chosen", len(room["spots"]))
        # Leave the last spot's sheet showing its styles, once the last one has popped in.
        g.op(op="wait", seconds=0.6)
        g.op(op="screenshot", path=os.path.join(shots, f"flat_{room['id']}_furnished_{lang}.png"))
    g.quit()
    print(f"flat rooms ({lang}): {len(rooms)} rooms, {sum(len(r['spots']) for r in rooms)} spots furnished through "
          f"their own taps, the closed room refused")


if __name__ == "__main__":
    main()
