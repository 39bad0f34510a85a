#!/usr/bin/env bash
# `make fuzz`: builds the libFuzzer targets with clang (ASan + UBSan) into build-fuzz/ and runs
# each for FUZZ_SECONDS (default 60) on a corpus seeded from tests/fuzz/seeds, the kept
# regression inputs, the shipped rule files and the built packages. An input that breaks a
# target is left in build-fuzz/findings/<target>/; copy it to tests/fuzz/regressions/<target>/
# once mended so that `make test` feeds it again.
#   FUZZ_SECONDS=600 FUZZ_TARGETS="package rules" make fuzz
# FUZZ_TIMEOUT (default 30 s) is the time one input may take; a loaded machine needs slack.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
B=${FUZZ_BUILD:-$root/build-fuzz}
secs=${FUZZ_SECONDS:-60}
targets=${FUZZ_TARGETS:-package profile settings rules config}

have_runtime() { compgen -G "/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a" >/dev/null; }
if ! command -v clang++ >/dev/null || ! have_runtime; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  echo "Installing clang and its fuzzer runtime"
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends clang libclang-rt-dev
fi
bash "$root/tools/install-deps.sh"

cmake -S "$root" -B "$B" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPETALUNE_FUZZ=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$B" -j "${JOBS:-$(nproc)}" --target fuzz_targets

# Seeds: the committed ones, the regressions, and what the game ships.
seed() {  # target, then files
  local t=$1; shift
  mkdir -p "$B/corpus/$t"
  for f in "$@"; do [ -f "$f" ] && cp -f "$f" "$B/corpus/$t/$(basename "$(dirname "$f")")-$(basename "$f")"; done
  return 0
}
for t in $targets; do
  seed "$t" "$root"/tests/fuzz/seeds/"$t"/* "$root"/tests/fuzz/regressions/"$t"/*
done
seed package "$B"/packages/Pkg/*.data
for p in "$B"/packages/Pkg/*.data; do  # the decompressed bodies, for the body reader
  xz --format=lzma -dc "$p" > "$B/corpus/package/body-$(basename "$p")" 2>/dev/null || true
done
seed config "$root"/content/json/*.json
# The rules target reads its first byte as the reader to use (see fuzz::Rules).
prefixed() { printf "\\x$(printf %02x "$1")" | cat - "$2" > "$B/corpus/rules/$1-$(basename "$2")"; }
mkdir -p "$B/corpus/rules"
prefixed 0 "$root/content/json/mergeitemdata.json"
prefixed 1 "$root/content/json/playerLv.json"
prefixed 4 "$root/content/json/originalitem.json"

# Documents nested 200,000 deep (arrays, objects, an unclosed one), which no reader may walk.
deep() { python3 -c "import sys; d=200000; o='{\"\":'
print({'a': '['*d+']'*d, 'o': o*d+'1'+'}'*d, 'u': '['*d}[sys.argv[1]], end='')" "$1"; }
for t in $targets; do
  mkdir -p "$B/corpus/$t"
  for k in a o u; do
    case $t in
      rules) for r in 0 1 4; do { printf "\\x$(printf %02x $r)"; deep $k; } > "$B/corpus/rules/deep-$k-$r"; done ;;
      config) { printf '{"state":"suc","ABTest":'; deep $k; printf '}'; } > "$B/corpus/config/deep-$k" ;;
      package) ;;  # kept as a regression input: a package whose rule file is nested that deep
      *) deep $k > "$B/corpus/$t/deep-$k" ;;
    esac
  done
done

status=0
for t in $targets; do
  mkdir -p "$B/findings/$t"
  # Large enough for the deep documents above (up to 1 MB) and a package that unpacks to megabytes.
  max_len=2097152
  echo "== fuzz_$t for ${secs}s"
  if ! "$B/tests/fuzz/libfuzzer/fuzz_$t" "$B/corpus/$t" -max_total_time="$secs" -max_len="$max_len" \
      -timeout="${FUZZ_TIMEOUT:-30}" -rss_limit_mb=2048 -malloc_limit_mb=1024 -print_final_stats=1 \
      -artifact_prefix="$B/findings/$t/" >"$B/fuzz-$t.log" 2>&1; then
    echo "fuzz_$t found a fault: see $B/fuzz-$t.log and $B/findings/$t/"
    status=1
  fi
  grep -E '^#[0-9]+.*(DONE|pulse)|stat::number_of_executed_units|stat::peak_rss_mb' "$B/fuzz-$t.log" | tail -3 || true
done
exit $status
