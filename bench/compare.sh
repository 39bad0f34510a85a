#!/usr/bin/env bash
# The frame-cost figures of two builds side by side, in one run:
#   bench/compare.sh OLD_BUILD NEW_BUILD [runs]
# Each build folder needs app/petalune; bench/bench_frame is used where it exists (copy
# bench/bench_frame.cpp into an older source tree to build it there).
set -euo pipefail
old=$1
new=$2
runs=${3:-5}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '{"op":"until","state":"MainSceneState","timeout":20}\n{"op":"dump","path":"%s/dump.json"}\n' "$work" \
  >"$work/boot.qa"

# Wall time of a headless first start to the main screen with a fixed step, and the game's
# own load_finish_ms; medians of `runs` starts.
boot() {
  local game=$1/app/petalune walls=() loads=()
  for _ in $(seq "$runs"); do
    rm -rf "$work/data"
    local t0 t1
    t0=$(date +%s.%N)
    "$game" --headless --fixed-dt 0.0166667 --log-level warn --data-dir "$work/data" --script "$work/boot.qa" \
      >/dev/null 2>&1
    t1=$(date +%s.%N)
    walls+=("$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", b - a }')")
    loads+=("$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["timing"]["load_finish_ms"])' \
      "$work/dump.json")")
  done
  printf '%s\n' "${walls[@]}" | sort -n | awk '{a[NR]=$1} END {print "boot_wall_s " a[int((NR+1)/2)]}'
  printf '%s\n' "${loads[@]}" | sort -n | awk '{a[NR]=$1} END {print "load_finish_ms " a[int((NR+1)/2)]}'
}

frame() {
  if [ -x "$1/bench/bench_frame" ]; then
    "$1/bench/bench_frame" --benchmark_min_time=1 --benchmark_format=csv 2>/dev/null |
      awk -F, '/BM_FullBoardFrameSoftware/ {printf "board_frame_ms %.2f\n", $3}'
  else
    echo "board_frame_ms n/a"
  fi
}

for b in "$old" "$new"; do
  echo "== $b"
  boot "$b"
  frame "$b"
  bash "$here/window_idle.sh" "$b/app/petalune"
done
