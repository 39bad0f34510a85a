#!/usr/bin/env bash
# The shop through the real input path, for a player past the guide with 5 diamonds: the energy
# panel's "not enough" leads to the shop; a bundle bought (billing outcome complete) shows the
# store working, then raises the HUD's diamonds once; the once-only offer is gone after buying
# and after a restart; the day-once offer is back the next game-clock day; gold buys energy and
# an item; a cancelled, a failed and a deferred purchase change nothing and each says so.
set -euo pipefail
source "$(dirname "$0")/common.sh" "$1" "$2" shop_play
first_start p
seed p TutorIndex=22 '_playerMonetaryData=[0,5]'

cat >buy.qa <<QA
{"op":"until","state":"MainSceneState","timeout":10}
{"op":"wait","seconds":0.5}
{"op":"tap","node":"$HUD/strength"}
{"op":"until","panel":"MoreEnergyPanel","timeout":2}
{"op":"wait","seconds":0.4}
{"op":"tap","node":"PopUp/MoreEnergyPanel/MoveParent/window/diamondBtn"}
{"op":"until","panel":"DiamondsShortPanel","timeout":2}
{"op":"wait","seconds":0.4}
{"op":"tap","node":"PopUp/DiamondsShortPanel/MoveParent/window/shopBtn"}
{"op":"until","panel":"ShopPanel","timeout":2}
{"op":"expect","path":"shop.reason","equals":"diamonds_short"}
{"op":"expect","path":"shop.tab","equals":"offers"}
{"op":"expect","path":"shop.featured","equals":"housewarming"}
{"op":"expect","path":"shop.offers","equals":["daily_teapot","gold_pouch","gold_chest","gem_handful","gem_vase"]}
# A bundle of 60 diamonds: the store works for a while, a second tap meanwhile buys nothing more.
{"op":"tap","node":"$SHOP/offers/grid/gem_handful/buyBtn"}
{"op":"expect","path":"shop.busy","equals":true}
{"op":"wait","seconds":0.1}
{"op":"tap","x":700,"y":1200}
{"op":"expect","path":"player.diamonds","equals":5}
# The store answers after 1.5 s; the diamonds fly to the HUD's counter, which counts them on landing.
{"op":"wait","seconds":2.5}
{"op":"expect","path":"shop.busy","equals":false}
{"op":"expect","path":"shop.notice","equals":"UI_Shop_Complete"}
{"op":"expect","path":"player.diamonds","equals":65}
{"op":"expect","path":"hud.diamonds","equals":"65"}
{"op":"wait","seconds":3}
{"op":"expect","path":"hud.diamonds","equals":"65"}
# The once-only housewarming bundle: bought, then gone.
{"op":"tap","node":"$SHOP/offers/featured/buyBtn"}
{"op":"wait","seconds":2.5}
{"op":"expect","path":"shop.notice","equals":"UI_Shop_Complete"}
{"op":"expect","path":"player.gold","equals":1000}
{"op":"expect","path":"player.diamonds","equals":165}
{"op":"expect","path":"hud.gold","equals":"1000"}
{"op":"expect","path":"shop.featured","equals":null}
# Gold buys energy and a seed pouch (a pending gift); no producer rests, so there is none to wake.
{"op":"wait","seconds":3}
{"op":"tap","node":"$SHOP/tabGold"}
{"op":"wait","seconds":0.4}
{"op":"expect","path":"shop.tab","equals":"gold"}
{"op":"expect","path":"shop.gold","equals":["energy_25","energy_100","wake_producer","seed_pouch","bright_stars","gift_box","storage_slot"]}
# A quick second tap buys nothing more.
{"op":"tap","node":"$SHOP/gold/grid/energy_25/buyBtn"}
{"op":"wait","seconds":0.1}
{"op":"tap","node":"$SHOP/gold/grid/energy_25/buyBtn"}
{"op":"wait","seconds":0.2}
{"op":"expect","path":"shop.notice","equals":"UI_Shop_Bought"}
{"op":"expect","path":"player.gold","equals":940}
{"op":"expect","path":"player.energy","equals":125}
{"op":"wait","seconds":3}
{"op":"tap","node":"$SHOP/gold/grid/seed_pouch/buyBtn"}
{"op":"wait","seconds":0.2}
{"op":"expect","path":"player.gold","equals":850}
{"op":"expect","path":"player.gifts","equals":[10102,10101,10101,30201]}
{"op":"wait","seconds":3}
{"op":"tap","node":"$SHOP/gold/grid/wake_producer/buyBtn"}
{"op":"wait","seconds":0.2}
{"op":"expect","path":"shop.notice","equals":"UI_Shop_NoResting"}
{"op":"expect","path":"player.gold","equals":850}
{"op":"quit"}
QA
play p buy.qa English

# After a restart the once-only offer stays gone; the others are there.
cat >again.qa <<QA
{"op":"until","state":"MainSceneState","timeout":10}
{"op":"wait","seconds":0.5}
{"op":"tap","node":"$HUD/diamond"}
{"op":"until","panel":"ShopPanel","timeout":2}
{"op":"expect","path":"shop.reason","equals":"hud_diamonds"}
{"op":"expect","path":"shop.featured","equals":null}
{"op":"expect","path":"shop.offers","equals":["daily_teapot","gold_pouch","gold_chest","gem_handful","gem_vase"]}
{"op":"expect","path":"player.gold","equals":850}
{"op":"expect","path":"player.diamonds","equals":165}
# The day-once teapot deal: gone once bought today, back when the game clock reaches tomorrow.
{"op":"tap","node":"$SHOP/offers/grid/daily_teapot/buyBtn"}
{"op":"wait","seconds":2}
{"op":"expect","path":"player.gold","equals":1150}
{"op":"expect","path":"player.diamonds","equals":185}
{"op":"expect","path":"shop.offers","equals":["gold_pouch","gold_chest","gem_handful","gem_vase"]}
{"op":"clock","advance_ms":86400000}
{"op":"wait","seconds":0.5}
{"op":"expect","path":"shop.offers","equals":["daily_teapot","gold_pouch","gold_chest","gem_handful","gem_vase"]}
{"op":"quit"}
QA
play p again.qa English
[[ "$(setting p Purchase_OnlyOnce_housewarming)" == 1 ]] || fail "no once-only key after the purchase"

# Cancelled, declined and deferred purchases: nothing changes, and the shop says which.
for outcome in cancel:UI_Shop_Cancelled fail:UI_Shop_Failed defer:UI_Shop_Deferred; do
  cat >"${outcome%%:*}.qa" <<QA
{"op":"until","state":"MainSceneState","timeout":10}
{"op":"wait","seconds":0.5}
{"op":"tap","node":"$HUD/coin"}
{"op":"until","panel":"ShopPanel","timeout":2}
{"op":"expect","path":"shop.tab","equals":"gold"}
{"op":"tap","node":"$SHOP/tabOffers"}
{"op":"wait","seconds":0.4}
{"op":"tap","node":"$SHOP/offers/grid/gold_pouch/buyBtn"}
{"op":"expect","path":"shop.busy","equals":true}
{"op":"wait","seconds":2}
{"op":"expect","path":"shop.busy","equals":false}
{"op":"expect","path":"shop.notice","equals":"${outcome#*:}"}
{"op":"expect","path":"player.gold","equals":1150}
{"op":"expect","path":"hud.gold","equals":"1150"}
{"op":"expect","path":"player.diamonds","equals":185}
{"op":"quit"}
QA
  play p "${outcome%%:*}.qa" English --set "billingOutcome=${outcome%%:*}"
done
[[ -z "$(setting p IAP_PendingPurchase)" ]] || fail "a purchase is left pending"
echo "shop: not enough diamonds -> shop, bundle once, once-only gone for good, gold spent, cancel/fail/defer told"
