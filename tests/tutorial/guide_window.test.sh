#!/usr/bin/env bash
# The first guide steps in a real window on a virtual display, played with the real mouse at
# window coordinates (the window is smaller than the canvas, so the overlay's touch filter works
# in scaled pixels): a click outside step 1's opening (on the settings button) does nothing, a
# click in it hands out the gift and brings step 2; step 3's drag, done as the hand shows it,
# merges and brings step 4. Skipped (77) without xvfb-run or xdotool.
set -euo pipefail
game=$1
build=$2
for tool in xvfb-run xdotool; do
  command -v "$tool" >/dev/null || { echo "skipped: no $tool"; exit 77; }
done
if [ -z "${GUIDE_WINDOW_DISPLAY:-}" ]; then
  # Away from the displays other window tests start from, so that parallel runs do not race for one.
  GUIDE_WINDOW_DISPLAY=1 exec xvfb-run -a -n $((200 + $$ % 500)) -s "-screen 0 600x1000x24" bash "$0" "$@"
fi
work=$(mktemp -d "${build}/guide_window.XXXXXX")
trap 'rm -rf "$work"' EXIT
export SDL_AUDIODRIVER=dummy

python3 - "$game" "$work" <<'PY'
import json, re, subprocess, sys, time

game, work = sys.argv[1], sys.argv[2]
err = open(work + "/window.err", "w")
# A window, real time; the QA driver only reads the dump, the mouse does the playing.
p = subprocess.Popen([game, "--data-dir", work + "/data", "--script", "-", "--log-level", "info"], stdin=subprocess.PIPE,
                     stdout=subprocess.PIPE, stderr=err, text=True, bufsize=1)


def fail(msg):
    p.kill()
    log = [l for l in open(work + "/window.err") if "[info]" not in l][-15:]
    raise SystemExit("FAIL: " + msg + "\n--- the window's log:\n" + "".join(log))


def send(**kw):
    p.stdin.write(json.dumps(kw) + "\n")
    p.stdin.flush()


def recv():
    line = p.stdout.readline()
    if not line:
        fail("the game stopped answering")
    reply = json.loads(line)
    if reply.get("ok") is False:
        fail(reply.get("error", ""))
    return reply


def op(**kw):
    send(**kw)
    return recv()


def ready(step, seconds=15):
    """The dump once `step` is on screen and takes touches."""
    end = time.time() + seconds
    while time.time() < end:
        d = op(op="dump")
        g = d.get("guide") or {}
        if g.get("step") == step and g.get("text") and not g.get("blocked") and g.get("opening"):
            return d
        op(op="wait", seconds=0.1)
    fail("step %d never became ready; guide %s, TutorIndex %s" % (step, json.dumps(d.get("guide")), d.get("tutorIndex")))


def mouse(seconds, *actions):
    """Real mouse input while the game runs frames for `seconds`."""
    send(op="wait", seconds=seconds)
    time.sleep(0.15)
    subprocess.run(["xdotool", *actions], check=True)
    recv()


op(op="until", state="MainSceneState", timeout=30)
m = re.search(r"window (\d+) x (\d+) on a desktop of", open(work + "/window.err").read())
if not m:
    fail('no "window W x H on a desktop of" line in the log')
ww = int(m.group(1))
if ww >= 1080:
    fail("the window is %d wide: not scaled down from the canvas" % ww)
wid = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", "^Petalune$"], capture_output=True,
                     text=True, timeout=10).stdout.split()[0]
scale = ww / 1080  # a 9:16 window shows the 1080-wide canvas across its width


def at(pt):
    return [str(round(pt[0] * scale)), str(round(pt[1] * scale))]


def centre(r):
    return [r[0] + r[2] / 2, r[1] + r[3] / 2]


d = ready(1)
gifts = len(d["player"]["gifts"])
# The settings button lies outside the opening: the overlay takes the click.
mouse(1, "mousemove", "--window", wid, *at([1002, 226]), "sleep", "0.05", "click", "1")
d = op(op="dump")
if "SettingPanel" in d.get("panels", []) or d["tutorIndex"] != 2 or d["guide"]["step"] != 1:
    fail("a click outside the opening reached the game: panels %s, TutorIndex %s" % (d.get("panels"), d["tutorIndex"]))
mouse(1.5, "mousemove", "--window", wid, *at(centre(d["guide"]["opening"])), "sleep", "0.05", "click", "1")
d = ready(2)
if len(d["player"]["gifts"]) != gifts - 1:
    fail("the click in step 1's opening did not hand out a gift")
mouse(1.5, "mousemove", "--window", wid, *at(centre(d["guide"]["opening"])), "sleep", "0.05", "click", "1")

d = ready(3)
hand = d["guide"]["hand"]
if not hand or hand["kind"] != "drag":
    fail("step 3 shows no drag hand: %s" % json.dumps(d["guide"]))
board = json.dumps(d["board"])
(fx, fy), (tx, ty) = hand["from"], hand["to"]
moves = []
for i in range(1, 9):
    moves += ["mousemove", "--window", wid, *at([fx + (tx - fx) * i / 8, fy + (ty - fy) * i / 8]), "sleep", "0.03"]
mouse(2, "mousemove", "--window", wid, *at(hand["from"]), "sleep", "0.05", "mousedown", "1", "sleep", "0.05", *moves,
      "mouseup", "1")
d = ready(4)
if json.dumps(d["board"]) == board:
    fail("step 3's drag left the board as it was")
op(op="quit")
p.wait(timeout=30)
print("guide in a %d-wide window: the overlay refused a click outside, steps 1 to 3 played with the mouse" % ww)
PY
