#!/usr/bin/env bash
# The daily gift through the real input path: nothing on the first day played; the next
# game-clock day the gift panel comes, is collected once (not again that day, nor after a
# restart on that day) and comes again the day after with the next day's gift. A player back
# after two hours sees what came back while away.
set -euo pipefail
source "$(dirname "$0")/common.sh" "$1" "$2" daily_gift
day=86400000
first_start p
seed p TutorIndex=22

cat >day2.qa <<QA
{"op":"until","state":"MainSceneState","timeout":10}
{"op":"wait","seconds":1.5}
{"op":"expect","path":"shop.dailyGift.due","equals":false}
{"op":"clock","advance_ms":$day}
{"op":"until","panel":"DailyGiftPanel","timeout":3}
{"op":"expect","path":"shop.dailyGift.due","equals":true}
{"op":"wait","seconds":0.5}
{"op":"tap","node":"PopUpQueue/DailyGiftPanel/MoveParent/window/collectBtn"}
{"op":"wait","seconds":0.1}
{"op":"tap","node":"PopUpQueue/DailyGiftPanel/MoveParent/window/collectBtn"}
{"op":"wait","seconds":2}
{"op":"expect","path":"player.gold","equals":50}
{"op":"expect","path":"hud.gold","equals":"50"}
{"op":"expect","path":"shop.dailyGift","equals":{"due":false,"collected":1}}
{"op":"dump","path":"after.json"}
{"op":"quit"}
QA
play p day2.qa English
python3 -c "
import json; p = json.load(open('after.json'))['panels']
assert 'DailyGiftPanel' not in p, p" || fail "the gift panel came back the same day"

# A restart on that same day: no second gift; the day after: the next one.
cat >day3.qa <<QA
{"op":"clock","advance_ms":$day}
{"op":"until","state":"MainSceneState","timeout":10}
{"op":"wait","seconds":2}
{"op":"expect","path":"shop.dailyGift","equals":{"due":false,"collected":1}}
{"op":"dump","path":"same.json"}
{"op":"clock","advance_ms":$day}
{"op":"until","panel":"DailyGiftPanel","timeout":3}
{"op":"wait","seconds":0.5}
{"op":"tap","node":"PopUpQueue/DailyGiftPanel/MoveParent/window/collectBtn"}
{"op":"wait","seconds":1}
{"op":"expect","path":"player.energy","equals":120}
{"op":"expect","path":"player.gold","equals":50}
{"op":"expect","path":"shop.dailyGift","equals":{"due":false,"collected":2}}
{"op":"quit"}
QA
play p day3.qa English
python3 -c "
import json; p = json.load(open('same.json'))['panels']
assert 'DailyGiftPanel' not in p, p" || fail "a second gift the same day after a restart"

# Back after two hours: the energy and the producer that came back.
first_start w
seed w TutorIndex=22 away=120
cat >back.qa <<QA
{"op":"until","state":"MainSceneState","timeout":10}
{"op":"until","panel":"WelcomeBackPanel","timeout":3}
{"op":"expect","path":"shop.welcome.energy","equals":30}
{"op":"expect","path":"shop.welcome.producers","equals":1}
{"op":"expect","path":"shop.welcome.awaySeconds","at_least":7200,"at_most":7300}
{"op":"expect","path":"player.energy","equals":70}
{"op":"wait","seconds":0.5}
{"op":"tap","node":"PopUpQueue/WelcomeBackPanel/MoveParent/window/okBtn"}
{"op":"wait","seconds":0.5}
{"op":"expect","path":"shop.welcome","equals":null}
{"op":"quit"}
QA
play w back.qa English
echo "daily gift: not on the first day, once on the next, not twice, again the day after; welcome back told"
