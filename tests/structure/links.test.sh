#!/usr/bin/env bash
# Each folder's library links only against the folders tools/layers.txt allows: a file planted
# into common that calls the board must fail to link, the same file without that call must link.
set -uo pipefail
build="$2"
fail() { echo "FAIL: $*"; exit 1; }

out="$(cmake --build "$build" --target planted_link_allowed_check 2>&1)" ||
  fail "the planted file calling only what common may use did not link:"$'\n'"$out"
out="$(cmake --build "$build" --target planted_link_up_check 2>&1)" &&
  fail "the planted call from common into the board linked:"$'\n'"$out"
echo "$out" | grep -E "undefined reference|error:" | head -5
grep -q "undefined reference to \`InitGameData(GlobalData&)'" <<<"$out" ||
  fail "the planted build failed, but not on the call into the board:"$'\n'"$out"
echo "PASS"
