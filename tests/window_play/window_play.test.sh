#!/usr/bin/env bash
# The game as `make play` runs it, in a real window on a virtual display, played with the real
# mouse: a player past the guide drags one free 10101 onto another, then closes the window the
# way a window manager's close button does (WM_DELETE_WINDOW). The merge is in the saved board,
# the game leaves by itself with 0, and the close saved the player as a focus loss does.
set -euo pipefail
game=$1
build=$2
# The whole test runs on one virtual display of a known size.
if [ -z "${WINDOW_PLAY_DISPLAY:-}" ]; then
  WINDOW_PLAY_DISPLAY=1 exec xvfb-run -a -s "-screen 0 600x1000x24" bash "$0" "$@"
fi
work=$(mktemp -d "${build}/window_play.XXXXXX")
pid=
cleanup() {
  [ -z "$pid" ] || kill "$pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  [ ! -s "$work/window.err" ] || { echo "--- the window's log:" >&2; grep -v '^\[20.*\] \[info\]' "$work/window.err" | tail -20 >&2; }
  exit 1
}
# Polls a command every 50 ms until it succeeds or the seconds pass.
wait_for() {
  local seconds=$1
  shift
  local end=$((SECONDS + seconds))
  until "$@"; do
    [ "$SECONDS" -lt "$end" ] || return 1
    sleep 0.05
  done
}
export SDL_AUDIODRIVER=dummy

# A first start writes the store; then the player is past the guide with two free 10101 at
# [1,4] and [2,5] (the first board's boxed 10101 at [3,6], set free).
printf '%s\n' '{"op":"until","state":"MainSceneState","timeout":10}' '{"op":"frames","n":3}' '{"op":"quit"}' >"$work/first.qa"
"$game" --headless --fixed-dt 0.0166667 --log-level warn --data-dir "$work/data" --script "$work/first.qa" 2>"$work/first.err" ||
  { cat "$work/first.err" >&2; fail "the first start"; }
python3 - "$work/data/settings.db" <<'PY'
import json, sqlite3, sys
db = sqlite3.connect(sys.argv[1])
board = json.loads(db.execute("select value from settings where key='_isReadConfig'").fetchone()[0])
plain = dict(board[3][6], ShowType=2)
assert plain["Id"] == 10101, plain
board[1][4] = plain
board[2][5] = dict(plain)
put = "insert or replace into settings (key, kind, value) values (?, ?, ?)"
db.execute(put, ("_isReadConfig", 3, json.dumps(board, separators=(",", ":"))))
db.execute(put, ("TutorIndex", 1, 22))
db.execute(put, ("GuideFixedProductionIdNum", 1, 4))
db.commit()
PY
cp -r "$work/data" "$work/probe"

# The window, as a player starts it: no script, real time.
"$game" --data-dir "$work/data" 2>"$work/window.err" &
pid=$!
size_known() { grep -q 'window [0-9]* x [0-9]* on a desktop of' "$work/window.err"; }
wait_for 10 size_known || fail "no \"window W x H on a desktop of ...\" line in the log"
read -r ww wh < <(sed -n 's/.*window \([0-9]*\) x \([0-9]*\) on a desktop of.*/\1 \2/p' "$work/window.err" | head -1)

# The cell centres at that size, from a headless run of a copy of the same data while the
# window starts.
cat >"$work/probe.qa" <<QA
{"op":"until","state":"MainSceneState","timeout":10}
{"op":"frames","n":10}
{"op":"expect","path":"board.1.4.id","equals":10101}
{"op":"expect","path":"board.2.5.id","equals":10101}
{"op":"dump","path":"$work/probe.json"}
QA
"$game" --headless --size "${ww}x${wh}" --fixed-dt 0.0166667 --log-level warn --data-dir "$work/probe" \
  --script "$work/probe.qa" 2>"$work/probe.err" || { cat "$work/probe.err" >&2; fail "the headless run for the cells"; }
read -r fx fy tx ty < <(python3 - "$work/probe.json" "$ww" <<'PY'
import json, sys
cells = json.load(open(sys.argv[1]))["cells"]
scale = int(sys.argv[2]) / 1080  # a 9:16 window shows the 1080-wide canvas across its width
(ax, ay), (bx, by) = cells[1][4], cells[2][5]
print(*(round(v * scale) for v in (ax, ay, bx, by)))
PY
)

wid=$(timeout 10 xdotool search --sync --onlyvisible --name '^Petalune$' | head -1) || fail "no window named Petalune"
read -r gw gh < <(xdotool getwindowgeometry "$wid" | sed -n 's/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\1 \2/p')
[ "$gw" = "$ww" ] && [ "$gh" = "$wh" ] || fail "the window is $gw x $gh, its log says $ww x $wh"
[ $((ww * 16 - wh * 9)) -le 16 ] && [ $((wh * 9 - ww * 16)) -le 16 ] && [ "$wh" -le 900 ] ||
  fail "the window $ww x $wh is not 9:16 within 90 % of the 600 x 1000 desktop"

# The board takes its cells a few frames after its state begins (five at 60 a second); 0.5 s
# leaves room for a loaded machine.
board_up() { grep -q 'MainSceneState begin' "$work/window.err"; }
wait_for 15 board_up || fail "the window never reached the board (no \"MainSceneState begin\")"
sleep 0.5

# Press on [1,4], move to [2,5] in 8 steps of about two frames each, release.
steps=()
for i in 1 2 3 4 5 6 7 8; do
  steps+=(mousemove --window "$wid" $((fx + (tx - fx) * i / 8)) $((fy + (ty - fy) * i / 8)) sleep 0.03)
done
xdotool mousemove --window "$wid" "$fx" "$fy" sleep 0.05 mousedown 1 sleep 0.05 "${steps[@]}" mouseup 1

saved_board() {
  python3 - "$work/data/settings.db" "$@" <<'PY'
import json, sqlite3, sys
db = sqlite3.connect(sys.argv[1], timeout=2)
row = db.execute("select value from settings where key='_isReadConfig'").fetchone()
board = json.loads(row[0])
a, b = board[1][4], board[2][5]
merged = a is None and b is not None and b["Id"] == 10102
if len(sys.argv) > 2 and not merged:
    print(f"the saved board has [1,4] = {a and a['Id']}, [2,5] = {b and b['Id']}; want null and 10102", file=sys.stderr)
sys.exit(0 if merged else 1)
PY
}
wait_for 5 saved_board || { saved_board report || true; fail "the mouse drag from [1,4] to [2,5] did not merge"; }

# Close the window as a window manager does when the player clicks its close button.
touch "$work/before-close"
sleep 0.01
python3 - "$wid" <<'PY'
import ctypes, sys
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
x.XFlush.argtypes = x.XCloseDisplay.argtypes = [ctypes.c_void_p]

class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("l", ctypes.c_long * 5)]

class Event(ctypes.Union):
    _fields_ = [("client", ClientMessage), ("pad", ctypes.c_long * 24)]

d = x.XOpenDisplay(None)
assert d, "no display"
window = int(sys.argv[1])
e = Event()
e.client.type = 33  # ClientMessage
e.client.window = window
e.client.message_type = x.XInternAtom(d, b"WM_PROTOCOLS", 0)
e.client.format = 32
e.client.l[0] = x.XInternAtom(d, b"WM_DELETE_WINDOW", 0)
assert x.XSendEvent(d, window, 0, 0, ctypes.byref(e)), "XSendEvent failed"
x.XFlush(d)
x.XCloseDisplay(d)
PY
gone() { ! kill -0 "$pid" 2>/dev/null; }
wait_for 10 gone || fail "the game did not leave within 10 s of the close"
rc=0
wait "$pid" || rc=$?
pid=
[ "$rc" -eq 0 ] || fail "the game left with $rc after the close"

saved_board report || fail "the board saved at the close lost the merge"
[ -n "$(find "$work/data/gamedb" -name 'db_userdata.dat' -newer "$work/before-close")" ] ||
  fail "the close did not save the player as a focus loss does (db_userdata.dat not written)"
echo "window play: a ${ww} x ${wh} window, a mouse drag merged [1,4] into [2,5], the close saved it"
