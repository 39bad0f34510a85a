#!/usr/bin/env bash
# The game binary against nginx serving a configuration with two A/B tests: the first start puts
# the player in their groups and reports both as user properties; the next starts keep the groups
# and report nothing. A name that is no test is logged.
set -euo pipefail
GAME="$1"
source "$(dirname "$0")/../scenario/cdn.sh"

RES="$DIR/www/resource/merge/res"
mkdir -p "$RES"
cat > "$RES/game.json" <<'JSON'
{"state":"suc","ver":1,"ABTest":{
  "playWay":{"open":1,"arg":"100","ab":{"a":{"saveTime":30}}},
  "finishUI":{"open":1,"arg":"0,100"},
  "oldTest":{"open":1,"arg":"100"}}}
JSON
cdn_serve "$DIR/www"

printf '%s\n' '{"op":"until","state":"MainSceneState","timeout":30}' '{"op":"frames","n":5}' '{"op":"quit"}' > "$DIR/s.qa"
for run in 1 2 3; do
  "$GAME" --headless --fixed-dt 0.05 --data-dir "$DIR/data" --res-url "http://127.0.0.1:$PORT/resource/merge/res" \
    --script "$DIR/s.qa" > "$DIR/run$run.log" 2>&1 || { tail -30 "$DIR/run$run.log"; exit 1; }
  # The properties each start reported, from the desktop analytics file (appended to by every run).
  python3 - "$DIR/data/analytics.jsonl" > "$DIR/props$run" <<'PY'
import json, sys
for line in open(sys.argv[1]):
    call = json.loads(line)
    if call["class"] == "TGA" and call["method"] == "user_set":
        props = json.loads(call["args"][0])
        if any(k.startswith("ab_") for k in props):
            print(json.dumps(props, sort_keys=True))
PY
  grep -q 'AB_ not find:oldTest' "$DIR/run$run.log" || { echo "run $run: the unknown test was not logged"; exit 1; }
done
expected='{"ab_finishUI_0_100": "b", "ab_playWay_100": "a"}'
[[ "$(cat "$DIR/props1")" == "$expected" ]] || { echo "first start reported: $(cat "$DIR/props1")"; exit 1; }
# Starts 2 and 3 add nothing to what start 1 reported.
[[ "$(cat "$DIR/props3")" == "$expected" ]] || { echo "later starts reported again: $(cat "$DIR/props3")"; exit 1; }
echo ok
