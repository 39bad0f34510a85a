#!/usr/bin/env bash
# The board screen's frame (bench_board_screen, modes 2 and 3) of builds side by side, in one
# run, taking turns so both see the same load: medians of `runs` rounds.
#   bench/board_frame.sh BUILD [BUILD ...]      (RUNS=5)
# Mode 2 is the real frame (a build that repaints only what changed does so); mode 3 repaints
# the whole frame every time (a build without mode 3 skips it).
set -euo pipefail
runs=${RUNS:-5}
out=$(mktemp)
trap 'rm -f "$out"' EXIT
for _ in $(seq "$runs"); do
  for b in "$@"; do
    "$b/bench/bench_board_screen" --benchmark_filter='BoardScreenFrame/mode:[23]' --benchmark_min_time=1 \
      --benchmark_format=csv 2>/dev/null | awk -F, -v b="$b" '/BM_BoardScreenFrame\/mode:[23]/ {print b, $1, $3}' >>"$out"
  done
done
python3 - "$out" <<'PY'
import collections, statistics, sys
runs = collections.defaultdict(list)
for line in open(sys.argv[1]):
    build, name, us = line.split()
    runs[(build, name.strip('"'))].append(float(us))
for (build, name), v in runs.items():
    print(f"{build} {name}: {statistics.median(v) / 1000:.2f} ms (median of {len(v)})")
PY
