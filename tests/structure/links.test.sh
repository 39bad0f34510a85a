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

# The symbol check closes what static libraries leave open: the built libraries are clean, and a
# call from the tutorial into the ads, which links through the interface library, is reported.
check="$(cd "$(dirname "$0")/../.." && pwd)/tools/check-links.py"
out="$(python3 "$check" "$build")" || fail "the folder libraries break the layers table:"$'\n'"$out"
echo "$out"
out="$(cmake --build "$build" --target planted_link_tutorial_check 2>&1)" ||
  fail "the planted tutorial file did not link:"$'\n'"$out"
out="$(python3 "$check" "$build" --plant "src/tutorial=$build/tests/libplanted_link_tutorial.a")" &&
  fail "the planted call from the tutorial into the ads was not reported:"$'\n'"$out"
echo "$out"
grep -q 'src/tutorial uses ADSStateManager::Instance(), defined in src/monetisation, which it may not use' <<<"$out" ||
  fail "the planted call was not named:"$'\n'"$out"
echo "PASS"
