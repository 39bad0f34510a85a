#!/usr/bin/env bash
# A purchase whose completion the game has accepted, then SIGKILL before the bundle is granted:
# the next start grants it exactly once (checked in the settings database and in the game's
# state), and a third start grants nothing more.
set -euo pipefail
game=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
db="$work/data/settings.db"

# Store values as the game wrote them.
setting() {
  python3 - "$db" "$1" <<'PY'
import sqlite3, sys
row = sqlite3.connect(sys.argv[1]).execute("select value from settings where key = ?", (sys.argv[2],)).fetchone()
print("" if row is None else row[0])
PY
}

# 1. The daily deal (300 gold, 20 diamonds) is bought at start; the game kills itself right after
#    accepting the completion report.
printf '%s\n' '{"op":"until","state":"MainSceneState","timeout":20}' '{"op":"frames","n":30}' \
  '{"op":"quit"}' > "$work/buy.qa"
set +e
"$game" --headless --fixed-dt 0.0166667 --log-level info --data-dir "$work/data" --script "$work/buy.qa" \
  --set billingBuyAtStart=daily_teapot --set billingKillAfterReport=1 > "$work/buy.log" 2>&1
rc=$?
set -e
[[ $rc == 137 ]] || { echo "expected the game to be killed (137), got $rc"; tail -30 "$work/buy.log"; exit 1; }
grep -q 'billingKillAfterReport: killing' "$work/buy.log" || { echo "not killed at the report"; exit 1; }

pending=$(setting IAP_PendingPurchase)
[[ "$pending" == *'"itemId":"daily_teapot"'* ]] || { echo "no pending record after the kill: '$pending'"; exit 1; }
[[ "$(setting _playerMonetaryData)" == "[0,100]" ]] || { echo "granted before the kill: $(setting _playerMonetaryData)"; exit 1; }
[[ -z "$(setting Purchase_DayOnce_daily_teapot)" ]] || { echo "day-once key saved before the grant"; exit 1; }

# 2. and 3. Two plain starts: the first grants the bundle, the second finds nothing to grant.
for n in 2 3; do
  cat > "$work/start$n.qa" <<QA
{"op":"until","state":"MainSceneState","timeout":20}
{"op":"frames","n":10}
{"op":"expect","path":"player.gold","equals":300}
{"op":"expect","path":"player.diamonds","equals":120}
{"op":"quit"}
QA
  "$game" --headless --fixed-dt 0.0166667 --log-level info --data-dir "$work/data" --script "$work/start$n.qa" \
    > "$work/start$n.log" 2>&1 || { echo "start $n:"; tail -30 "$work/start$n.log"; exit 1; }
  [[ "$(setting _playerMonetaryData)" == "[300,120]" ]] || { echo "start $n: balances $(setting _playerMonetaryData)"; exit 1; }
  [[ -z "$(setting IAP_PendingPurchase)" ]] || { echo "start $n: the pending record is still there"; exit 1; }
  [[ -n "$(setting Purchase_DayOnce_daily_teapot)" ]] || { echo "start $n: no day-once key"; exit 1; }
  [[ "$(setting daily_teapot)" == 1 && "$(setting com.petalune.daily1)" == 1 ]] || { echo "start $n: bought keys"; exit 1; }
done
[[ $(grep -c 'ProductSuccess enter: daily_teapot' "$work/start2.log") == 1 ]] || { echo "start 2 did not grant once"; exit 1; }
! grep -q 'ProductSuccess enter' "$work/start3.log" || { echo "start 3 granted again"; exit 1; }
echo ok
