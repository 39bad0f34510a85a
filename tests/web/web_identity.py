#!/usr/bin/python3
"""The identity check typed on a phone's browser: the name field tapped, a Chinese name composed as
an input method does (pinyin first, then the characters committed), the ID field tapped and the
number typed as keys with a wrong digit taken back by Backspace, submit tapped. The loopback
identity service receives exactly what was typed, the form goes, the browser's input is given up,
the page neither scrolled nor zoomed, and nothing reached the console as an error.

  web_identity.py REPO SITE WORK [--shots DIR]
"""
import argparse
import json
import os
import subprocess
import sys
import time
import urllib.parse

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
sys.path.insert(0, os.path.join(here, "..", "tutorial"))
import guide_player  # noqa: E402
from web_game import Browser, Site, WebGame, fail, new_profile  # noqa: E402

NAME = "欧阳小凤"
ID = "44010619870315281X"
KEY = "00112233445566778899aabbccddeeff"


def texts(tree, path):
    """What the game shows inside a node: its Text components' strings, depth first."""
    n = tree
    for step in [s for s in path.split("/") if s]:
        n = next(c for c in n["children"] if c["name"] == step)

    def walk(m):
        out = [m["text"]] if "text" in m else []
        for c in m["children"]:
            out += walk(c)
        return out
    return walk(n)


def shows(g, path, text):
    """The field shows exactly `text` (with or without its caret)."""
    return any(t in (text, text + "|") for t in texts(g.nodes(), path))


def key(b, k, code, vk, text=None):
    down = {"type": "keyDown" if text else "rawKeyDown", "key": k, "code": code, "windowsVirtualKeyCode": vk}
    if text:
        down["text"] = text
    b.cdp("Input.dispatchKeyEvent", down)
    b.cdp("Input.dispatchKeyEvent", {"type": "keyUp", "key": k, "code": code, "windowsVirtualKeyCode": vk})


def type_keys(b, text):
    for ch in text:
        code = "Digit" + ch if ch.isdigit() else "Key" + ch.upper()
        key(b, ch, code, ord(ch.upper()), ch)


def page_state(b):
    return b.driver.execute_script("""
        const e = document.getElementById('textInput');
        const r = e ? e.getBoundingClientRect() : null;
        return {focused: !!e && document.activeElement === e, shown: !!e && e.style.display !== 'none',
                rect: r && [r.left, r.top, r.width, r.height], scroll: [window.scrollX, window.scrollY],
                scale: window.visualViewport ? window.visualViewport.scale : 1};""")


def field_client_rect(g, path):
    from web_game import node_rect
    r = node_rect(g.nodes(), path)
    (x0, y0), (x1, y1) = g.client([[r["x"], r["y"]], [r["x"] + r["w"], r["y"] + r["h"]]])
    return [x0, y0, x1 - x0, y1 - y0]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("repo")
    ap.add_argument("site")
    ap.add_argument("work")
    ap.add_argument("--shots", default="")
    a = ap.parse_args()
    if a.shots:
        os.makedirs(a.shots, exist_ok=True)
    service = subprocess.Popen([sys.executable, os.path.join(a.repo, "tests/protection/identity_service.py"),
                                a.work, KEY, "--cors"])
    site = None
    b = None
    try:
        port_file = os.path.join(a.work, "port")
        for _ in range(200):
            if os.path.exists(port_file) and open(port_file).read():
                break
            time.sleep(0.05)
        port = open(port_file).read()
        site = Site(a.repo, a.site)
        b = Browser(new_profile(a.work), "zh-CN").start()
        # No time server: play is not permitted until the identity is checked, so the form opens.
        query = urllib.parse.urlencode([("lang", "ChineseSimplified"), ("set", "protectionForceOn=1"),
                                        ("set", "identityCheckHost=http://127.0.0.1:" + port),
                                        ("set", "identitySignKey=" + KEY)])
        b.open(site.url + "?" + query)
        g = WebGame(b)
        g.op(op="until", panel="CertifictionPanel", timeout=60)
        tree = g.nodes()
        name_path = guide_player.find_node(tree, "CertifictionPanel", "nameInput")
        id_path = guide_player.find_node(tree, "CertifictionPanel", "idInput")
        submit = guide_player.find_node(tree, "CertifictionPanel", "submit")
        if not (name_path and id_path and submit):
            fail("the form lacks its fields: %s %s %s" % (name_path, id_path, submit))
        if page_state(b)["focused"]:
            fail("the browser's input has the focus before any field was tapped")
        g.op(op="wait", seconds=0.5)  # it slides in
        g.op(op="tap", node=name_path)
        st = page_state(b)
        if not st["focused"]:
            fail("tapping the name field did not give the browser's input the focus: %s" % st)
        want = field_client_rect(g, name_path)
        if any(abs(p - q) > 2 for p, q in zip(st["rect"], want)):
            fail("the browser's input is not over the name field: %s, the field %s" % (st["rect"], want))

        # The input method composes: nothing reaches the field until the characters are committed.
        b.cdp("Input.imeSetComposition", {"text": "ouyang", "selectionStart": 6, "selectionEnd": 6})
        g.settle()
        b.cdp("Input.imeSetComposition", {"text": "欧阳", "selectionStart": 2, "selectionEnd": 2})
        g.settle()
        if not shows(g, name_path, ""):
            fail("text under composition reached the field: %s" % texts(g.nodes(), name_path))
        b.cdp("Input.insertText", {"text": NAME})
        g.settle()
        if not shows(g, name_path, NAME):
            fail("the committed name is not in the field: %s" % texts(g.nodes(), name_path))

        # The ID as keys, a wrong digit taken back; the focus moves without closing the keyboard.
        g.op(op="tap", node=id_path)
        g.settle()
        st = page_state(b)
        want = field_client_rect(g, id_path)
        if not st["focused"] or any(abs(p - q) > 2 for p, q in zip(st["rect"], want)):
            fail("the browser's input did not move to the ID field: %s, the field %s" % (st, want))
        type_keys(b, ID[:-1] + "7")
        key(b, "Backspace", "Backspace", 8)
        type_keys(b, ID[-1])
        g.settle()
        if not shows(g, id_path, ID):
            fail("the ID field shows %s, not what was typed" % texts(g.nodes(), id_path))
        if not shows(g, name_path, NAME):
            fail("typing the ID changed the name field: %s" % texts(g.nodes(), name_path))
        st = page_state(b)
        if st["scroll"] != [0, 0] or st["scale"] != 1:
            fail("the page scrolled or zoomed while the player typed: %s" % st)
        # The caret blinks (a frame that redraws a little): the rest of the form stays on screen.
        g.op(op="wait", seconds=1.2)
        if g.lit() < 0.9:
            fail("the page shows a blank canvas (%.2f of it lit)" % g.lit())
        if a.shots:
            b.driver.save_screenshot(os.path.join(a.shots, "identity_typed_zh-CN.png"))

        g.op(op="tap", node=submit)
        received = os.path.join(a.work, "received.json")
        end = time.time() + 20
        while time.time() < end and not os.path.exists(received):
            g.op(op="wait", seconds=0.2)
        if not os.path.exists(received):
            fail("the identity-check service received nothing")
        lines = [json.loads(x) for x in open(received, encoding="utf-8")]
        body = lines[0]["body"]
        if len(lines) != 1 or not lines[0]["ok"] or body["name"] != NAME or body["cardNo"] != ID:
            fail("the service did not receive exactly what was typed: %s" % json.dumps(lines, ensure_ascii=False))
        g.op(op="wait", seconds=1)
        panels = g.dump().get("panels", [])
        if "CertifictionPanel" in panels:
            fail("the form stayed after a verified adult: %s" % panels)
        st = page_state(b)
        if st["focused"] or st["shown"]:
            fail("the browser's input kept the keyboard after the form went: %s" % st)
        b.collect()
        if b.errors:
            fail("console errors: %s" % json.dumps(b.errors[:5], ensure_ascii=False))
        print("web identity: a Chinese name composed and an ID typed with a Backspace reached the service; "
              "the form went and gave the keyboard up")
    finally:
        if b:
            b.stop()
        if site:
            site.stop()
        service.terminate()
        service.wait(timeout=10)


if __name__ == "__main__":
    main()
