"""Checks the dumps of play_through.test.sh: d00 .. d14 in one session, d15 after the restart.

Usage: play_through_check.py RUN_DIR CONTENT_JSON_DIR
"""
import json
import os
import sys
from collections import Counter

run, content = sys.argv[1], sys.argv[2]
d = [json.load(open(os.path.join(run, f"d{i:02d}.json"))) for i in range(16)]


def nodes(i):
    return json.load(open(os.path.join(run, f"n{i:02d}.json")))


def node(tree, path):
    """The active node at a canvas path (the first active one of each name), or None."""
    cur = tree
    for part in path.split("/"):
        cur = next((c for c in cur.get("children", []) if c["name"] == part and c["activeInHierarchy"]), None)
        if cur is None:
            return None
    return cur


need = {int(r["level"]): r["exp"] for r in json.load(open(os.path.join(content, "playerLv.json")))}
stages = {s["id"]: s for s in json.load(open(os.path.join(content, "taskGroup.json")))}
demand = {t["taskId"]: {int(a): int(b) for a, b in (e.split(":") for e in t["demandItem"].split("|"))}
          for s in stages.values() for t in s["taskList"]}
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


# After every step the HUD reads what the player has.
for i, dump in enumerate(d):
    p, h = dump["player"], dump["hud"]
    want = {"level": str(p["level"]), "exp": f"{p['exp']}/{need[p['level']]}",
            "energy": str(p["energy"]) if p["energy"] > 0 else None, "gold": str(p["gold"]),
            "diamonds": str(p["diamonds"]), "gifts": f"X{len(p['gifts'])}" if p["gifts"] else None}
    for k, v in want.items():
        check(h.get(k) == v, f"d{i:02d}: hud {k} is {h.get(k)!r}, the player has {v!r}")


def free_counts(dump):
    return Counter(c["id"] for col in dump["board"] for c in col if c and c["showType"] == 2)


def player_delta(a, b):
    return {k: d[b]["player"][k] - d[a]["player"][k] for k in ("gold", "diamonds", "energy", "exp", "level")}


# 1. Produce: the first tap only selects, the second spends one energy and places a product.
check(d[1]["selected"] == [3, 4] and d[1]["player"]["energy"] == d[0]["player"]["energy"], "the first tap produced")
check(d[2]["player"]["energy"] == d[0]["player"]["energy"] - 1, "producing did not cost one energy")
check(d[2]["board"][3][4]["curStock"] == 4, "the producer's stock did not fall to 4")
product = d[2]["board"][3][3]
# What 10104 may produce, as the catalogue says ("id:weight|id:weight").
rows = json.load(open(os.path.join(content, "mergeitemdata.json"), encoding="utf-8-sig"))
made = {int(p.split(":")[0]) for r in rows if str(r.get("id")) == "10104" for p in str(r.get("production", "")).split("|") if p}
check(bool(made), "the catalogue has no production for 10104")
check(d[0]["board"][3][3] is None and product and product["id"] in made,
      f"no product of 10104 on [3,3]: {product} (it makes {sorted(made)})")

# 2. Merge: [1,4] onto [2,5] makes one 10102.
check(d[3]["board"][1][4] is None and d[3]["board"][2][5]["id"] == 10102, "the two 10101 did not merge")
check(free_counts(d[3])[10102] == free_counts(d[2])[10102] + 1, "no new 10102 on the board")

# 3. Sell: the tips bar describes the 10102 and sells it for its price.
n4 = nodes(4)
tips = "MainScene/MainSceneTipsPanel/MoveParent/BottomBand/cellTips"
check(d[4]["selected"] == [1, 6], "the tap did not select [1,6]")
check(node(n4, tips + "/sellBtn") is not None, "the tips bar shows no sell button")
check((node(n4, tips + "/sellBtn/sellContent") or {}).get("text") == "2", "the sell button does not show 2 gold")
check(bool((node(n4, tips + "/nameLbl") or {}).get("text")), "the tips bar names no item")
check(d[5]["board"][1][6] is None, "the sold item stayed on the board")
check(player_delta(4, 5) == {"gold": 2, "diamonds": 0, "energy": 0, "exp": 0, "level": 0},
      f"selling changed {player_delta(4, 5)}")

# 4. The order panel; the first card delivered: its items leave, its reward is paid, the bar grows.
win = "PopUp/TaskPanel/MoveParent/Window"
check("TaskPanel" in d[6]["panels"], "the strip did not open the order panel")


def bar(i):
    fill = node(nodes(i), win + "/ProgressArea/Bar/Fill")
    label = node(nodes(i), win + "/ProgressArea/Bar/Label")
    return (fill["rect"]["w"] if fill else None), (label or {}).get("text")


def delivered(a, b):
    gone = [t for t in d[a]["orders"]["displayed"] if t not in d[b]["orders"]["displayed"]]
    if len(gone) != 1:
        failures.append(f"d{b:02d}: {len(gone)} orders left the list: {gone}")
        return
    before, after = free_counts(d[a]), free_counts(d[b])
    for item, count in demand[gone[0]].items():
        check(before[item] - after[item] == count, f"order {gone[0]}: {before[item] - after[item]} of {item} left")


first = d[6]["orders"]["displayed"][0]
delivered(6, 7)
check(d[7]["orders"]["displayed"][0] != first, "the first card is still the delivered order")
check(bar(6) == (0, "0/2"), f"the stage bar before delivering: {bar(6)}")
check(bar(7)[1] == "1/2" and abs(bar(7)[0] - 355) < 1, f"the stage bar after one order: {bar(7)}")
# Order rewards are paid at once: 20101 (exp:2) and two 20301 (coin:5).
check(player_delta(6, 7) == {"gold": 10, "diamonds": 0, "energy": 0, "exp": 2, "level": 0},
      f"the first order paid {player_delta(6, 7)}")

# 5. The second order, the stage reward claimed in the reward panel and collected.
delivered(7, 8)
check(d[8]["orders"]["displayed"] == [] and d[8]["orders"]["stage"] == 1, f"after two orders: {d[8]['orders']}")
check(bar(8) == (710, "2/2"), f"the full stage bar: {bar(8)}")
check(node(nodes(8), win + "/RewardArea/GetRewardBtn") is not None, "no claim button with every order done")
check("RewardPanel" in d[9]["panels"] and "TaskPanel" not in d[9]["panels"], f"after the claim: {d[9]['panels']}")
check(d[9]["orders"]["stage"] == 2, "the claim did not move on to stage 2")
cells = [c for c in node(nodes(9), "PopUp/RewardPanel/MoveParent/window/rewardGrid/row0")["children"]
         if c["activeInHierarchy"]]
# Consumables show what they give: 20103 (exp:12), two 20401 (diamonds:2), two 20201 (spirit:3).
check(sorted(c["children"][1]["text"] for c in cells) == ["+12", "+4", "+6"], "the reward panel lists 3 rewards")
check(player_delta(8, 9) == {"gold": 0, "diamonds": 0, "energy": 0, "exp": 0, "level": 0}, "paid before collecting")
# 20103 (exp:12), two 20401 (diamonds:2), two 20201 (spirit:3).
check(player_delta(9, 10) == {"gold": 0, "diamonds": 4, "energy": 6, "exp": 12, "level": 0},
      f"collecting the stage reward paid {player_delta(9, 10)}")
check("RewardPanel" not in d[10]["panels"], "the reward panel stayed after collecting")

# 6. Level 1 full (16 of 16, earned in play): claimed through the level panel and the reward panel.
lvl = "PopUp/LevelRewardPanel/MoveParent/window"
check(d[10]["player"]["level"] == 1 and d[10]["player"]["exp"] == 16, f"not 16 of 16: {d[10]['player']}")
check("LevelRewardPanel" in d[11]["panels"], "the HUD's level area did not open the level panel")
check((node(nodes(11), lvl + "/bar/levelExpLbl") or {}).get("text") == "16/16", "the level panel does not show 16/16")
check(abs(node(nodes(11), lvl + "/bar/levelFill")["rect"]["w"] - 762) < 1, "the level bar is not full")
check("RewardPanel" in d[12]["panels"], "claiming the level did not show the reward panel")
check(d[12]["player"]["level"] == 2 and d[12]["player"]["exp"] == 0, f"after the claim: {d[12]['player']}")
# The claim is celebrated, and the claimed panel makes way rather than showing level 2 greyed.
check("LevelUpPanel" in d[12]["panels"], f"no celebration of the new level: {d[12]['panels']}")
check((node(nodes(12), "Tips/LevelUpPanel/MoveParent/badge/levelLbl") or {}).get("text") == "2",
      "the celebration does not show level 2")
check("LevelRewardPanel" not in d[12]["panels"], "the claimed level panel stayed behind the rewards")
# 10201 is a gift, three 20301 are 15 gold.
check(player_delta(12, 13) == {"gold": 15, "diamonds": 0, "energy": 0, "exp": 0, "level": 0},
      f"collecting the level reward paid {player_delta(12, 13)}")
check(d[13]["player"]["gifts"] == d[12]["player"]["gifts"] + [10201], "the level's gift is not pending")
check("RewardPanel" not in d[13]["panels"] and "LevelRewardPanel" not in d[13]["panels"],
      f"after collecting: {d[13]['panels']}")
check("LevelUpPanel" not in d[14]["panels"], "the celebration stayed")

# 7. The same game after leaving and coming back.
for key in ("board", "player", "orders", "tutorIndex"):
    check(d[15][key] == d[14][key], f"after the restart {key} differs")

if failures:
    print("\n".join(failures), file=sys.stderr)
    sys.exit(1)
