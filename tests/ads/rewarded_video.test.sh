#!/usr/bin/env bash
# Rewarded videos through the real input path, headless: a player past the guide drains a
# producer, taps the tips bar's free speed-up and watches the desktop SDK's test advertisement.
#   watched: the page is up with the music paused, then gone with the music back, the producer's
#            refill comes 150 s (its speed-up) earlier, and the request and completion are in
#            analytics.jsonl;
#   no fill: the not-ready notice, no page, nothing granted, no request reported;
#   closed:  the page's close control tapped early: nothing granted, the music back.
set -u
source "$(dirname "$0")/common.sh" "$1" "$2" ads_rewarded
# Past the guide, with the first board's boxed producer 10201 (36 units, 25 s each, speed-up
# 150 s) open at [3,4] and drained just now: its whole refill is due in 600 s.
python3 - <<'PY' || fail "could not prepare the board"
import json, sqlite3, time
db = sqlite3.connect("base/settings.db")
board = json.loads(db.execute("select value from settings where key='_isReadConfig'").fetchone()[0])
producer = dict(board[5][3], ShowType=2, CurStock=0, RecoverTimeNode=[],
                RecoverAllTimeNode=int(time.time() * 1000) + 600000)
assert producer["Id"] == 10201, producer
board[3][4] = producer
put = "insert or replace into settings (key, kind, value) values (?, ?, ?)"
db.execute(put, ("_isReadConfig", 3, json.dumps(board, separators=(",", ":"))))
db.execute(put, ("TutorIndex", 1, 22))
db.commit()
PY
free='MainScene/MainSceneTipsPanel/MoveParent/BottomBand/emptyContainerTips/freeBtn'
drain='{"op":"until","state":"MainSceneState","timeout":10}
{"op":"wait","seconds":0.5}
{"op":"tap_cell","cell":[3,4]}
{"op":"wait","seconds":0.6}
{"op":"expect","path":"board.3.4.curStock","equals":0}
{"op":"expect","path":"audio.musicPlaying","equals":true}'
# After the video: 490 s away leaves the 600 s refill undone unless it was sped up by 150 s.
after='{"op":"clock","advance_ms":490000}
{"op":"frames","n":5}
{"op":"dump","path":"after.json"}
{"op":"quit"}'

# Watched to the end.
cp -r base watched
cat >watched.qa <<QA
$drain
{"op":"tap","node":"$free"}
{"op":"frames","n":3}
{"op":"until","panel":"TestAdPanel","timeout":1}
{"op":"wait","seconds":0.5}
{"op":"dump","path":"watched/during.json"}
{"op":"screenshot","path":"watched/ad.png"}
{"op":"wait","seconds":3}
{"op":"dump","path":"watched/done.json"}
${after//after.json/watched/after.json}
QA
run watched watched.qa --set adsLength=3
# No video ready.
cp -r base nofill
cat >nofill.qa <<QA
$drain
{"op":"tap","node":"$free"}
{"op":"frames","n":3}
{"op":"dump","path":"nofill/during.json"}
${after//after.json/nofill/after.json}
QA
run nofill nofill.qa --set adsFill=none
# Closed early through the page's close control.
cp -r base closed
cat >closed.qa <<QA
$drain
{"op":"tap","node":"$free"}
{"op":"until","panel":"TestAdPanel","timeout":1}
{"op":"wait","seconds":1}
{"op":"tap","node":"splash/TestAdPanel/MoveParent/closeBtn"}
{"op":"frames","n":5}
{"op":"dump","path":"closed/done.json"}
${after//after.json/closed/after.json}
QA
run closed closed.qa --set adsLength=30

python3 - <<'PY' || fail "the rewarded videos did not play out as a player would see them"
import json
load = lambda p: json.load(open(p))
def analytics(d):
    return [json.loads(l) for l in open(d + "/analytics.jsonl")]
def ads_lines(d, method, action):
    return [l for l in analytics(d) if l["method"] == method and l["args"][2] == action]

during, done, after = load("watched/during.json"), load("watched/done.json"), load("watched/after.json")
assert "TestAdPanel" in during["panels"], during["panels"]
assert during["ads"]["video"]["kind"] == "reward" and during["ads"]["video"]["placement"] == "itemCDPage", during["ads"]
assert during["audio"]["musicPlaying"] is False, "the music plays during the video"
assert "TestAdPanel" not in done["panels"] and done["ads"]["video"] is None, done["panels"]
assert done["audio"]["musicPlaying"] is True, "the music did not come back"
assert after["board"][3][4]["curStock"] == 12, ("not sped up", after["board"][3][4])
req = ads_lines("watched", "logClickEventWithPage", "reward_request")
show = ads_lines("watched", "logTaskEventWithPage", "reward_show")
assert len(req) == 1 and req[0]["args"][:2] == ["gameindex", "content"], req
assert json.loads(req[0]["args"][3]) == [{"position": "itemCDPage"}], req
assert len(show) == 1 and json.loads(show[0]["args"][4]) == [{"position": "itemCDPage"}], show
assert done["ads"]["firstReward"] == 1, done["ads"]

nofill = load("nofill/during.json")
assert "PopPanel" in nofill["panels"] and "TestAdPanel" not in nofill["panels"], nofill["panels"]
assert nofill["audio"]["musicPlaying"] is True
assert load("nofill/after.json")["board"][3][4]["curStock"] == 0, "granted without a video"
assert not ads_lines("nofill", "logClickEventWithPage", "reward_request"), "a request without a video"
assert nofill["ads"]["firstReward"] == 0

closed = load("closed/done.json")
assert "TestAdPanel" not in closed["panels"] and closed["ads"]["video"] is None, closed["panels"]
assert closed["audio"]["musicPlaying"] is True, "the music did not come back after closing"
assert load("closed/after.json")["board"][3][4]["curStock"] == 0, "granted for a video closed early"
assert len(ads_lines("closed", "logClickEventWithPage", "reward_request")) == 1
assert not ads_lines("closed", "logTaskEventWithPage", "reward_show"), "a completion for a closed video"
PY
cp watched/ad.png "${build}/ads_test_advertisement.png" 2>/dev/null || true
echo "ok"
