#!/usr/bin/env bash
# A gift bag through the real input path: energy running out (the last point spent on a
# producer) switches the first bag on; the HUD shows it with its countdown; its button opens
# the shop with the bag featured; bought with diamonds it grants its contents and is gone from
# the HUD and the shop. A second player lets the countdown run out: the bag ends unbought.
set -euo pipefail
source "$(dirname "$0")/common.sh" "$1" "$2" gift_bag
first_start p
seed p TutorIndex=22 board _playerStrengthData=1
cp -r p q

cat >bag.qa <<QA
{"op":"until","state":"MainSceneState","timeout":10}
{"op":"wait","seconds":0.5}
{"op":"expect","path":"shop.giftBag","equals":null}
{"op":"expect","path":"shop.hudGiftBag","equals":null}
{"op":"tap_cell","cell":[3,4]}
{"op":"wait","seconds":0.3}
{"op":"tap_cell","cell":[3,4]}
{"op":"wait","seconds":0.5}
{"op":"expect","path":"player.energy","equals":0}
{"op":"expect","path":"shop.giftBag.id","equals":1}
{"op":"expect","path":"shop.giftBag.secondsLeft","at_least":1790,"at_most":1800}
{"op":"dump","path":"on.json"}
{"op":"tap","node":"$HUD/buttons/giftBagBtn"}
{"op":"until","panel":"ShopPanel","timeout":2}
{"op":"expect","path":"shop.reason","equals":"hud_giftbag"}
{"op":"expect","path":"shop.featured","equals":"giftbag:1"}
# The bag costs diamonds: the first tap only asks, the second spends.
{"op":"tap","node":"$SHOP/offers/featured/buyBtn"}
{"op":"wait","seconds":0.1}
{"op":"expect","path":"player.diamonds","equals":100}
{"op":"expect","path":"shop.featured","equals":"giftbag:1"}
{"op":"tap","node":"$SHOP/offers/featured/buyBtn"}
{"op":"wait","seconds":0.1}
# A quick third tap lands on the card that took the bag's place: it starts no purchase.
{"op":"tap","node":"$SHOP/offers/featured/buyBtn"}
{"op":"wait","seconds":0.3}
{"op":"expect","path":"shop.busy","equals":false}
{"op":"expect","path":"shop.notice","equals":"UI_Shop_Complete"}
{"op":"expect","path":"player.diamonds","equals":85}
{"op":"expect","path":"player.energy","equals":100}
{"op":"expect","path":"player.gifts","equals":[10102,10101,10101,20203,20203]}
{"op":"expect","path":"shop.giftBag","equals":null}
{"op":"expect","path":"shop.giftBagsBought","equals":[1]}
{"op":"expect","path":"shop.featured","equals":"housewarming"}
{"op":"wait","seconds":0.5}
{"op":"expect","path":"shop.hudGiftBag","equals":null}
{"op":"quit"}
QA
play p bag.qa English
python3 - <<'PY' || fail "the HUD does not show the bag's countdown"
import json, re
d = json.load(open("on.json"))
assert re.fullmatch(r"(29|30):\d\d", d["shop"]["hudGiftBag"] or ""), d["shop"]["hudGiftBag"]
PY
[[ "$(setting p TeaBreak1Buy)" == BuyFinish ]] || fail "the bag is not saved as bought"

# Left alone, the bag's half hour runs out: off again, not bought, nothing charged.
cat >timeout.qa <<QA
{"op":"until","state":"MainSceneState","timeout":10}
{"op":"wait","seconds":0.5}
{"op":"tap_cell","cell":[3,4]}
{"op":"wait","seconds":0.3}
{"op":"tap_cell","cell":[3,4]}
{"op":"wait","seconds":0.5}
{"op":"expect","path":"shop.giftBag.id","equals":1}
{"op":"clock","advance_ms":1800000}
{"op":"wait","seconds":0.5}
{"op":"expect","path":"shop.giftBag","equals":null}
{"op":"expect","path":"shop.hudGiftBag","equals":null}
{"op":"expect","path":"shop.giftBagsBought","equals":[]}
{"op":"expect","path":"player.diamonds","equals":100}
{"op":"quit"}
QA
play q timeout.qa English
[[ -z "$(setting q TeaBreak1Trigger)" ]] || fail "the ended bag is still switched on"
echo "gift bag: switched on by energy running out, on the HUD, bought in the shop; unbought it ends on time"
