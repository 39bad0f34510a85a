#!/usr/bin/env bash
# Idle CPU and peak memory of the game's window under Xvfb: starts the game on a fresh data
# folder, lets it settle on its main screen, then reads the CPU time it uses over a span.
#   bench/window_idle.sh GAME_BINARY [settle_seconds] [measure_seconds]
set -euo pipefail
game=$1
settle=${2:-8}
span=${3:-10}
work=$(mktemp -d)
trap 'kill "$gpid" "$xpid" 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$work"' EXIT
Xvfb -displayfd 3 -screen 0 1280x2100x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xpid=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
DISPLAY=:$(cat "$work/display") SDL_AUDIODRIVER=dummy "$game" --data-dir "$work/data" --log-level warn \
  >/dev/null 2>&1 &
gpid=$!
sleep "$settle"
ticks() { awk '{print $14 + $15}' "/proc/$gpid/stat"; }
t0=$(ticks)
sleep "$span"
t1=$(ticks)
hz=$(getconf CLK_TCK)
peak=$(awk '/VmHWM/ {print $2}' "/proc/$gpid/status")
awk -v a="$t0" -v b="$t1" -v hz="$hz" -v s="$span" 'BEGIN { printf "idle_cpu_percent %.1f\n", 100 * (b - a) / hz / s }'
echo "peak_rss_mb $((peak / 1024))"
