#!/usr/bin/env bash
# The folders include one another only as tools/layers.txt allows; the checker catches a planted
# engine -> game include, a game -> program include and a cycle between two game folders.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
check="$repo/tools/check-includes.py"
fail() { echo "FAIL: $*"; exit 1; }

out="$(python3 "$check" "$repo")" || fail "the repository breaks the layers table:"$'\n'"$out"
echo "$out"

out="$(python3 "$check" "$here/planted" --layers "$repo/tools/layers.txt")"
[ $? -eq 1 ] || fail "the planted tree passed: $out"
echo "$out"
grep -q 'engine/core/Clock.h:3: includes "src/shell/GameBoot.h": the engine knows nothing of the game' <<<"$out" ||
  fail "engine -> src not reported"
grep -q 'src/common/Bus.h:3: includes "app/QaDriver.h": the game does not include the program' <<<"$out" ||
  fail "src -> app not reported"
grep -q 'src/board/Board.h:3: includes "orders/Orders.h": src/board may not include src/orders' <<<"$out" ||
  fail "an edge against the table not reported"
grep -q 'cycle among folders: src/board -> src/orders -> src/board' <<<"$out" || fail "cycle not reported"
echo "PASS"
