#!/usr/bin/python3
"""The page follows its size during play: the phone turned to landscape, then back to portrait with
its address bar taking some height, then a screen of another pixel ratio. After each change the
canvas has the page's size at the page's pixel ratio, the game's layout has the page's shape, and the
next of the guide's steps is played by touch at the guide's own positions in the new layout.

  web_resize.py REPO SITE WORK [--shots DIR]
"""
import argparse
import json
import os
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
sys.path.insert(0, os.path.join(here, "..", "tutorial"))
import guide_player  # noqa: E402
from web_game import Browser, Site, WebGame, fail, new_profile, node_rect  # noqa: E402

# Page sizes in CSS pixels and pixel ratios; the guide's step played after each (None: only the
# page is checked, the guide's next step needs items the browser does not yet land).
CHANGES = [("landscape", 844, 390, 3, 1), ("portrait, address bar shown", 390, 780, 3, 2),
           ("another pixel ratio", 390, 844, 2, None)]


def check_page(g, what, w, h, dpr):
    c = g.b.driver.execute_script("""
        const c = Module.canvas, r = c.getBoundingClientRect();
        return {px: [c.width, c.height], css: [r.left, r.top, r.width, r.height]};""")
    if c["css"] != [0, 0, w, h] or c["px"] != [round(w * dpr), round(h * dpr)]:
        fail("%s: the canvas is %s pixels over %s of the page, not %sx%s at %s" % (what, c["px"], c["css"], w, h, dpr))
    tree = g.nodes()
    root = tree["rect"]
    if abs(root["w"] / root["h"] - w / h) > 0.01:
        fail("%s: the game is laid out %s x %s, not in the page's shape %s x %s" % (what, root["w"], root["h"], w, h))
    # Laid out again, not only scaled: every cell of the board and the HUD's parts are on the page.
    d = g.dump()
    cells = [p for col in d["cells"] for p in col]
    off = [p for p in g.client(cells) if not (0 <= p[0] <= w and 0 <= p[1] <= h)]
    if off:
        fail("%s: %d of the board's cells are off the page, e.g. at %s" % (what, len(off), off[0]))
    for part in ("level", "diamond"):
        path = guide_player.find_node(tree, "MainScenePanel", part)
        r = node_rect(tree, path) if path else None
        if not r or r["x"] < 0 or r["y"] < 0 or r["x"] + r["w"] > root["w"] or r["y"] + r["h"] > root["h"]:
            fail("%s: the HUD's %s is not on the page: %s in %s" % (what, part, r, root))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("repo")
    ap.add_argument("site")
    ap.add_argument("work")
    ap.add_argument("--shots", default="")
    a = ap.parse_args()
    if a.shots:
        os.makedirs(a.shots, exist_ok=True)
    site = Site(a.repo, a.site)
    b = Browser(new_profile(a.work)).start()
    try:
        b.open(site.url)
        g = WebGame(b)
        g.op(op="until", state="MainSceneState", timeout=60)
        args = argparse.Namespace(game="", data="", language="English", shots="", checks=False, pace=0,
                                  stop_at=0, expect_index=0, texts=os.path.join(a.repo, "content/json/English.json"))
        for what, w, h, dpr, step in CHANGES:
            b.metrics(w, h, dpr)
            g.settle()
            check_page(g, what, w, h, dpr)
            if step:
                args.stop_at = args.expect_index = step + 1
                # Returns once the next step shows: the touch was taken.
                acted = guide_player.play(args, game=g)
                if acted != [step]:
                    fail("%s: the guide's step %d was not played by touch: %s" % (what, step, acted))
            if a.shots:
                g.op(op="wait", seconds=0.6)  # the guide's box grows in again
                b.driver.save_screenshot(os.path.join(a.shots, "board_%s.png" % what.split(",")[0].replace(" ", "_")))
        b.collect()
        if b.errors:
            fail("console errors: %s" % json.dumps(b.errors[:5], ensure_ascii=False))
        print("web resize: %d page changes followed; guide steps played by touch after %s"
              % (len(CHANGES), ", ".join(c[0] for c in CHANGES if c[4])))
    finally:
        b.stop()
        site.stop()


if __name__ == "__main__":
    main()
