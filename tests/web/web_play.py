#!/usr/bin/python3
"""A new player on a phone's browser: the whole guide by touch at the guide's own positions,
its drags and the first order delivered included, every step's screen checked as the browser
shows it; a reload that keeps the progress; the order list opened by a tap; then the browser
killed right after moves of the board, each restart finding the last move wholly there or wholly
absent. No error on the console. The first load (before the board) stays within 4 MB as sent;
the bundles that follow it arrive.

  web_play.py REPO SITE WORK [--lang en-US|zh-CN] [--shots DIR] [--kills N]

--shots DIR keeps the browser's screenshots: the board, every step of the guide, the order list.
"""
import argparse
import json
import os
import re
import sys
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
sys.path.insert(0, os.path.join(here, "..", "tutorial"))
import guide_player  # noqa: E402
from web_game import Browser, Site, WebGame, fail, new_profile  # noqa: E402

GAME_LANG = {"en-US": ("English", "English.json"), "zh-CN": ("ChineseSimplified", "ChineseSimplified.json")}
FIRST_LOAD_LIMIT = 4_000_000  # bytes as sent (gzipped) before the board shows
LATE_BUNDLES = {"pictures", "font"}

FIRST_LOAD_JS = """const start = Module.lateFetchStart === undefined ? Infinity : Module.lateFetchStart;
const nav = performance.getEntriesByType('navigation');
const res = performance.getEntriesByType('resource');
return {bytes: nav.concat(res.filter(e => e.startTime < start)).reduce((s, e) => s + (e.transferSize || 0), 0),
        files: res.filter(e => e.startTime < start).map(e => e.name.split('/').pop()),
        late: res.filter(e => e.startTime >= start).map(e => e.name.split('/').pop())};"""


def first_load(b):
    """Bytes as sent of what the page fetched before it began on the bundles that follow the
    board; a fresh profile, so nothing came from the cache."""
    r = b.driver.execute_script(FIRST_LOAD_JS)
    if any(n.startswith("late-") for n in r["files"]):
        fail("a late bundle was part of the first load: %s" % r["files"])
    if r["bytes"] > FIRST_LOAD_LIMIT:
        fail("the first load is %d bytes, more than %d: %s" % (r["bytes"], FIRST_LOAD_LIMIT, r["files"]))
    return r["bytes"]


def wait_late(b, g, timeout=60):
    """The bundles the board asked for arrive (and the game goes on meanwhile)."""
    end = time.time() + timeout
    while time.time() < end:
        got = set(b.driver.execute_script("return Module.lateArrived || []"))
        if got >= LATE_BUNDLES:
            return
        g.op(op="wait", seconds=0.5)
    fail("the late bundles did not all arrive: %s" % sorted(got))


def board_of(d):
    """What a move changes: each cell's item and its state, not the stock producers regain."""
    return [[None if c is None else (c["id"], c["showType"]) for c in col] for col in d["board"]]


def check_console(b, where):
    b.collect()
    if b.errors:
        fail("console errors %s: %s" % (where, json.dumps(b.errors[:5], ensure_ascii=False)))


POPUPS = (("MergeNewContainerPanel", "okBtn"), ("RewardPanel", "collectBtn"), ("LevelRewardPanel", "closeBtn"))


def board_screen(g):
    """The board with nothing over it: a panel a move brought up (a new item, a reward) is
    closed as a player would, by touch."""
    for _ in range(20):
        d = g.dump()
        shown = [(p, btn) for p, btn in POPUPS if p in d.get("panels", [])]
        if not shown and "cells" in d:
            return d
        for p, btn in shown:
            path = guide_player.find_node(g.nodes(), p, btn)
            if path:
                g.op(op="tap", node=path)
        g.op(op="wait", seconds=0.5)
    fail("the board did not come back: panels %s" % d.get("panels"))


def tap_until(g, panel, button, done, what):
    """Taps a panel's button until the screen answers: a player taps again when a tap did
    nothing (under make test's load one sometimes does; each such retry is printed). Fails
    after the second tap without an answer."""
    for attempt in range(2):
        path = guide_player.find_node(g.nodes(), panel, button)
        if not path:
            fail("no %s/%s to %s" % (panel, button, what))
        g.op(op="tap", node=path)
        for _ in range(25):  # its animation, however slow this machine's frames are
            panels = g.dump().get("panels", [])
            if done(panels):
                return
            g.op(op="wait", seconds=0.2)
        print("a tap to %s did nothing (panels %s); tapped again" % (what, panels))
    fail("two taps did not %s: panels %s" % (what, panels))


def board_move(g):
    """A gift from the HUD, or a merge of two equal free items, or else a tap of a producer
    ready to give: by touch."""
    d = board_screen(g)
    gift = guide_player.find_node(g.nodes(), "MainScenePanel", "giftBtn") if d["player"]["gifts"] else None
    if gift:
        g.op(op="tap", node=gift)
        return "gift"
    free, producer = {}, None
    for x, col in enumerate(d["board"]):
        for y, item in enumerate(col):
            if not item or item["showType"] != 2:
                continue
            if item["dataType"] == 3:
                free.setdefault(item["id"], []).append(d["cells"][x][y])
            elif item["dataType"] in (0, 1) and item["curStock"] > 0 and producer is None:
                producer = d["cells"][x][y]
    pair = next((v[:2] for v in free.values() if len(v) >= 2), None)
    if pair:
        g.drag(pair[0], pair[1])
        return "merge"
    if producer:
        g.tap(producer)
        g.tap(producer)  # the first tap selects, the second produces
        return "produce"
    fail("no merge and no producer on the board to play")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("repo")
    ap.add_argument("site")
    ap.add_argument("work")
    ap.add_argument("--lang", default="en-US", choices=sorted(GAME_LANG))
    ap.add_argument("--shots", default="")
    ap.add_argument("--kills", type=int, default=3)
    a = ap.parse_args()
    language, texts = GAME_LANG[a.lang]
    shots = a.shots or os.path.join(a.work, "shots")
    os.makedirs(shots, exist_ok=True)
    site = Site(a.repo, a.site)
    b = Browser(new_profile(a.work), a.lang).start()
    try:
        b.open(site.url)
        g = WebGame(b, keep_shots=bool(a.shots))
        g.op(op="until", state="MainSceneState", timeout=60)
        first_bytes = first_load(b)
        g.op(op="wait", seconds=0.5)
        g.screenshot(os.path.join(shots, "start_%s.png" % a.lang))

        # The whole guide, by touch: guide_player reads the dump's guide section and taps the
        # opening or drags the hand, which WebGame turns into the browser's touches; each step's
        # screen is looked at as the browser shows it.
        args = argparse.Namespace(game="", data="", language=language, shots=shots, checks=False, pace=0,
                                  stop_at=0, expect_index=0, texts=os.path.join(a.repo, "content/json", texts))
        acted = guide_player.play(args, game=g)
        drags = [s for s in acted if s in (3, 5)]
        if drags != [3, 5] or "TaskPanel.CompletedBtn" not in acted or g.screens < 16:
            fail("the guide was not played through its drags to a delivered order by touch: %s" % acted)
        d = board_screen(g)
        tips = " ".join(guide_player.texts_in(g.nodes(), "MainSceneTipsPanel"))
        if (a.lang == "zh-CN") != bool(re.search(r"[\u4e00-\u9fff]", tips)):
            fail("the game does not speak the browser's language %s: %r" % (a.lang, tips))
        g.screenshot(os.path.join(shots, "board_%s.png" % a.lang))
        before = board_of(d)
        wait_late(b, g)
        check_console(b, "during the guide")

        # A reload is a new start: the saved progress is there.
        index = d["tutorIndex"]
        b.driver.refresh()
        b.open(site.url)
        g.op(op="until", state="MainSceneState", timeout=60)
        after = g.dump()
        if after["tutorIndex"] != index or board_of(after) != before:
            fail("the reload lost progress: guide index %s (was %s), board %s"
                 % (after["tutorIndex"], index, "kept" if board_of(after) == before else "changed"))
        check_console(b, "after the reload")

        # The order list, opened and closed by taps as a player does once the guide is over and
        # the screen has settled (the bundles that follow the board are in).
        wait_late(b, g)
        g.op(op="wait", seconds=1)
        tap_until(g, "MiniTaskPanel", "OrderTrans", lambda panels: "TaskPanel" in panels, "open the order list")
        g.op(op="wait", seconds=0.6)
        g.screenshot(os.path.join(shots, "orders_%s.png" % a.lang))
        tap_until(g, "TaskPanel", "CloseBtn", lambda panels: "TaskPanel" not in panels, "close the order list")

        played = (g.touches, g.screens)
        # Killed during play: right after a move, at once or a little later.
        for k in range(a.kills):
            board_screen(g)
            g.saved()
            d0 = board_of(g.dump())
            kind = board_move(g)
            g.op(op="frames", n=2)
            d1 = board_of(g.dump())
            if d1 == d0:
                fail("the %s did not change the board" % kind)
            time.sleep([0, 0.05, 0.3][k % 3])
            b.kill()
            b.start()
            b.open(site.url)
            g = WebGame(b)
            g.op(op="until", state="MainSceneState", timeout=60)
            d2 = board_of(g.dump())
            if d2 not in (d0, d1):
                fail("after a kill during a %s the board is neither the one before nor the one after it" % kind)
            print("kill %d after a %s: the move is %s" % (k + 1, kind, "there" if d2 == d1 else "absent"))
            check_console(b, "after kill %d" % (k + 1))
        print("web play %s: first load %d bytes; the guide by touch (%d touches, %d screens looked at), progress "
              "kept over a reload and %d kills" % ((a.lang, first_bytes) + played + (a.kills,)))
    finally:
        b.stop()
        site.stop()


if __name__ == "__main__":
    main()
