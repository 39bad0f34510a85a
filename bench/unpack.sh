#!/usr/bin/env bash
# `pkgtool unpack` into a fresh folder and into one that already holds the package's files,
# against `xz -dc` of the same stream: a package of the built-in pictures three times over and
# 1,215 small rule-like text files (its size is printed), medians of fifteen pairs (PAIRS=n for
# more).
#   bench/unpack.sh PKGTOOL [PKGTOOL ...]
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
first=$1
"$first" pack --name game --version 1 --out "$work/pkg.data" "$work/src" >/dev/null
echo "package: $(find "$work/src" -type f | wc -l) files, $(du -sb "$work/src" | cut -f1) bytes, $(stat -c %s "$work/pkg.data") compressed"
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
secs() { local t0 t1; t0=$(date +%s.%N); "$@" >/dev/null; t1=$(date +%s.%N); awk -v a="$t0" -v b="$t1" 'BEGIN {printf "%.3f\n", b - a}'; }
# xz and each unpack take turns, pair after pair and tool after tool, so that all see the same
# load; a tool's ratio is the median of its pairs, and the spread is the middle half of them.
pairs=${PAIRS:-15}
for where in fresh existing; do
  n=0
  for tool in "$@"; do
    rm -rf "$work/out$n"
    "$tool" unpack "$work/pkg.data" "$work/out$n" >/dev/null
    : >"$work/pairs$n"
    n=$((n + 1))
  done
  for _ in $(seq "$pairs"); do
    n=0
    for tool in "$@"; do
      [ "$where" = existing ] || rm -rf "$work/out$n"
      x=$(secs sh -c "xz --format=lzma -dc '$work/pkg.data' > /dev/null")
      t=$(secs "$tool" unpack "$work/pkg.data" "$work/out$n")
      echo "$x $t" >>"$work/pairs$n"
      n=$((n + 1))
    done
  done
  n=0
  for tool in "$@"; do
    python3 - "$tool" "$where" "$work/pairs$n" <<'PY'
import statistics, sys
pairs = [tuple(map(float, l.split())) for l in open(sys.argv[3])]
x = statistics.median(p[0] for p in pairs)
t = statistics.median(p[1] for p in pairs)
ratios = sorted(p[1] / p[0] for p in pairs)
r = statistics.median(ratios)
q = statistics.quantiles(ratios, n=4) if len(ratios) > 1 else [r, r, r]
print(f"{sys.argv[1]}: unpack into {'a fresh' if sys.argv[2] == 'fresh' else 'an existing'} folder {t:.3f} s, "
      f"xz -dc {x:.3f} s, ratio {r:.3f} (middle half {q[0]:.3f}-{q[2]:.3f}, {len(ratios)} pairs)")
PY
    n=$((n + 1))
  done
done
