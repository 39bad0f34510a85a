#!/usr/bin/env bash
# CPU of the game's window under Xvfb, builds side by side in one run, read from /proc over a
# span of seconds after the screen settled:
#   board: a player past the guide whose every item is out of its box (the producers bob);
#   guide: a new player on the first guide step (the guide's hand moves);
#   drag:  the board, an item held under the mouse and moved round in circles all the span.
#   bench/window_cpu.sh GAME [GAME ...]     (SPAN=20 SETTLE=8 to change the seconds,
#                                            KINDS="drag" to run some of them)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
span=${SPAN:-20}
settle=${SETTLE:-8}
work=$(mktemp -d)
gpid=
xpid=
cleanup() {
  [ -z "$gpid" ] || kill "$gpid" 2>/dev/null || true
  [ -z "$xpid" ] || kill "$xpid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
Xvfb -displayfd 3 -screen 0 1280x2100x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xpid=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=:$(cat "$work/display") SDL_AUDIODRIVER=dummy

# A player past the guide, every item of the board free.
prepare() {
  bash "$here/../tests/board/past_guide_board.sh" "$@"
}

ticks() { awk '{print $14 + $15}' "/proc/$gpid/stat"; }

# Starts the window on a data folder, lets it settle, measures; "drag" holds an item and
# moves it round while measuring.
measure() {
  local game=$1 data=$2 kind=$3
  "$game" --data-dir "$data" >/dev/null 2>"$work/window.err" &
  gpid=$!
  sleep "$settle"
  local mover=
  if [ "$kind" = drag ]; then
    local wid
    wid=$(timeout 10 xdotool search --sync --onlyvisible --name '^Petalune$' | head -1)
    read -r ww wh < <(xdotool getwindowgeometry "$wid" | sed -n 's/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\1 \2/p')
    # The board's first column, fourth row (an item on the prepared board): about 0.09 and
    # 0.52 of the window.
    local cx=$((ww * 9 / 100)) cy=$((wh * 52 / 100))
    xdotool mousemove --window "$wid" "$cx" "$cy" sleep 0.1 mousedown 1
    python3 - "$wid" "$cx" "$cy" "$span" <<'PY' &
import math, subprocess, sys, time
wid, cx, cy, span = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), float(sys.argv[4])
end = time.time() + span + 1
t = 0
while time.time() < end:
    x, y = cx + 60 * math.cos(t), cy + 60 * math.sin(t)
    subprocess.run(["xdotool", "mousemove", "--window", wid, str(int(x)), str(int(y))])
    t += 0.15
    time.sleep(0.016)
PY
    mover=$!
    sleep 0.5
  fi
  local t0 t1
  t0=$(ticks)
  sleep "$span"
  t1=$(ticks)
  [ -z "$mover" ] || { wait "$mover" || true; xdotool mouseup 1 || true; }
  kill "$gpid" 2>/dev/null || true
  wait "$gpid" 2>/dev/null || true
  gpid=
  awk -v a="$t0" -v b="$t1" -v hz="$(getconf CLK_TCK)" -v s="$span" -v k="$kind" \
    'BEGIN { printf "  %-6s cpu_percent %.1f\n", k, 100 * (b - a) / hz / s }'
}

kinds=${KINDS:-board guide drag}
for game in "$@"; do
  echo "== $game"
  for kind in $kinds; do
    rm -rf "$work/board" "$work/guide"
    [ "$kind" = guide ] || prepare "$game" "$work/board"
    measure "$game" "$work/$([ "$kind" = guide ] && echo guide || echo board)" "$kind"
  done
done
