#!/usr/bin/env bash
# The game's own unpack of a large "game" package (bench_game_unpack: DownloadPkgObj::ProcessPKG
# into a fresh and into an existing data folder) against `xz -dc` of the same file, for one or
# more builds taking turns round by round: medians of ROUNDS rounds (default 7), one run each.
#   bench/game_unpack.sh BUILD_DIR [BUILD_DIR ...]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/src"
for i in 1 2 3; do cp -r "$here/assets" "$work/src/copy$i"; done
python3 - "$work/src/rules" <<'PY'
import os, random, sys
random.seed(12)
root = sys.argv[1]
for i in range(1215):
    d = os.path.join(root, f"group{i % 40}")
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, f"rule{i}.json"), "w") as f:
        f.write("{" + ",".join(f'"k{j}":{random.randint(0, 10**6)}' for j in range(random.randint(20, 200))) + "}")
PY
"$1/tools/pkgtool/pkgtool" pack --name game --version 1 --out "$work/pkg.data" "$work/src" >/dev/null
echo "package: $(find "$work/src" -type f | wc -l) files, $(stat -c %s "$work/pkg.data") bytes compressed"
for _ in $(seq "${ROUNDS:-7}"); do
  for build in "$@"; do
    PETALUNE_BENCH_PACKAGE="$work/pkg.data" "$build/bench/bench_game_unpack" --benchmark_format=csv \
      --benchmark_min_time=0.01 2>/dev/null | sed "s|^|$build,|"
  done
done >"$work/runs"
python3 - "$work/runs" <<'PY'
import csv, statistics, sys, collections
rows = collections.defaultdict(list)
for line in open(sys.argv[1]):
    parts = next(csv.reader([line]))
    if len(parts) < 3 or not parts[1].startswith('"BM_') and not parts[1].startswith("BM_"):
        continue
    rows[(parts[0], parts[1].strip('"'))].append(parts)
header = None
for line in open(sys.argv[1]):
    if ",name," in line:
        header = next(csv.reader([line]))[1:]
        break
for (build, name), runs in rows.items():
    col = {h: i + 1 for i, h in enumerate(header)}
    game = statistics.median(float(r[col["game_ms"]]) for r in runs)
    xz = statistics.median(float(r[col["xz_ms"]]) for r in runs)
    ratio = sorted(float(r[col["game_over_xz"]]) for r in runs)
    print(f"{build}: {name}: game {game:.0f} ms, xz -dc {xz:.0f} ms, ratio {statistics.median(ratio):.2f} "
          f"(from {ratio[0]:.2f} to {ratio[-1]:.2f}, {len(ratio)} rounds)")
PY
