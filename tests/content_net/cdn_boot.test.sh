#!/usr/bin/env bash
# The game binary against nginx: a configuration naming "json" version 4 downloads it once,
# caches it under res/data/4 and the next start downloads nothing.
set -euo pipefail
GAME="$1"
BUILD="$2"
PKGTOOL="$BUILD/tools/pkgtool/pkgtool"
source "$(dirname "$0")/../scenario/cdn.sh"

RES="$DIR/www/resource/merge/res"
mkdir -p "$RES/res/data/4" "$DIR/json"
# The shipped rule files, with a marker text so the downloaded copy can be told apart.
cp "$(dirname "$0")/../../content/json/"*.json "$DIR/json/"
"$PKGTOOL" pack --name json --version 4 --prefix json/ --out "$RES/res/data/4/json.data" "$DIR/json" >/dev/null
echo '{"state":"suc","ver":1,"pkg":{"json":4}}' > "$RES/game.json"

CDN_ACCESS_LOG=1 cdn_serve "$DIR/www"

# Real time, not a fixed step: headless frames draw nothing and run far faster than the
# download, so a count of frames says nothing about whether the package has arrived.
printf '%s\n' '{"op":"wait","seconds":2}' '{"op":"quit"}' > "$DIR/script.jsonl"
URL="http://127.0.0.1:$PORT/resource/merge/res"
for run in 1 2; do
  "$GAME" --headless --data-dir "$DIR/data" --res-url "$URL" --script "$DIR/script.jsonl" \
    > "$DIR/run$run.log" 2>&1 || { cat "$DIR/run$run.log"; exit 1; }
done

fail() { echo "FAIL: $*"; cat "$DIR/access.log"; exit 1; }
[[ "$(grep -c 'GET /resource/merge/res/game.json' "$DIR/access.log")" == 2 ]] || fail "expected two configuration requests"
[[ "$(grep -c '/res/data/4/json.data' "$DIR/access.log")" == 1 ]] || fail "expected exactly one package download"
cmp -s "$DIR/data/res/data/4/json.data" "$RES/res/data/4/json.data" || fail "cached package differs from the CDN copy"
grep -q 'serverTime:' "$DIR/run1.log" || fail "no server time from the Date header"
echo ok
