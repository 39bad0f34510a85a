#!/usr/bin/python3
"""A player past the guide on a phone's browser, by touch: the board shows whole, two orders
delivered (the second as soon as the first is gone) and the stage reward doubled by the test advertisement,
the level-up claimed, a bundle bought with a quick second tap, an item into the storage bag and
back, a decoration bought and placed in the flat, energy for a video, the music switched off
and on; a reload keeps all of it. No error on the page's console.

  web_screens.py REPO SITE WORK GAME [--lang en-US|zh-CN] [--shots DIR]

GAME is the desktop build, which plays the guide to make the player's data folder.
"""
import argparse
import json
import os
import sqlite3
import sys
import time
import urllib.parse

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
sys.path.insert(0, os.path.join(here, "..", "tutorial"))
import guide_player  # noqa: E402
from web_game import Browser, Site, WebGame, fail, new_profile, node_rect  # noqa: E402

GAME_LANG = {"en-US": "English", "zh-CN": "ChineseSimplified"}
HUD = "MainScene/MainScenePanel/MoveParent"


def past_the_guide(game, repo, data):
    """The desktop game plays the whole guide; then the board gets what the next orders ask
    for, two equal items and a drained producer, and the player gold, diamonds and nearly a level."""
    args = argparse.Namespace(game=game, data=data, language="English", shots="", checks=False, pace=0,
                              stop_at=0, expect_index=0, texts="")
    guide_player.play(args)
    db = sqlite3.connect(os.path.join(data, "settings.db"))
    board = json.loads(db.execute("select value from settings where key='_isReadConfig'").fetchone()[0])
    items = {i["id"]: i for i in json.load(open(os.path.join(repo, "content/json/mergeitemdata.json")))}
    free = [(x, y) for x in range(7) for y in range(8) if board[x][y] is None]
    # Stage 2 asks for 10402, and for 11002 with 10401.
    for (x, y), i in zip(free, (10402, 11002, 10401, 10101, 10101)):
        c = items[i]
        board[x][y] = {"Id": i, "Species": c["species"], "Level": c["level"], "MaxLevel": 8, "Icon": c["icon"],
                       "ShowType": 2, "DataType": 3, "CurStock": 0, "MaxStock": 0, "RecoverSpeed": 0,
                       "SpeedUp": 0, "RecoverTimeNode": None, "RecoverAllTimeNode": 0, "UseEffect": None}
    put = "insert or replace into settings (key, kind, value) values (?, ?, ?)"
    db.execute(put, ("_isReadConfig", 3, json.dumps(board, separators=(",", ":"))))
    db.execute(put, ("_playerMonetaryData", 3, "[3000,300]"))
    db.execute(put, ("_playerLevelInfo", 3, "[2,22]"))
    db.commit()
    db.close()
    return free[3], free[4]


def check_screen(b, where):
    """The page shows the game's whole screen: no black left where a frame was not painted."""
    w, h, rgb = b.screen()
    # Every 7th pixel is plenty to see a screen left black.
    step = 3 * 7
    r, g, bl = rgb[0::step], rgb[1::step], rgb[2::step]
    dark = sum(1 for i in range(len(bl)) if r[i] + g[i] + bl[i] < 60)
    if dark > len(bl) // 50:
        fail("%s: %d of %d sampled pixels of the page are black" % (where, dark, len(bl)))


class Play:
    def __init__(self, b, g, shots, lang):
        self.b, self.g, self.shots, self.lang = b, g, shots, lang
        self.retaps = []

    def shot(self, name):
        check_screen(self.b, name)
        if self.shots:
            self.b.driver.save_screenshot(os.path.join(self.shots, "%s_%s.png" % (name, self.lang)))

    def node(self, panel, name):
        path = guide_player.find_node(self.g.nodes(), panel, name)
        if not path:
            fail("no visible %s in %s; panels %s" % (name, panel, self.g.dump().get("panels")))
        return path

    def tap(self, panel, name, wait=0.6):
        self.g.op(op="tap", node=self.node(panel, name))
        if wait:
            self.g.op(op="wait", seconds=wait)

    def press(self, panel, name, done, path=None):
        """Taps until `done` holds, at most three times: on a busy machine the end of a test's
        press can reach the game after a long press (0.5 s); each extra tap is printed. `done`
        is a test of the dump, or the name of a panel to come up."""
        path = path or self.node(panel, name)
        for attempt in range(3):
            self.g.op(op="tap", node=path)
            if isinstance(done, str):
                if self.g.qa(op="until", panel=done, timeout=2).get("ok") is not False:
                    return self.g.dump()
            else:
                for _ in range(8):
                    d = self.g.dump()
                    if done(d):
                        return d
                    self.g.op(op="wait", seconds=0.15)
            self.retaps.append(name)
        fail("tapping %s did nothing; panels %s" % (path, self.g.dump().get("panels")))

    def shown(self, panel):
        return panel

    def gone(self, panel):
        return lambda d: panel not in d.get("panels", [])

    def until(self, panel):
        reply = self.g.qa(op="until", panel=panel, timeout=10)
        if reply.get("ok") is False:
            d = self.g.dump()
            if self.shots:
                self.b.driver.save_screenshot(os.path.join(self.shots, "failed_%s.png" % self.lang))
            fail("%s did not come up: panels %s" % (panel, d.get("panels")))
        self.g.op(op="wait", seconds=0.5)  # the panel grows in

    def expect(self, path, value):
        self.g.op(op="expect", path=path, equals=value)


def play(p, merge_pair):
    g = p.g
    d = g.dump()
    if d["tutorIndex"] != 22 or d["player"]["gold"] != 3000:
        fail("the page did not start with the seeded player: guide %s, gold %s" % (d["tutorIndex"], d["player"]["gold"]))
    g.op(op="wait", seconds=1)  # frames that change only parts of the screen
    d = g.dump()
    if "cells" not in d:
        fail("no board on screen; panels %s" % d.get("panels"))
    p.shot("board")

    # A merge by touch.
    a, c = [d["cells"][x][y] for x, y in merge_pair]
    g.drag(a, c)
    g.op(op="wait", seconds=0.5)
    x, y = merge_pair[1]
    p.expect("board.%d.%d.id" % (x, y), 10102)

    # The orders: both delivered, the second as soon as the first has left the list.
    p.press("MiniTaskPanel", "OrderTrans", p.shown("TaskPanel"))
    p.until("TaskPanel")
    p.shot("orders")
    p.press("TaskPanel", "CompletedBtn", lambda d: len(d["orders"]["displayed"]) == 1)
    p.press("TaskPanel", "CompletedBtn", lambda d: not d["orders"]["displayed"])
    g.op(op="wait", seconds=1.0)
    p.press("TaskPanel", "GetRewardBtn", p.shown("RewardPanel"))
    p.until("RewardPanel")
    p.shot("stage_reward")
    # Doubled by the test advertisement, watched to its end.
    p.press("RewardPanel", "doubleBtn", p.shown("TestAdPanel"))
    p.until("TestAdPanel")
    p.expect("audio.musicPlaying", False)
    p.shot("advertisement")
    g.op(op="wait", seconds=5)
    d = g.dump()
    if "TestAdPanel" in d["panels"] or d["orders"]["stage"] != 3 or d["player"]["exp"] < 30:
        fail("the doubled stage reward: panels %s, stage %s, exp %s" % (d["panels"], d["orders"]["stage"], d["player"]["exp"]))
    p.expect("audio.musicPlaying", True)

    # The level-up.
    p.press("MainScenePanel", "level", p.shown("LevelRewardPanel"))
    p.until("LevelRewardPanel")
    p.shot("level_up")
    p.press("LevelRewardPanel", "LevelUpBtn", p.shown("RewardPanel"))
    p.until("RewardPanel")
    p.press("RewardPanel", "collectBtn", lambda d: "RewardPanel" not in d["panels"])
    g.op(op="wait", seconds=1.5)
    d = g.dump()
    if d["player"]["level"] != 3 or d["panels"].count("RewardPanel"):
        fail("the level-up: level %s, panels %s" % (d["player"]["level"], d["panels"]))
    diamonds = d["player"]["diamonds"]

    # The shop: a bundle, with a second tap within a frame that buys nothing more.
    p.press("MainScenePanel", "diamond", p.shown("ShopPanel"))
    p.until("ShopPanel")
    p.expect("shop.tab", "offers")
    p.shot("shop_offers")
    buy = p.node("ShopPanel", "gem_handful") + "/buyBtn"
    d = p.press("ShopPanel", "buyBtn", lambda d: d["shop"]["busy"], buy)
    g.op(op="tap", node=buy)
    # The store works for 1.5 s of game time: a second tap meanwhile must not buy again.
    if not d["shop"]["busy"]:
        if p.shots:
            p.b.driver.save_screenshot(os.path.join(p.shots, "failed_%s.png" % p.lang))
        fail("the bundle's purchase did not start: %s, panels %s" % (json.dumps(d["shop"]), d["panels"]))
    g.op(op="wait", seconds=2.5)
    p.expect("shop.notice", "UI_Shop_Complete")
    p.expect("player.diamonds", diamonds + 60)
    p.shot("shop_bought")
    p.press("ShopPanel", "tabGold", lambda d: d["shop"]["tab"] == "gold")
    g.op(op="wait", seconds=0.5)
    p.shot("shop_gold")
    p.press("ShopPanel", "closeBtn", p.gone("ShopPanel"))

    # The storage bag: the merged item dragged onto the bag's button, then tapped back out.
    tree = g.nodes()
    r = node_rect(tree, HUD + "/buttons/bagBtn")
    for attempt in range(3):
        g.drag(g.dump()["cells"][x][y], [r["x"] + r["w"] / 2, r["y"] + r["h"] / 2])
        g.op(op="wait", seconds=0.6)
        if g.dump()["bag"]["used"]:
            break
        p.retaps.append("drag to the bag")
    p.expect("bag.items.0.id", 10102)
    p.expect("board.%d.%d" % (x, y), None)
    p.press("MainScenePanel", "bagBtn", lambda d: d["bag"]["open"])
    g.op(op="wait", seconds=0.5)
    p.shot("bag")
    p.press("BagPanel", "slot0", lambda d: d["bag"]["used"] == 0)
    p.press("BagPanel", "closeBtn", lambda d: not d["bag"]["open"])

    # The flat: a spot, its first style tried and bought.
    p.press("MainScenePanel", "flatBtn", p.shown("FlatPanel"))
    p.until("FlatPanel")
    p.shot("flat")
    gold = g.dump()["player"]["gold"]
    p.press("FlatPanel", "living_sofa", lambda d: d["flat"]["screen"]["spot"] == "living_sofa")
    g.op(op="wait", seconds=0.5)
    cards = guide_player.find_node(g.nodes(), "FlatPanel", "cards")
    if not cards:
        fail("the flat shows no style cards for the sofa")
    def sofa(d):
        return next(s for s in d["flat"]["rooms"][0]["spots"] if s["id"] == "living_sofa")
    p.press("FlatPanel", "placeBtn", lambda d: sofa(d)["style"] is not None)
    g.op(op="wait", seconds=1.0)
    d = g.dump()
    spot = sofa(d)
    if spot["style"] is None or d["player"]["gold"] >= gold:
        fail("the sofa was not bought and placed: %s, gold %s (was %s)" % (spot, d["player"]["gold"], gold))
    p.shot("flat_placed")
    p.press("FlatPanel", "backBtn", p.gone("FlatPanel"))
    g.op(op="wait", seconds=0.5)

    # Energy for a video.
    energy = g.dump()["player"]["energy"]
    p.press("MainScenePanel", "strength", p.shown("MoreEnergyPanel"))
    p.until("MoreEnergyPanel")
    p.shot("more_energy")
    p.press("MoreEnergyPanel", "adBtn", p.shown("TestAdPanel"))
    p.until("TestAdPanel")
    g.op(op="wait", seconds=5)
    p.expect("player.energy", energy + 50)
    p.press("MoreEnergyPanel", "closeBtn", p.gone("MoreEnergyPanel"))

    # The settings: music off and on again.
    p.press("MainScenePanel", "settingBtn", p.shown("SettingPanel"))
    p.until("SettingPanel")
    p.shot("settings")
    switch = p.node("SettingPanel", "music") + "/switch"
    p.press("SettingPanel", "switch", lambda d: not d["audio"]["musicPlaying"], switch)
    p.press("SettingPanel", "switch", lambda d: d["audio"]["musicPlaying"], switch)
    p.press("SettingPanel", "closeBtn", p.gone("SettingPanel"))
    return g.dump()


def kept(d):
    return {"player": d["player"], "orders": d["orders"], "flat": d["flat"]["chosen"], "bag": d["bag"]["items"]}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("repo")
    ap.add_argument("site")
    ap.add_argument("work")
    ap.add_argument("game")
    ap.add_argument("--lang", default="en-US", choices=sorted(GAME_LANG))
    ap.add_argument("--shots", default="")
    a = ap.parse_args()
    if a.shots:
        os.makedirs(a.shots, exist_ok=True)
    data = os.path.join(a.work, "player")
    merge_pair = past_the_guide(a.game, a.repo, data)
    site = Site(a.repo, a.site)
    b = Browser(new_profile(a.work), a.lang).start()
    try:
        b.seed(site.url, site.script, data)
        url = site.url + "?" + urllib.parse.urlencode({"lang": GAME_LANG[a.lang]})
        b.open(url)
        g = WebGame(b)
        g.quick = True
        g.op(op="until", state="MainSceneState", timeout=60)
        p = Play(b, g, a.shots, a.lang)
        before = kept(play(p, merge_pair))
        g.saved()
        b.collect()
        if b.errors:
            fail("console errors: %s" % json.dumps(b.errors[:5], ensure_ascii=False))

        b.driver.refresh()
        b.open(url)
        g.op(op="until", state="MainSceneState", timeout=60)
        g.op(op="wait", seconds=1)
        after = kept(g.dump())
        # The energy countdown may have given a point meanwhile.
        if after["player"]["energy"] >= before["player"]["energy"]:
            after["player"]["energy"] = before["player"]["energy"]
        if after != before:
            fail("the reload lost what was played: %s, was %s" % (json.dumps(after), json.dumps(before)))
        check_screen(b, "after the reload")
        b.collect()
        if b.errors:
            fail("console errors after the reload: %s" % json.dumps(b.errors[:5], ensure_ascii=False))
        print("web screens %s: orders, level-up, shop, bag, flat, videos and settings played by touch, kept over a reload"
              " (taps not seen and made again: %s)" % (a.lang, p.retaps or "none"))
    finally:
        b.stop()
        site.stop()


if __name__ == "__main__":
    started = time.time()
    main()
    print("%.0f s" % (time.time() - started))
