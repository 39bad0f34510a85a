#!/usr/bin/env bash
# The identity check played in a real window on a virtual display with the real mouse and
# keyboard: with the protection forced on, the panel opens; a click on the name field, a name
# typed as X key events, a click on the ID field, the number typed, a click on submit. The
# loopback service receives exactly what was typed, the panel goes (a verified adult), and
# neither value is in the log or the data folder. IDENTITY_WINDOW_SHOTS=DIR keeps two screenshots.
# Skipped when Xvfb or xdotool is missing.
set -euo pipefail
game=$1
build=$2
if ! command -v xvfb-run >/dev/null || ! command -v xdotool >/dev/null; then
  echo "skipped: needs xvfb-run and xdotool"
  exit 0
fi
if [ -z "${IDENTITY_WINDOW_DISPLAY:-}" ]; then
  IDENTITY_WINDOW_DISPLAY=1 exec xvfb-run -a -s "-screen 0 600x1000x24" bash "$0" "$@"
fi
work=$(mktemp -d "${build}/identity_window.XXXXXX")
pid=
server_pid=
cleanup() {
  [ -z "$pid" ] || kill "$pid" 2>/dev/null || true
  [ -z "$server_pid" ] || kill "$server_pid" 2>/dev/null || true
  # A game told to go still saves into its data folder: the folder goes once it has gone.
  [ -z "$pid" ] || wait "$pid" 2>/dev/null || true
  [ -n "${KEEP:-}" ] && echo "kept $work" || rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  [ ! -s "$work/window.err" ] || { echo "--- the window's log:" >&2; grep -v '^\[20.*\] \[info\]' "$work/window.err" | tail -20 >&2; }
  exit 1
}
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

name=${IDENTITY_WINDOW_NAME:-欧阳小凤}
id="44010619870315281X"
key="00112233445566778899aabbccddeeff"

# The identity-check service: checks the signature and the member order, writes what it got.
python3 "$(dirname "$0")/identity_service.py" "$work" "$key" &
server_pid=$!
wait_for 5 test -s "$work/port" || fail "the identity-check service did not start"
port=$(cat "$work/port")
sets=(--set protectionForceOn=1 --set "identityCheckHost=http://127.0.0.1:$port" --set "identitySignKey=$key")

# The window, as a player starts it: no script, real time.
"$game" --data-dir "$work/data" --language ChineseSimplified --log-level debug "${sets[@]}" 2>"$work/window.err" &
pid=$!
size_known() { grep -q 'window [0-9]* x [0-9]* on a desktop of' "$work/window.err"; }
wait_for 10 size_known || fail "no \"window W x H on a desktop of ...\" line in the log"
read -r ww wh < <(sed -n 's/.*window \([0-9]*\) x \([0-9]*\) on a desktop of.*/\1 \2/p' "$work/window.err" | head -1)

# Where the form's controls are at that size, from a headless run with the same settings.
form="splash/CertifictionPanel/MoveParent/allWinParent/CertifictionWindow"
cat >"$work/probe.qa" <<QA
{"op":"until","panel":"CertifictionPanel","timeout":15}
{"op":"wait","seconds":1}
{"op":"dump_nodes","path":"$work/nodes.json"}
QA
"$game" --headless --size "${ww}x${wh}" --fixed-dt 0.0166667 --log-level warn --language ChineseSimplified \
  --data-dir "$work/probe" "${sets[@]}" --script "$work/probe.qa" 2>"$work/probe.err" ||
  { cat "$work/probe.err" >&2; fail "the headless run for the form"; }
read -r nx ny ix iy sx sy < <(python3 - "$work/nodes.json" "$ww" "$form" <<'PY'
import json, sys
node = json.load(open(sys.argv[1]))
scale = int(sys.argv[2]) / 1080  # a 9:16 window shows the 1080-wide canvas across its width
def find(n, path):
    for step in path:
        n = next(c for c in n["children"] if c["name"] == step)
    return n
form = find(node, sys.argv[3].split("/"))
out = []
for control in ("nameInput", "idInput", "submit"):
    r = find(form, [control])["rect"]
    out += [round((r["x"] + r["w"] / 2) * scale), round((r["y"] + r["h"] / 2) * scale)]
print(*out)
PY
)

wid=$(timeout 10 xdotool search --sync --onlyvisible --name '^Petalune$' | head -1) || fail "no window named Petalune"
panel_up() { grep -q 'showCertification: 1' "$work/window.err"; }
wait_for 20 panel_up || fail "the identity-check panel never opened (no \"showCertification: 1\")"
sleep 1  # it slides in over 0.35 s

# A PNG of the window (X's own picture of it, as the player sees it).
shot() {
  python3 - "$wid" "$1" <<'PY'
import ctypes, struct, sys, zlib
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
class Attrs(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("pad", ctypes.c_char * 256)]
x.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_void_p]
x.XGetImage.restype = ctypes.c_void_p
x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                        ctypes.c_ulong, ctypes.c_int]
x.XGetPixel.restype = ctypes.c_ulong
x.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
d = x.XOpenDisplay(None)
w = int(sys.argv[1])
a = Attrs()
x.XGetWindowAttributes(d, w, ctypes.byref(a))
img = x.XGetImage(d, w, 0, 0, a.width, a.height, 0xFFFFFFFF, 2)  # ZPixmap
assert img, "XGetImage failed"
rows = bytearray()
for yy in range(a.height):
    rows.append(0)
    for xx in range(a.width):
        p = x.XGetPixel(img, xx, yy)
        rows += bytes(((p >> 16) & 255, (p >> 8) & 255, p & 255))
def chunk(t, data):
    return struct.pack(">I", len(data)) + t + data + struct.pack(">I", zlib.crc32(t + data) & 0xFFFFFFFF)
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", a.width, a.height, 8, 2, 0, 0, 0))
png += chunk(b"IDAT", zlib.compress(bytes(rows), 6)) + chunk(b"IEND", b"")
open(sys.argv[2], "wb").write(png)
PY
}

click() { xdotool mousemove --window "$wid" "$1" "$2" sleep 0.05 click 1 sleep 0.2; }
# A key typed before the field has the focus would be lost (a loaded machine may take a while).
focused() { grep -q "text field $1 has the keyboard focus" "$work/window.err"; }
# xdotool types a character the keyboard map lacks by mapping it onto a spare key for a moment; a
# busy game may read the key after the map has changed back and get nothing. As a player who
# sees a character missing would, the field is emptied and typed again until it holds them all.
holds() {  # field, count: its last reported length
  local last
  last=$(grep "text field $1 holds" "$work/window.err" | tail -1)
  [ "$2" = 0 ] && [ -z "$last" ] && return 0
  [[ "$last" == *"holds $2 characters"* ]]
}
type_into() {  # field, text, delay between keys in ms
  local field=$1 text=$2 count tries
  count=$(python3 -c 'import sys; print(len(sys.argv[1]))' "$text")
  for tries in 1 2 3; do
    xdotool type --delay "$3" "$text"
    wait_for 3 holds "$field" "$count" && return 0
    echo "the $field field missed a character (try $tries); typed again" >&2
    xdotool key --delay 30 $(printf 'BackSpace %.0s' $(seq 40))
    wait_for 3 holds "$field" 0 || fail "the $field field could not be emptied"
  done
  fail "the $field field never received all $count characters"
}
click "$nx" "$ny"
wait_for 10 focused nameInput || fail "the name field never took the keyboard focus"
type_into nameInput "$name" 80
sleep 0.3
click "$ix" "$iy"
wait_for 10 focused idInput || fail "the ID field never took the keyboard focus"
type_into idInput "$id" 40
sleep 0.3
shot "$work/typed.png"
click "$sx" "$sy"

received() { [ -s "$work/received.json" ]; }
wait_for 10 received || fail "the identity-check service received nothing"
python3 - "$work/received.json" "$name" "$id" <<'PY' || fail "the service did not receive exactly what was typed"
import json, sys
lines = [json.loads(l) for l in open(sys.argv[1], encoding="utf-8")]
assert len(lines) == 1, lines
body = lines[0]["body"]
assert lines[0]["ok"], lines[0]
assert body["name"] == sys.argv[2], (body["name"], sys.argv[2])
assert body["cardNo"] == sys.argv[3], (body["cardNo"], sys.argv[3])
PY
# The panel goes: the adult's finish event, and the form no longer on screen where it was.
finished() { grep -qs '"fcm_smrz_finish_adult"' "$work/data/analytics.jsonl"; }
wait_for 5 finished || fail "no \"fcm_smrz_finish_adult\": the panel did not take the adult"
sleep 1
shot "$work/after.png"
python3 - "$work/typed.png" "$work/after.png" "$sx" "$sy" <<'PY' || fail "the form is still on screen after the check"
import sys, zlib, struct
def pixels(path):
    data = open(path, "rb").read()
    w, h = struct.unpack(">II", data[16:24])
    idat, i = b"", 8
    while i < len(data):
        n, = struct.unpack(">I", data[i:i + 4])
        if data[i + 4:i + 8] == b"IDAT": idat += data[i + 8:i + 8 + n]
        i += 12 + n
    raw = zlib.decompress(idat)
    return w, raw
w, a = pixels(sys.argv[1])
_, b = pixels(sys.argv[2])
sx, sy = int(sys.argv[3]), int(sys.argv[4])
def at(raw, x, y):
    o = y * (w * 3 + 1) + 1 + x * 3
    return raw[o:o + 3]
# Around the submit control: most of the box changed once the panel slid away.
changed = total = 0
for y in range(sy - 10, sy + 10):
    for x in range(sx - 40, sx + 40):
        total += 1
        changed += at(a, x, y) != at(b, x, y)
assert changed > total * 0.5, f"{changed} of {total} pixels changed"
PY
# What went through the window's text input stays out of its log and its data folder.
for secret in "$name" "$id"; do
  if grep -rqaF -- "$secret" "$work/window.err" "$work/data"; then
    fail "\"$secret\" is in $(grep -rlaF -- "$secret" "$work/window.err" "$work/data" | tr '\n' ' ')"
  fi
done
if [ -n "${IDENTITY_WINDOW_SHOTS:-}" ]; then
  mkdir -p "$IDENTITY_WINDOW_SHOTS"
  cp "$work/typed.png" "$work/after.png" "$IDENTITY_WINDOW_SHOTS/"
fi
echo "identity window: a ${ww} x ${wh} window, the name and ID typed with the X keyboard reached the service, the panel went"
