#!/usr/bin/env bash
# Interstitials through the real input path, headless: a player at level 3 claims the level from
# the HUD and collects the reward panel it opens, a natural break for the interstitial's pacing
# (the desktop channel's variant: start level 3, interval 1, cool-down 60 s).
#   shown:       past the guide, collected 61 s into the run: the test interstitial comes with the
#                music paused, closes by itself with the music back, and its request and show are
#                in analytics.jsonl;
#   cool-down:   the same collected 3 s into the run: no interstitial, nothing reported;
#   left guide:  a guide left at step 9 by quitting an earlier run is not resumed, so it holds
#                nothing back: the interstitial comes as for a player past the guide.
set -u
source "$(dirname "$0")/common.sh" "$1" "$2" ads_interstitial
prepare() {  # data-dir guide-step: level 3 with its 50 points, ready to claim
  python3 - "$1/settings.db" "$2" <<'PY' || fail "could not prepare $1"
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
put = "insert or replace into settings (key, kind, value) values (?, ?, ?)"
db.execute(put, ("TutorIndex", 1, int(sys.argv[2])))
db.execute(put, ("_playerLevelInfo", 3, "[3,50]"))
db.commit()
PY
}
hud=MainScene/MainScenePanel/MoveParent
collect() {  # seconds to wait first
  cat <<QA
{"op":"until","state":"MainSceneState","timeout":10}
{"op":"wait","seconds":$1}
{"op":"tap","node":"$hud/level"}
{"op":"wait","seconds":1}
{"op":"tap","node":"PopUp/LevelRewardPanel/MoveParent/window/LevelUpBtn"}
{"op":"wait","seconds":1}
{"op":"expect","path":"audio.musicPlaying","equals":true}
{"op":"tap","node":"PopUp/RewardPanel/MoveParent/window/collectBtn"}
{"op":"frames","n":3}
QA
}
for c in shown:22:59 cooldown:22:1 leftguide:9:59; do
  IFS=: read -r name step wait <<<"$c"
  cp -r base "$name"
  prepare "$name" "$step"
  {
    collect "$wait"
    echo '{"op":"wait","seconds":0.5}'
    echo "{\"op\":\"dump\",\"path\":\"$name/during.json\"}"
    echo '{"op":"wait","seconds":3}'
    echo "{\"op\":\"dump\",\"path\":\"$name/done.json\"}"
    echo '{"op":"quit"}'
  } >"$name.qa"
  run "$name" "$name.qa" --set adsLength=2
done

python3 - <<'PY' || fail "the interstitial did not follow its pacing as a player would see it"
import json
load = lambda p: json.load(open(p))
def tracked(d, name):
    return [json.loads(l["args"][1]) for l in map(json.loads, open(d + "/analytics.jsonl"))
            if l["method"] == "track" and l["args"][0] == name]

for d in ("shown", "leftguide"):
    during, done = load(d + "/during.json"), load(d + "/done.json")
    assert "TestAdPanel" in during["panels"], (d, during["panels"])
    assert during["ads"]["video"]["kind"] == "interstitial", (d, during["ads"])
    assert during["audio"]["musicPlaying"] is False, (d, "the music plays during the interstitial")
    assert "TestAdPanel" not in done["panels"] and done["ads"]["video"] is None, (d, done["panels"])
    assert done["audio"]["musicPlaying"] is True, (d, "the music did not come back")
    assert done["ads"]["firstInter"] == 1, (d, done["ads"])
    assert tracked(d, "interstitial_request") == [{"position": "RewardPanel"}], d
    assert tracked(d, "interstitial_show") == [{"position": "RewardPanel"}], d

during, done = load("cooldown/during.json"), load("cooldown/done.json")
assert "TestAdPanel" not in during["panels"] and during["ads"]["video"] is None, during["ads"]
assert during["audio"]["musicPlaying"] is True
assert done["ads"]["firstInter"] == 0, done["ads"]
assert not tracked("cooldown", "interstitial_request") and not tracked("cooldown", "interstitial_show")
PY
echo "ok"
