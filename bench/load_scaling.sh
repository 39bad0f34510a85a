#!/usr/bin/env bash
# load_finish_ms of a first start with the built-in content and with content ten times larger
# (bench/tenfold_content.py), builds side by side, taking turns: medians of RUNS starts.
#   bench/load_scaling.sh BUILD [BUILD ...]      (RUNS=7)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
runs=${RUNS:-7}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
first=$1
python3 "$here/bench/tenfold_content.py" "$here/content/json" "$work/json10" 10 >/dev/null
for size in 1 10; do mkdir -p "$work/pk$size/Pkg"; done
"$first/tools/pkgtool/pkgtool" pack --name json --version 1 --prefix json/ --out "$work/pk10/Pkg/json.data" "$work/json10" >/dev/null
"$first/tools/pkgtool/pkgtool" pack --name json --version 1 --prefix json/ --out "$work/pk1/Pkg/json.data" "$here/content/json" >/dev/null
for size in 1 10; do cp "$first/packages/Pkg/game.data" "$work/pk$size/Pkg/"; done
printf '{"op":"until","state":"MainSceneState","timeout":20}\n{"op":"dump","path":"%s/dump.json"}\n' "$work" >"$work/boot.qa"
for _ in $(seq "$runs"); do
  for b in "$@"; do
    for size in 1 10; do
      rm -rf "$work/data"
      "$b/app/petalune" --headless --fixed-dt 0.0166667 --log-level warn --data-dir "$work/data" \
        --packages-dir "$work/pk$size" --script "$work/boot.qa" >/dev/null 2>&1
      python3 -c 'import json,sys; print(sys.argv[2], sys.argv[3], json.load(open(sys.argv[1]))["timing"]["load_finish_ms"])' \
        "$work/dump.json" "$b" "$size" >>"$work/times"
    done
  done
done
python3 - "$work/times" <<'PY'
import collections, statistics, sys
t = collections.defaultdict(list)
for line in open(sys.argv[1]):
    b, size, ms = line.split()
    t[(b, size)].append(float(ms))
for (b, size), v in sorted(t.items()):
    print(f"{b} content x{size}: load_finish_ms {statistics.median(v):.1f} (median of {len(v)}, min {min(v):.1f})")
PY
