#!/usr/bin/env python3
"""A new player who follows the guide and nothing else, through the QA driver's stdin mode.

At every step it reads the dump's `guide` section and taps the centre of the opening, or drags
the hand from its `from` to its `to`; it knows nothing of the board's cells. In the steps that
show nothing it does what the screen asks, finding the panels by name: it closes the
new-producer panel, opens the order list, takes the reward panel's items and closes the level
panel. It ends when the guide is over.

  guide_player.py GAME DATA_DIR [--language ID] [--pace S] [--shots DIR] [--checks] [--stop-at N]

--pace S waits S seconds of game time after each change before acting, as a player who taps
within 0.1 s of what appears (mid-animation, during a countdown) or one who waits a few seconds.

--checks also tries what the guide must refuse (a tap on another producer in step 8, a drag
elsewhere in step 3, a tap while the blocker is up) and fails if any of it changes the game.
--stop-at N quits as soon as step N is on screen; --expect-restart N then checks the next start.
play() and check_restart() also take another game with Game's op/dump/nodes/quit (the web
version in a browser: tests/web/web_game.py).
"""
import argparse
import json
import os
import re
import subprocess
import sys


class Game:
    def __init__(self, exe, data, language):
        args = [exe, "--headless", "--fixed-dt", "0.0166667", "--log-level", "warn", "--data-dir", data, "--script", "-"]
        if language:
            args += ["--language", language]
        self.proc = subprocess.Popen(args, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=open(os.environ.get("GUIDE_LOG", os.devnull), "a"),
                                     text=True, bufsize=1)

    def op(self, **kw):
        self.proc.stdin.write(json.dumps(kw) + "\n")
        self.proc.stdin.flush()
        line = self.proc.stdout.readline()
        if not line:
            raise SystemExit("FAIL: the game stopped answering at " + json.dumps(kw))
        reply = json.loads(line)
        if reply.get("ok") is False:
            raise SystemExit("FAIL: " + json.dumps(kw) + ": " + reply.get("error", ""))
        return reply

    def dump(self):
        return self.op(op="dump")

    def nodes(self):
        return self.op(op="dump_nodes")

    def quit(self):
        self.op(op="quit")
        self.proc.wait(timeout=60)


def find_node(tree, panel, name):
    """The canvas path of the visible node `name` inside the panel `panel`."""
    found = []

    def walk(n, path, inside):
        here = path + [n["name"]]
        inside = inside or n["name"] == panel
        if inside and n["name"] == name and n.get("activeInHierarchy"):
            found.append("/".join(here[1:]))
        for c in n.get("children", []):
            walk(c, here, inside)

    walk(tree, [], False)
    return found[0] if found else None


def texts_in(tree, panel):
    out = []

    def walk(n, inside):
        inside = inside or n["name"] == panel
        if inside and n.get("activeInHierarchy") and n.get("text"):
            out.append(n["text"])
        for c in n.get("children", []):
            walk(c, inside)

    walk(tree, False)
    return out


def demanded(tree, panel):
    """Item ids the order cards of a panel show (their icons' file names)."""
    out = []

    def walk(n, inside):
        inside = inside or n["name"] == panel
        img = n.get("image") or ""
        m = re.search(r"/Icons/(\d+)\.png$", img)
        if inside and n.get("activeInHierarchy") and m:
            out.append(int(m.group(1)))
        for c in n.get("children", []):
            walk(c, inside)

    walk(tree, False)
    return out


def finish_stage(g, acted, pace):
    """Step 14 leaves the rest of the first stage to the player: deliver what is ready, merge
    towards what the orders show, otherwise tap the producer, as the screen shows them."""
    for _ in range(240):
        d = g.dump()
        if d["tutorIndex"] != 15 or d["guide"]["step"] is not None:
            return
        panels = d.get("panels", [])
        tree = g.nodes()
        if d["orders"]["ready"]:
            if "TaskPanel" not in panels:
                g.op(op="tap", node=find_node(tree, "MiniTaskPanel", "OrderTrans"))
                g.op(op="wait", seconds=pace or 0.5)
                tree = g.nodes()
            btn = find_node(tree, "TaskPanel", "CompletedBtn")
            if btn:
                g.op(op="tap", node=btn)
                acted.append("TaskPanel.CompletedBtn")
            g.op(op="wait", seconds=pace or 2)
            continue
        if "TaskPanel" in panels:
            g.op(op="tap", node=find_node(tree, "TaskPanel", "CloseBtn"))
            g.op(op="wait", seconds=pace or 0.5)
            continue
        wants = demanded(tree, "MiniTaskPanel")
        free = {}
        producer = None
        for x, col in enumerate(d["board"]):
            for y, item in enumerate(col):
                if not item or item["showType"] != 2:
                    continue
                if item["dataType"] == 3:
                    free.setdefault(item["id"], []).append(d["cells"][x][y])
                elif item["dataType"] == 0 and producer is None:
                    producer = d["cells"][x][y]
        pair = next((v[:2] for i, v in free.items() if len(v) >= 2 and
                     any(w // 100 == i // 100 and w > i for w in wants)), None)
        if pair:
            g.op(op="drag", **{"from": pair[0], "to": pair[1]})
            acted.append("merge")
        elif producer:
            g.op(op="tap", x=producer[0], y=producer[1])
            acted.append("produce")
        else:
            fail("step 14: no order ready, nothing to merge and no producer")
        g.op(op="wait", seconds=pace or 0.6)
    fail("step 14: the first stage is not finished after 240 moves")


def centre(rect):
    x, y, w, h = rect
    return [x + w / 2, y + h / 2]


def inside(rect, p):
    x, y, w, h = rect
    return x <= p[0] <= x + w and y <= p[1] <= y + h


def fail(msg):
    raise SystemExit("FAIL: " + msg)


def state_of(d):
    """What a refused touch must leave as it was."""
    return json.dumps([d.get("board"), d.get("tutorIndex"), d.get("player"), d.get("panels"), d.get("selected")],
                      sort_keys=True)


def outside_cells(d, rect):
    """Cells whose centres lie outside the opening: (x, y, item or None, centre)."""
    return [(x, y, item, d["cells"][x][y]) for x, col in enumerate(d["board"]) for y, item in enumerate(col)
            if not inside(rect, d["cells"][x][y])]


def check_tap_elsewhere(g, d, rect):
    # A producer outside the opening (the first board has only boxed ones there) and a free item
    # there, each tapped twice as one selects and then uses: nothing is selected, produced or opened.
    cells = outside_cells(d, rect)
    producer = next((c for c in cells if c[2] and c[2]["dataType"] in (0, 1)), None)
    item = next((c for c in cells if c[2] and c[2]["showType"] == 2), None)
    if not producer or not item:
        return False
    before = state_of(d)
    for _, _, _, at in (producer, item):
        for _ in range(2):
            g.op(op="tap", x=at[0], y=at[1])
            g.op(op="frames", n=10)
    if state_of(g.dump()) != before:
        fail("a tap outside the opening of step 8 changed the game")
    return True


def check_drag_elsewhere(g, d, rect):
    # A free item outside the opening dragged onto an empty cell outside it stays where it is.
    cells = outside_cells(d, rect)
    item = next((c for c in cells if c[2] and c[2]["showType"] == 2), None)
    empty = next((c for c in cells if c[2] is None), None)
    if not item or not empty:
        fail("step 3: no free item and empty cell outside the opening to try")
    before = state_of(d)
    g.op(op="drag", **{"from": item[3], "to": empty[3]})
    g.op(op="frames", n=20)
    if state_of(g.dump()) != before:
        fail("a drag outside the opening of step 3 changed the game")


def play(args, game=None):
    g = game or Game(args.game, args.data, args.language)
    g.op(op="until", state="MainSceneState", timeout=30)
    acted, shots, checked, texts = [], set(), set(), {}
    free_done = set()
    missing = 0
    waited_for = None
    for _ in range(8000):
        d = g.dump()
        guide = d.get("guide")
        if guide is None:
            if missing > 60:
                fail("the dump has no guide section")
            missing += 1
            g.op(op="frames", n=1)
            continue
        index = d.get("tutorIndex")
        step = guide["step"]
        if index == 22 and step is None and not guide["blocked"]:
            break
        if step is not None and guide["text"] is not None and not guide["blocked"] and guide["opening"]:
            if args.stop_at == step:
                g.quit()
                return acted
            if args.shots and step not in shots:
                shots.add(step)
                g.op(op="wait", seconds=0.4)  # the box grows in
                g.op(op="screenshot", path="%s/guide_%s_%02d.png" % (args.shots, args.language or "default", step))
            if args.pace and waited_for != ("step", step):
                # The step just appeared: act `pace` seconds later, then look again.
                waited_for = ("step", step)
                g.op(op="wait", seconds=args.pace)
                continue
            rect, hand = guide["opening"], guide["hand"]
            texts[step] = guide["text"]
            if args.checks and step not in checked:
                checked.add(step)
                if step == 8 and not check_tap_elsewhere(g, d, rect):
                    fail("no producer and free item outside the opening of step 8 to try")
                if step == 3:
                    check_drag_elsewhere(g, d, rect)
            if hand and hand["kind"] == "drag":
                if not inside(rect, hand["from"]):
                    fail("step %d: the drag hand starts outside the opening" % step)
                g.op(op="drag", **{"from": hand["from"], "to": hand["to"]})
            else:
                if hand and not inside(rect, hand["to"]):
                    fail("step %d: the tap hand points outside the opening" % step)
                before = d
                g.op(op="tap", x=centre(rect)[0], y=centre(rect)[1])
                if args.checks and step == 1:
                    # The blocker is up until step 2: a second tap on the gift does nothing.
                    g.op(op="frames", n=2)
                    mid = g.dump()
                    if not mid["guide"]["blocked"]:
                        fail("no blocker after step 1")
                    g.op(op="tap", x=centre(rect)[0], y=centre(rect)[1])
                    g.op(op="frames", n=2)
                    if len(g.dump()["player"]["gifts"]) != len(before["player"]["gifts"]) - 1:
                        fail("a tap through the blocker handed out another gift")
            acted.append(step)
            g.op(op="frames", n=2 if args.pace else 6)
            continue
        # The steps that show nothing are 7, 14, 16 and 19: the screen is free. A patient player
        # waits until the saved index is past them; a quick one (--pace) does the screen's next
        # thing as soon as it shows.
        free = index in (8, 15, 17, 20) or (args.pace and index in (7, 8, 14, 15, 16, 17, 19, 20))
        if step is None and not guide["blocked"] and free and index not in free_done:
            # A step that shows nothing: do what the screen asks.
            panels = d.get("panels", [])
            tree = None
            for panel, button in (("MergeNewContainerPanel", "okBtn"), ("RewardPanel", "collectBtn"),
                                  ("LevelRewardPanel", "closeBtn")):
                if panel in panels:
                    if args.pace and waited_for != (panel, index):
                        waited_for = (panel, index)
                        g.op(op="wait", seconds=args.pace)
                        break
                    tree = tree or g.nodes()
                    path = find_node(tree, panel, button)
                    if path:
                        g.op(op="tap", node=path)
                        acted.append("%s.%s" % (panel, button))
                        break
            else:
                if index == 15:
                    # The order list first, as the strip asks; then the rest of the stage.
                    if args.pace:
                        g.op(op="wait", seconds=args.pace)
                    tree = g.nodes()
                    path = find_node(tree, "MiniTaskPanel", "OrderTrans")
                    if path and "TaskPanel" not in panels:
                        g.op(op="tap", node=path)
                        acted.append("MiniTaskPanel.OrderTrans")
                        g.op(op="wait", seconds=args.pace or 1)
                    free_done.add(index)
                    finish_stage(g, acted, args.pace)
            g.op(op="frames", n=2 if args.pace else 10)
            continue
        g.op(op="frames", n=2 if args.pace else 5)
    else:
        fail("the guide did not end; last guide section %s at TutorIndex %s, panels %s" % (json.dumps(guide), index, d.get("panels")))
    d = g.dump()
    panels = d.get("panels", [])
    for p in ("MainSceneTipsPanel", "MiniTaskPanel"):
        if p not in panels:
            fail("%s is not shown at the end of the guide" % p)
    shown = sorted(texts)
    if shown != [1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 15, 17, 18, 20]:
        fail("the steps shown were %s" % shown)
    if texts[5] != texts[3] or len(set(texts.values())) != len(texts) - 1:
        fail("step 5 repeats step 3's text and every other step has its own: %s" % json.dumps(texts))
    g.quit()
    return acted


def check_restart(args, game=None):
    """A player who left in the middle of the guide gets no guide at the next start: the tips
    bar describing nothing, the order strip, and the saved index as it was."""
    g = game or Game(args.game, args.data, args.language)
    g.op(op="until", state="MainSceneState", timeout=30)
    g.op(op="wait", seconds=1.5)
    d = g.dump()
    guide = d.get("guide") or {}
    if guide.get("step") is not None or guide.get("blocked") or guide.get("opening") is not None:
        fail("the guide shows again after a restart: %s" % json.dumps(guide))
    if d.get("tutorIndex") != args.expect_index:
        fail("TutorIndex is %s after the restart, not %d" % (d.get("tutorIndex"), args.expect_index))
    for p in ("MainSceneTipsPanel", "MiniTaskPanel"):
        if p not in d.get("panels", []):
            fail("%s is not shown after the restart" % p)
    lang = json.load(open(args.texts)) if args.texts else []
    blank = next((e["content"] for e in lang if e["id"] == "TXT_DesPage_Des_0000"), None)
    if blank is None or blank not in texts_in(g.nodes(), "MainSceneTipsPanel"):
        fail("the tips bar does not show its no-selection text %r" % blank)
    g.quit()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("game")
    ap.add_argument("data")
    ap.add_argument("--language", default="")
    ap.add_argument("--shots", default="", help="a folder for a screenshot of every step (made when missing)")
    ap.add_argument("--pace", type=float, default=0, help="seconds to wait after each change before acting")
    ap.add_argument("--checks", action="store_true")
    ap.add_argument("--stop-at", type=int, default=0)
    ap.add_argument("--expect-restart", dest="expect_index", type=int, default=0,
                    help="check a restart after leaving the guide with this saved index")
    ap.add_argument("--texts", default="", help="the language file, for --expect-restart")
    args = ap.parse_args()
    if args.shots:
        try:
            os.makedirs(args.shots, exist_ok=True)
        except OSError as e:
            raise SystemExit("FAIL: --shots %s: cannot make the folder for the screenshots: %s" % (args.shots, e.strerror))
        # The game writes paths relative to the folder it was started in: give it the full one.
        args.shots = os.path.abspath(args.shots)
    if args.expect_index:
        check_restart(args)
        print("restart: no guide, tips bar and strip shown")
        return
    acted = play(args)
    print("played:", " ".join(str(a) for a in acted))


if __name__ == "__main__":
    main()
