#!/usr/bin/env bash
# Every screen of the shop, the gift bags, the daily gift and the welcome back, in English and in
# Chinese, through the real input path; the titles read as the language files say.
# SHOP_SHOTS=DIR keeps the screenshots (<screen>_<language>.png).
set -euo pipefail
src=$(cd "$(dirname "$0")/../.." && pwd)
source "$(dirname "$0")/common.sh" "$1" "$2" shop_screens
shots=${SHOP_SHOTS:-$work/shots}
mkdir -p "$shots"
for lang in English ChineseSimplified; do
  first_start "a$lang"
  seed "a$lang" TutorIndex=22 away=120
  first_start "b$lang"
  seed "b$lang" TutorIndex=22 board _playerStrengthData=1
  cat >"a$lang.qa" <<QA
{"op":"until","state":"MainSceneState","timeout":10}
{"op":"until","panel":"WelcomeBackPanel","timeout":3}
{"op":"wait","seconds":0.6}
{"op":"screenshot","path":"$shots/welcome_back_$lang.png"}
{"op":"tap","node":"PopUpQueue/WelcomeBackPanel/MoveParent/window/okBtn"}
{"op":"wait","seconds":0.5}
{"op":"tap","node":"$HUD/strength"}
{"op":"until","panel":"MoreEnergyPanel","timeout":2}
{"op":"wait","seconds":0.5}
{"op":"screenshot","path":"$shots/energy_panel_$lang.png"}
{"op":"tap","node":"PopUp/MoreEnergyPanel/MoveParent/window/shopBtn"}
{"op":"until","panel":"ShopPanel","timeout":2}
{"op":"wait","seconds":0.5}
{"op":"screenshot","path":"$shots/shop_gold_$lang.png"}
{"op":"tap","node":"$SHOP/tabOffers"}
{"op":"wait","seconds":0.3}
{"op":"screenshot","path":"$shots/shop_offers_$lang.png"}
{"op":"dump_nodes","path":"nodes_$lang.json"}
{"op":"tap","node":"$SHOP/offers/grid/gold_pouch/buyBtn"}
{"op":"wait","seconds":0.5}
{"op":"screenshot","path":"$shots/shop_busy_$lang.png"}
{"op":"wait","seconds":1.05}
{"op":"screenshot","path":"$shots/shop_complete_$lang.png"}
{"op":"wait","seconds":3}
{"op":"tap","node":"$SHOP/closeBtn"}
{"op":"wait","seconds":0.5}
{"op":"clock","advance_ms":86400000}
{"op":"until","panel":"DailyGiftPanel","timeout":3}
{"op":"wait","seconds":0.6}
{"op":"screenshot","path":"$shots/daily_gift_$lang.png"}
{"op":"quit"}
QA
  cat >"b$lang.qa" <<QA
{"op":"until","state":"MainSceneState","timeout":10}
{"op":"wait","seconds":0.5}
{"op":"tap_cell","cell":[3,4]}
{"op":"wait","seconds":0.3}
{"op":"tap_cell","cell":[3,4]}
{"op":"wait","seconds":1}
{"op":"screenshot","path":"$shots/hud_gift_bag_$lang.png"}
{"op":"tap","node":"$HUD/buttons/giftBagBtn"}
{"op":"until","panel":"ShopPanel","timeout":2}
{"op":"wait","seconds":0.5}
{"op":"screenshot","path":"$shots/shop_gift_bag_$lang.png"}
{"op":"quit"}
QA
  play "a$lang" "a$lang.qa" "$lang"
  play "b$lang" "b$lang.qa" "$lang"
  python3 - "nodes_$lang.json" "$src/content/json/$lang.json" <<'PY' || fail "$lang: the shop's texts are not the language file's"
import json, sys
tree = json.load(open(sys.argv[1]))
texts = {e["id"]: e["content"] for e in json.load(open(sys.argv[2]))}
shown = []
def walk(n):
    if n.get("activeInHierarchy") and n.get("text"):
        shown.append(n["text"])
    for c in n.get("children", []):
        walk(c)
walk(tree)
for key in ["UI_Shop_Title", "UI_Shop_TabOffers", "UI_Shop_TabGold", "UI_Shop_Offer_gold_pouch", "UI_Shop_DayOnce"]:
    assert texts[key] in shown, (key, texts[key])
PY
done
for f in welcome_back energy_panel shop_gold shop_offers shop_busy shop_complete daily_gift hud_gift_bag shop_gift_bag; do
  for lang in English ChineseSimplified; do
    [ -s "$shots/${f}_$lang.png" ] || fail "no screenshot $f in $lang"
  done
done
echo "shop screens in both languages: $(ls "$shots" | wc -l) screenshots"
