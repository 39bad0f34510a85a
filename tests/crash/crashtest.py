#!/usr/bin/env python3
"""Crash test: the game killed with SIGKILL in the middle of a played session, again and again.

One data folder is played by a run after a run: the game starts headless (`--script -`), plays a
few moves through the real input path (produce from a producer, merge two equal items, sell from
the tips bar, deliver an order, claim a stage reward) and is killed with SIGKILL at a random moment
of that session (during the start, while a step runs, or right after a step was answered). The next
run restarts it on the same folder.

Every move is checked between consecutive saved states, read from settings.db with sqlite3: the
state before the move and the state after it (a snapshot taken once the step is answered, or the
file as the kill left it). The settings store commits everything a frame wrote in one transaction,
so a move, whose rules all run inside one input event, is either wholly in the file or not at all:

- produce: energy N-1 with the producer's stock one lower (a chest or one-shot producer at its
  last unit gone) and one product of that producer on a cell that was free; or nothing of that.
- merge: the dragged item gone and the target one level up (boxes beside it opened, a bonus item
  placed); never both sources and the result, never neither.
- sell: the item gone and the gold up by its price; or neither.
- deliver: the demanded items gone, "<id>_CompletedState" 1 and the order's reward paid (gold,
  experience, ...); or none of that.
- claim: the stage number one higher and the stage reward paid (or owed in the store, to be paid
  at the next start); or neither.
- decorate: in the flat, a style placed on a spot ("flatDecor") and its price taken from the gold;
  or neither.
Energy and producers recover with time: units due by the clock may come back between any two
states (the due time leaves the front of its list and the count rises by one), and nothing else may
change. A kill right after an answered step must leave exactly the snapshot taken then.

Each restart must reach the board, and the saved board must parse ("_isReadConfig": 7 columns of 8).

Between runs, with the game stopped, the folder is topped up so that every move stays possible
(a producer with stock, a pair to merge, the items of an open order, energy, free cells).

Usage: crashtest.py GAME [--runs N] [--seed S] [--content DIR] [--keep DIR]
Exit 1 on the first broken invariant, with the seed and the run number to replay it.
"""
import argparse
import copy
import json
import math
import os
import random
import selectors
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time

W, H = 7, 8
FIXED_DT = "0.0166667"
PRODUCER_CELL = (3, 4)
TIPS = "MainScene/MainSceneTipsPanel/MoveParent/BottomBand"
ORDER_STRIP = "MainScene/MiniTaskPanel/MoveParent/TopBand/OrderTrans"
TASK_PANEL = "PopUp/TaskPanel/MoveParent"


class Broken(Exception):
    pass


class GameDied(Exception):
    pass


# ------------------------------------------------------------------ rules data

class Rules:
    def __init__(self, content):
        items = json.load(open(os.path.join(content, "mergeitemdata.json"), encoding="utf-8"))
        self.items = {it["id"]: it for it in items}
        self.family_max = {}
        for it in items:
            self.family_max[it["species"]] = max(self.family_max.get(it["species"], 0), it["level"])
        self.stages = {}
        for s in json.load(open(os.path.join(content, "taskGroup.json"), encoding="utf-8")):
            self.stages.setdefault(s["id"], s)
        self.rooms = json.load(open(os.path.join(content, "flat.json"), encoding="utf-8"))["rooms"]

    @staticmethod
    def item_list(text):
        out = []
        for entry in (text or "").split("|"):
            parts = entry.split(":")
            if len(parts) == 2 and parts[0].strip().lstrip("-").isdigit() and parts[1].strip().lstrip("-").isdigit():
                out.append((int(parts[0]), int(parts[1])))
        return out

    def demand(self, order):
        d = {}
        for i, n in self.item_list(order["demandItem"]):
            d.setdefault(i, n)
        return d

    def reward_effect(self, text):
        """What paying an item list adds: gold, diamonds, exp, energy and gifts (ids in order)."""
        eff = {"gold": 0, "diamonds": 0, "exp": 0, "energy": 0, "gifts": []}
        kinds = {"coin": "gold", "diamonds": "diamonds", "exp": "exp", "spirit": "energy"}
        for i, n in self.item_list(text):
            rule = self.items.get(i)
            if not rule:
                continue
            if rule["canuse"]:
                kind, amount = rule["useeffect"].split(":")
                eff[kinds[kind]] += int(amount) * n
            else:
                eff["gifts"] += [i] * n
        return eff

    def production_ids(self, item_id):
        ids = {i for i, _ in self.item_list(self.items[item_id].get("production", ""))}
        return ids | {10401, 10701}  # the guide's fixed products

    def sell_price(self, item_id):
        rule = self.items[item_id]
        if not rule["cansell"]:
            return None
        return int(rule["sellprice"].split(":")[1])

    def new_cell(self, item_id, show_type=2):
        r = self.items[item_id]
        producer = r["iscontainer"]
        data_type = (2 if r["ischest"] else 1 if r["isdisposable"] else 0) if producer else (4 if r["canuse"] else 3)
        c = {"Id": item_id, "Species": r["species"], "Level": r["level"], "MaxLevel": self.family_max[r["species"]],
             "Icon": r["icon"], "ShowType": show_type, "DataType": data_type,
             "CurStock": r["maxstock"] if producer else 0, "MaxStock": 0, "RecoverSpeed": 0, "SpeedUp": 0,
             "RecoverTimeNode": None, "RecoverAllTimeNode": 0, "UseEffect": r["useeffect"] if r["canuse"] else None}
        if data_type == 0:
            c.update(MaxStock=r["maxstock"], RecoverSpeed=r["recoverspeed"], SpeedUp=r["speedup"], RecoverTimeNode=[])
        return c


# ------------------------------------------------------------------ saved state

def read_raw(path):
    """Key -> value of the store as a fresh reader sees it."""
    db = sqlite3.connect(f"file:{path}?mode=ro", uri=True, timeout=5)
    try:
        return {k: v for k, v in db.execute("select key, value from settings")}
    finally:
        db.close()


def read_after_kill(data):
    """The store as the kill left it, read from a copy so the game's own files stay untouched."""
    tmp = tempfile.mkdtemp(prefix="crash-read-")
    try:
        for suffix in ("", "-wal", "-shm"):
            src = os.path.join(data, "settings.db" + suffix)
            if os.path.exists(src):
                shutil.copyfile(src, os.path.join(tmp, "settings.db" + suffix))
        return read_raw(os.path.join(tmp, "settings.db"))
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


def json_value(raw, key, default):
    if key not in raw or raw[key] in (None, ""):
        return default
    try:
        return json.loads(raw[key])
    except (TypeError, ValueError) as e:
        raise Broken(f"saved {key} is not JSON: {e}: {raw[key]!r:.120}")


def parse_board(raw):
    if "_isReadConfig" not in raw:
        raise Broken("no saved board (_isReadConfig)")
    board = json_value(raw, "_isReadConfig", None)
    if not (isinstance(board, list) and len(board) == W and all(isinstance(c, list) and len(c) == H for c in board)):
        raise Broken(f"saved board is not 7 columns of 8: {raw['_isReadConfig']!r:.200}")
    for x in range(W):
        for y in range(H):
            c = board[x][y]
            if c is not None and not (isinstance(c, dict) and isinstance(c.get("Id"), int)):
                raise Broken(f"saved board cell [{x},{y}] is not an item: {c!r}")
    return board


class State:
    """The parts of a saved state the moves touch."""

    def __init__(self, raw):
        self.raw = raw
        self.board = parse_board(raw)
        money = json_value(raw, "_playerMonetaryData", [0, 100])
        self.gold, self.diamonds = int(money[0]), int(money[1])
        self.energy = int(raw.get("_playerStrengthData", 100))
        self.energy_nodes = [int(t) for t in json_value(raw, "_playerRecoverTimeNode", [])]
        lv = json_value(raw, "_playerLevelInfo", [1, 0])
        self.level, self.exp = int(lv[0]), int(lv[1])
        # Until the list first changes the starting gifts are not saved.
        self.gifts = [int(g["id"]) for g in json_value(raw, "curDispathGift", [{"id": 10102}, {"id": 10101}, {"id": 10101}])]
        self.stage = int(raw.get("currentTaskStage", 1))
        self.completed = {k[: -len("_CompletedState")] for k, v in raw.items()
                          if k.endswith("_CompletedState") and v == 1}
        self.owed = Rules.item_list(raw.get("owedRewardItems"))
        self.guide_num = int(raw.get("GuideFixedProductionIdNum", 0))
        self.flat = json_value(raw, "flatDecor", {})

    def cell(self, c):
        return self.board[c[0]][c[1]]

    def cells(self):
        for x in range(W):
            for y in range(H):
                yield (x, y), self.board[x][y]

    def free_cells(self):
        return [c for c, d in self.cells() if d is None]


# ------------------------------------------------------------------ time-driven changes

def popped_front(before, after, appended_max):
    """How many due times left the front of `before` so that the rest starts `after` with at most
    `appended_max` new times after it; None when `after` is no such list."""
    for r in range(len(before) + 1):
        rest = before[r:]
        if after[: len(rest)] == rest and len(after) - len(rest) <= appended_max:
            return r
    return None


def normalise(x, y, allow_energy_append=0, producers_may_spend=()):
    """x with the recoveries that y shows applied (energy points and producer units that came due)."""
    n = copy.deepcopy(x)
    r = popped_front(x.energy_nodes, y.energy_nodes, allow_energy_append)
    if r:
        n.energy += r
        n.energy_nodes = x.energy_nodes[r:]
    for c, d in x.cells():
        e = y.cell(c)
        if not d or not e or d.get("DataType") != 0 or e.get("Id") != d["Id"]:
            continue
        before, after = d.get("RecoverTimeNode") or [], e.get("RecoverTimeNode") or []
        rc = popped_front(before, after, 1 if c in producers_may_spend else 0)
        if rc:
            nd = n.board[c[0]][c[1]]
            nd["CurStock"] += rc
            nd["RecoverTimeNode"] = before[rc:]
    return n


def changed_cells(x, y):
    return {c for c, d in x.cells() if d != y.cell(c)}


def same_player(x, y, what):
    for f in ("gold", "diamonds", "exp", "level", "gifts", "stage", "completed", "owed", "flat"):
        if getattr(x, f) != getattr(y, f):
            raise Broken(f"{what}: {f} changed from {getattr(x, f)} to {getattr(y, f)}")


def check_unchanged(x, y, what):
    """Only time-driven changes between x and y."""
    n = normalise(x, y)
    cells = changed_cells(n, y)
    if cells:
        c = sorted(cells)[0]
        raise Broken(f"{what}: board cell {list(c)} changed from {n.cell(c)} to {y.cell(c)}")
    if (n.energy, n.energy_nodes) != (y.energy, y.energy_nodes):
        raise Broken(f"{what}: energy {n.energy} {n.energy_nodes} became {y.energy} {y.energy_nodes}")
    same_player(n, y, what)


# ------------------------------------------------------------------ moves

class Move:
    kind = "?"

    def lines(self):
        raise NotImplementedError

    def whole(self, x, y):
        """Raises Broken unless y is x with this move wholly done."""
        raise NotImplementedError

    def classify(self, x, y, where, ended=False):
        """'absent' or 'whole'; Broken when the move is half in the saved state. A move played to its
        end (ended) is whole, or 'refused' when the game did not do it (the saved state is then
        checked against the game's own dump). where: what happened, for the message."""
        try:
            self.whole(x, y)
            return "whole"
        except Broken as whole_err:
            try:
                check_unchanged(x, y, self.kind)
                return "absent"
            except Broken as absent_err:
                raise Broken(f"{where}: half saved: not absent ({absent_err}); not whole ({whole_err})")
            if ended:
                return "refused"

    def __str__(self):
        return self.kind


class StartUp(Move):
    """A start: nothing but what came due, and rewards owed by an uncollected reward panel paid."""
    kind = "start"

    def __init__(self, rules):
        self.rules = rules

    def whole(self, x, y):
        if not x.owed:
            check_unchanged(x, y, "start")
            return
        if y.owed:
            raise Broken(f"owed rewards {x.owed} still owed after the start")
        n = normalise(x, y)
        paid(n, y, self.rules.reward_effect("|".join(f"{i}:{c}" for i, c in x.owed)), "owed rewards paid at the start",
             x)
        if changed_cells(n, y) or y.stage != n.stage or y.completed != n.completed:
            raise Broken("the start changed the board or the orders")


class Dismiss(Move):
    """Closing a panel that a move opened on top of the board (a new producer, the energy shop)."""
    kind = "dismiss"

    def __init__(self, panel):
        self.panel = panel

    def lines(self):
        close = f"PopUp/{self.panel}/MoveParent/window/closeBtn"
        return [{"op": "until", "node": close, "timeout": 5}, {"op": "frames", "n": 30}, tap(close),
                {"op": "frames", "n": 40}]

    def whole(self, x, y):
        check_unchanged(x, y, f"closing {self.panel}")

    def __str__(self):
        return f"close {self.panel}"


POPUPS = ("MergeNewContainerPanel", "MoreEnergyPanel")


def consistent(dump, st, what):
    """An answered step's saved state is what the game holds: the frame that changed it committed."""
    for x in range(W):
        for y in range(H):
            d, c = dump["board"][x][y], st.board[x][y]
            if (d is None) != (c is None) or (d and (d["id"], d["showType"], d["curStock"]) !=
                                               (c["Id"], c["ShowType"], c["CurStock"])):
                raise Broken(f"{what}: cell [{x},{y}] is {d} in the game but {c} in the file")
    p = dump["player"]
    for f in ("gold", "diamonds", "energy", "level", "exp", "gifts"):
        if p[f] != getattr(st, f):
            raise Broken(f"{what}: {f} is {p[f]} in the game but {getattr(st, f)} in the file")
    if dump["orders"]["stage"] != st.stage:
        raise Broken(f"{what}: stage {dump['orders']['stage']} in the game but {st.stage} in the file")


def tap_cell(c):
    return {"op": "tap_cell", "cell": list(c)}


def tap(node):
    return {"op": "tap", "node": node}


class Produce(Move):
    kind = "produce"

    def __init__(self, rules, cell, selected):
        self.rules, self.cell, self.selected = rules, cell, selected

    def lines(self):
        out = [] if self.selected == list(self.cell) else [tap_cell(self.cell)]
        return out + [tap_cell(self.cell), {"op": "frames", "n": 30}]

    def whole(self, x, y):
        n = normalise(x, y, allow_energy_append=1, producers_may_spend=(self.cell,))
        p = n.cell(self.cell)
        cells = changed_cells(n, y) - {self.cell}
        if y.energy != n.energy - 1 or len(y.energy_nodes) != len(n.energy_nodes) + 1 or \
                y.energy_nodes[: len(n.energy_nodes)] != n.energy_nodes:
            raise Broken(f"energy {n.energy} {n.energy_nodes[-3:]} -> {y.energy} {y.energy_nodes[-3:]}: "
                         f"not one point spent with its due time")
        q = y.cell(self.cell)
        if p["DataType"] == 0:
            if not q or q["CurStock"] != p["CurStock"] - 1 or q["Id"] != p["Id"]:
                raise Broken(f"energy spent, producer stock {p['CurStock']} -> {q and q['CurStock']}")
            if len(q["RecoverTimeNode"] or []) != len(p["RecoverTimeNode"] or []) + 1 and q["CurStock"] > 0:
                raise Broken(f"producer spent a unit without its recovery time: {q['RecoverTimeNode']}")
        elif p["CurStock"] == 1:
            if q is not None:
                raise Broken(f"one-shot producer at its last unit still on the board: {q}")
        elif not q or q["CurStock"] != p["CurStock"] - 1:
            raise Broken(f"energy spent, chest stock {p['CurStock']} -> {q and q['CurStock']}")
        products = [c for c in cells if n.cell(c) is None and y.cell(c) is not None]
        if len(products) != 1 or len(cells) != 1:
            raise Broken(f"energy spent (N-1) with products on {products} and other changed cells "
                         f"{sorted(cells - set(products))}")
        item = y.cell(products[0])
        if item["Id"] not in self.rules.production_ids(p["Id"]) or item["ShowType"] != 2:
            raise Broken(f"product {item} is not one of {p['Id']}'s")
        same_player(n, y, "produce")

    def __str__(self):
        return f"produce at {list(self.cell)}"


class Merge(Move):
    kind = "merge"

    def __init__(self, rules, a, b):
        self.rules, self.a, self.b = rules, a, b

    def lines(self):
        return [{"op": "drag", "from_cell": list(self.a), "to_cell": list(self.b)}, {"op": "frames", "n": 30}]

    def whole(self, x, y):
        n = normalise(x, y)
        src, dst = n.cell(self.a), n.cell(self.b)
        res = y.cell(self.b)
        merged = bool(res) and res["Id"] == dst["Id"] + 1 and res["ShowType"] == 2
        bonus = self.rules.items[dst["Id"] + 1].get("mergecreatitem", -1) if dst["Id"] + 1 in self.rules.items else -1
        left = y.cell(self.a)
        # The result's bonus item goes to the free cell nearest the result: often the emptied source.
        if left is not None and not (merged and left["Id"] == bonus and left != src):
            if merged:
                raise Broken(f"both the source {left['Id']} and the result {res['Id']} are saved")
            raise Broken(f"the source is still at {list(self.a)}")
        if not merged:
            raise Broken(f"source gone but no result {dst['Id'] + 1} at {list(self.b)}: {res}")
        bx, by = self.b
        bonus_cells = [c for c in changed_cells(n, y) - {self.b} if y.cell(c) and (c == self.a or not n.cell(c))]
        if len(bonus_cells) > 1:
            raise Broken(f"more than one bonus item: {bonus_cells}")
        for c in changed_cells(n, y) - {self.a, self.b}:
            before, after = n.cell(c), y.cell(c)
            near = abs(c[0] - bx) + abs(c[1] - by) == 1
            if near and before and after and before["ShowType"] == 0 and \
                    dict(before, ShowType=1) == after:
                continue  # a box beside the result opened
            if before is None and after and after["Id"] == bonus:
                continue
            raise Broken(f"merge changed cell {list(c)}: {before} -> {after}")
        if src["Id"] != dst["Id"]:
            raise Broken(f"merged unequal items {src['Id']} and {dst['Id']}")
        check_energy_same(n, y, "merge")
        same_player(n, y, "merge")

    def __str__(self):
        return f"merge {list(self.a)} onto {list(self.b)}"


def check_energy_same(n, y, what):
    if (n.energy, n.energy_nodes) != (y.energy, y.energy_nodes):
        raise Broken(f"{what}: energy {n.energy} -> {y.energy}")


class Sell(Move):
    kind = "sell"

    def __init__(self, rules, cell, selected):
        self.rules, self.cell, self.selected = rules, cell, selected

    def lines(self):
        # A tap on a selected ordinary item only describes it again: the tips bar then shows it.
        return [tap_cell(self.cell), {"op": "frames", "n": 5}, tap(f"{TIPS}/cellTips/sellBtn"),
                {"op": "frames", "n": 30}]

    def whole(self, x, y):
        n = normalise(x, y)
        item = n.cell(self.cell)
        price = self.rules.sell_price(item["Id"])
        gone = y.cell(self.cell) is None
        if gone and y.gold == n.gold:
            raise Broken(f"item {item['Id']} sold and the gold not up ({n.gold})")
        if not gone and y.gold != n.gold:
            raise Broken(f"gold up {n.gold} -> {y.gold} and item {item['Id']} still there")
        if y.gold != n.gold + price:
            raise Broken(f"sold {item['Id']} for {y.gold - n.gold}, price {price}")
        if changed_cells(n, y) != {self.cell}:
            raise Broken(f"sell changed cells {sorted(changed_cells(n, y))}")
        check_energy_same(n, y, "sell")
        y2 = copy.copy(y)
        y2.gold = n.gold
        same_player(n, y2, "sell")

    def __str__(self):
        return f"sell {list(self.cell)}"


def open_task_panel():
    return [tap(ORDER_STRIP), {"op": "until", "node": f"{TASK_PANEL}/Window/CloseBtn", "timeout": 5},
            {"op": "frames", "n": 40}]


def close_task_panel():
    return [{"op": "frames", "n": 40}, tap(f"{TASK_PANEL}/Window/CloseBtn"), {"op": "frames", "n": 40}]


def paid(n, y, eff, what, x):
    """y has eff paid on top of n, x before the recoveries: a gain of energy may drop due times
    (all of them at 100 or more), so its count is checked against x, allowing what came due."""
    for f in ("gold", "diamonds", "exp"):
        if getattr(y, f) != getattr(n, f) + eff[f]:
            raise Broken(f"{what}: {f} {getattr(n, f)} -> {getattr(y, f)}, the reward gives {eff[f]}")
    if y.gifts[: len(n.gifts)] != n.gifts or sorted(y.gifts[len(n.gifts):]) != sorted(eff["gifts"]):
        raise Broken(f"{what}: gifts {n.gifts} -> {y.gifts}, the reward gives {eff['gifts']}")
    gain = y.energy - x.energy - eff["energy"]
    if not 0 <= gain <= len(x.energy_nodes):
        raise Broken(f"{what}: energy {x.energy} -> {y.energy}, the reward gives {eff['energy']}")


class Deliver(Move):
    kind = "deliver"

    def __init__(self, rules, order, row, last):
        self.rules, self.order, self.row, self.last = rules, order, row, last

    def lines(self):
        # After the stage's last order the panel stays open for the claim: the strip that opens
        # it is hidden while no order is open.
        after = [{"op": "frames", "n": 60}] if self.last else close_task_panel()
        return open_task_panel() + [tap(self.row + "/CompletedBtn")] + after

    def whole(self, x, y):
        n = normalise(x, y)
        oid = self.order["taskId"]
        if oid not in y.completed:
            raise Broken(f"order {oid}'s items or reward saved without {oid}_CompletedState")
        removed = {}
        for c in changed_cells(n, y):
            before, after = n.cell(c), y.cell(c)
            if before is None or after is not None or before["ShowType"] != 2:
                raise Broken(f"delivery changed cell {list(c)}: {before} -> {after}")
            removed[before["Id"]] = removed.get(before["Id"], 0) + 1
        if removed != self.rules.demand(self.order):
            raise Broken(f"order {oid} delivered ({oid}_CompletedState) but the board lost {removed}, "
                         f"not {self.rules.demand(self.order)}")
        paid(n, y, self.rules.reward_effect(self.order["rewardItem"]), f"order {oid} delivered", x)
        if y.completed != n.completed | {oid} or y.stage != n.stage or y.owed != n.owed:
            raise Broken(f"delivery changed orders {n.completed} -> {y.completed}, stage {n.stage} -> {y.stage}")

    def __str__(self):
        return f"deliver order {self.order['taskId']}"


class Claim(Move):
    kind = "claim"

    def __init__(self, rules, stage, panel_open):
        self.rules, self.stage, self.panel_open = rules, stage, panel_open

    def lines(self):
        return ([] if self.panel_open else open_task_panel()) + [
            tap(f"{TASK_PANEL}/Window/RewardArea/GetRewardBtn"),
            {"op": "until", "panel": "RewardPanel", "timeout": 5}, {"op": "frames", "n": 40},
            tap("PopUp/RewardPanel/MoveParent/window/collectBtn"), {"op": "frames", "n": 40}]

    def whole(self, x, y):
        n = normalise(x, y)
        group = self.rules.stages[f"stage{self.stage}"]
        if y.stage != n.stage + 1:
            raise Broken(f"stage {n.stage} -> {y.stage}")
        eff = self.rules.reward_effect(group["taskGroupItem"])
        owed = Rules.item_list(group["taskGroupItem"])
        if y.owed and y.owed == owed:
            # Owed in the store: paid at the next start.
            same_player(n, _with(y, stage=n.stage, owed=n.owed), "claim (reward owed)")
        else:
            try:
                paid(n, y, eff, f"stage {self.stage} claimed", x)
            except Broken as e:
                raise Broken(f"stage advanced to {y.stage} and its reward neither paid nor owed: {e}")
        if changed_cells(n, y):
            raise Broken(f"claim changed board cells {sorted(changed_cells(n, y))}")

    def __str__(self):
        return f"claim stage {self.stage}"


FLAT = "GameScene/FlatPanel/MoveParent"


class Decorate(Move):
    """In the flat: a style chosen for a spot and placed, paid in gold."""
    kind = "decorate"

    def __init__(self, room, spot, style):
        self.room, self.spot, self.style = room, spot, style

    def lines(self):
        return [tap("MainScene/MainScenePanel/MoveParent/buttons/flatBtn/icon"),
                {"op": "until", "node": f"{FLAT}/tabs/{self.room['id']}", "timeout": 5},
                tap(f"{FLAT}/tabs/{self.room['id']}"), tap(f"{FLAT}/room/spots/{self.spot['id']}"),
                tap(f"{FLAT}/sheet/cards/{self.style['id']}"), tap(f"{FLAT}/sheet/placeBtn"),
                {"op": "frames", "n": 20}, tap(f"{FLAT}/topBar/backBtn"), {"op": "frames", "n": 20}]

    def whole(self, x, y):
        n = normalise(x, y)
        placed = y.flat.get(self.spot["id"]) == self.style["id"]
        if not placed:
            raise Broken(f"{self.spot['id']} holds {y.flat.get(self.spot['id'])}, not {self.style['id']}")
        if y.gold != n.gold - self.style["price"]:
            raise Broken(f"{self.style['id']} placed on {self.spot['id']} and gold {n.gold} -> {y.gold}, "
                         f"price {self.style['price']}")
        if changed_cells(n, y):
            raise Broken(f"decorating changed board cells {sorted(changed_cells(n, y))}")
        check_energy_same(n, y, "decorate")
        same_player(n, _with(y, gold=n.gold, flat=n.flat), "decorate")
        rest = {k: v for k, v in y.flat.items() if k != self.spot["id"]}
        if rest != {k: v for k, v in n.flat.items() if k != self.spot["id"]}:
            raise Broken(f"decorating {self.spot['id']} changed other spots: {n.flat} -> {y.flat}")

    def __str__(self):
        return f"decorate {self.spot['id']} {self.style['id']}"


def plan_decorate(rules, st, rng):
    """A style the player can pay for on a spot of an open room that does not hold it yet."""
    choices = [(r, sp, stl) for r in rules.rooms if st.stage > r["openStage"] for sp in r["spots"]
               for stl in sp["styles"] if stl["price"] <= st.gold and st.flat.get(sp["id"]) != stl["id"]]
    return Decorate(*rng.choice(choices)) if choices else None


def _with(s, **kw):
    t = copy.copy(s)
    for k, v in kw.items():
        setattr(t, k, v)
    return t


# ------------------------------------------------------------------ the game process

class Game:
    def __init__(self, exe, data, err_path):
        self.err = open(err_path, "ab")
        self.proc = subprocess.Popen(
            [exe, "--headless", "--fixed-dt", FIXED_DT, "--log-level", "warn", "--data-dir", data, "--script", "-"],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=self.err, cwd=data)
        self.sel = selectors.DefaultSelector()
        self.sel.register(self.proc.stdout, selectors.EVENT_READ)
        self.buf = b""

    def send(self, op):
        try:
            self.proc.stdin.write((json.dumps(op) + "\n").encode())
            self.proc.stdin.flush()
        except BrokenPipeError:
            raise GameDied(f"the game ended before {op}")

    def answer(self, timeout=60):
        end = time.monotonic() + timeout
        while b"\n" not in self.buf:
            left = end - time.monotonic()
            if left <= 0:
                raise GameDied("no answer within the time-out")
            if self.sel.select(left):
                chunk = os.read(self.proc.stdout.fileno(), 65536)
                if not chunk:
                    raise GameDied(f"the game ended (exit {self.proc.wait()})")
                self.buf += chunk
        line, self.buf = self.buf.split(b"\n", 1)
        return json.loads(line)

    def run(self, op, timeout=60):
        self.send(op)
        a = self.answer(timeout)
        if op["op"] not in ("dump", "dump_nodes") and not a.get("ok"):
            self.send({"op": "dump"})
            panels = self.answer().get("panels")
            raise Broken(f"step {json.dumps(op)} failed: {a.get('error')} (panels shown: {panels})")
        return a

    def kill(self):
        if self.proc.poll() is None:
            os.kill(self.proc.pid, signal.SIGKILL)
        self.proc.wait()
        self.close()

    def close(self):
        self.sel.close()
        for f in (self.proc.stdin, self.proc.stdout):
            try:
                f.close()
            except OSError:
                pass
        self.err.close()


# ------------------------------------------------------------------ the data folder

def put(db, key, value):
    kind = 1 if isinstance(value, int) else 3
    if kind == 3 and not isinstance(value, str):
        value = json.dumps(value, separators=(",", ":"))
    db.execute("insert or replace into settings (key, kind, value) values (?, ?, ?)", (key, kind, value))


def top_up(data, rules, rng):
    """With the game stopped: keeps every move possible. Returns what was changed."""
    path = os.path.join(data, "settings.db")
    s = State(read_raw(path))
    board = s.board
    done = []
    db = sqlite3.connect(path)
    try:
        put(db, "TutorIndex", 22)
        if s.guide_num < 4:
            put(db, "GuideFixedProductionIdNum", 4)
        p = board[PRODUCER_CELL[0]][PRODUCER_CELL[1]]
        if not p or p["Id"] != 10104 or p["ShowType"] != 2 or p["CurStock"] < 3:
            board[PRODUCER_CELL[0]][PRODUCER_CELL[1]] = rules.new_cell(10104)
            board[PRODUCER_CELL[0]][PRODUCER_CELL[1]]["CurStock"] = 15
            done.append("producer")
        free = [c for c, d in s.cells() if d is None]
        if len(free) < 14:
            taken = [c for c, d in s.cells() if d is not None and c != PRODUCER_CELL]
            for c in rng.sample(taken, min(len(taken), 20 - len(free))):
                board[c[0]][c[1]] = None
            done.append("cleared cells")
        if s.stage > 10:
            for k in list(s.raw):
                if k.endswith("_CompletedState") or (k.startswith("stage") and k[5:].isdigit()):
                    db.execute("delete from settings where key = ?", (k,))
            put(db, "currentTaskStage", 1)
            s.stage, s.completed = 1, set()
            done.append("stages again")

        def free_cell():
            cells = [(x, y) for x in range(W) for y in range(H) if board[x][y] is None]
            return rng.choice(cells)

        def place(item_id):
            c = free_cell()
            board[c[0]][c[1]] = rules.new_cell(item_id)

        def count(item_id):
            return sum(1 for col in board for d in col if d and d["Id"] == item_id and d["ShowType"] == 2)

        if not find_pair(board):
            place(10101)
            place(10101)
            done.append("a pair")
        if not any(d and d["ShowType"] == 2 and rules.sell_price(d["Id"]) for col in board for d in col):
            place(10401)
            done.append("a sellable item")
        group = rules.stages.get(f"stage{s.stage}")
        open_orders = [t for t in group["taskList"] if t["taskId"] not in s.completed] if group else []
        if group and not open_orders:
            # Killed between the stage's last delivery and its claim: the strip that opens the
            # order panel is hidden without open orders, so the player cannot claim it any more.
            # Reopen the last order to carry on.
            last = group["taskList"][-1]
            db.execute("delete from settings where key = ?", (f"{last['taskId']}_CompletedState",))
            s.completed.discard(last["taskId"])
            open_orders = [last]
            done.append(f"stage {s.stage} unclaimable (no strip): order {last['taskId']} reopened")
        if open_orders:
            order = open_orders[0]
            for item_id, n in rules.demand(order).items():
                for _ in range(n - count(item_id)):
                    place(item_id)
            done.append(f"items of order {order['taskId']}")
        if s.gold < 60:
            # Enough for a few decorations of the flat.
            put(db, "_playerMonetaryData", [s.gold + 200, s.diamonds])
            done.append("gold")
        if s.energy < 10:
            put(db, "_playerStrengthData", 100)
            put(db, "_playerRecoverTimeNode", [])
            done.append("energy")
        put(db, "_isReadConfig", board)
        db.commit()
    finally:
        db.close()
    return done


def find_pair(board):
    seen = {}
    for x in range(W):
        for y in range(H):
            d = board[x][y]
            if d and d["ShowType"] == 2 and d["DataType"] in (3, 4) and d["Level"] != d["MaxLevel"]:
                if d["Id"] in seen:
                    return seen[d["Id"]], (x, y)
                seen[d["Id"]] = (x, y)
    return None


# ------------------------------------------------------------------ one run

def plan_move(rules, st, dump, rng, done_kinds, panel_open):
    """The next move the state allows, preferring kinds this run has not played yet."""
    selected = dump.get("selected")
    if panel_open:
        return Claim(rules, st.stage, True)
    options = []
    p = st.cell(PRODUCER_CELL)
    if p and p["Id"] == 10104 and p["CurStock"] > 1 and st.energy > 0 and st.free_cells():
        options.append(Produce(rules, PRODUCER_CELL, selected))
    pair = find_pair(st.board)
    if pair:
        options.append(Merge(rules, pair[0], pair[1]))
    group = rules.stages.get(f"stage{st.stage}")
    open_orders = [t for t in group["taskList"] if t["taskId"] not in st.completed] if group else []
    ready = dump.get("orders", {}).get("ready") or []
    sellable = [c for c, d in st.cells() if d and d["ShowType"] == 2 and rules.sell_price(d["Id"])
                and d["Id"] not in {i for t in open_orders for i in rules.demand(t)}]
    if sellable:
        options.append(Sell(rules, rng.choice(sellable), selected))
    decorate = plan_decorate(rules, st, rng)
    if decorate:
        options.append(decorate)
    if ready:
        displayed = dump["orders"]["displayed"]
        oid = ready[0]
        order = next(t for t in open_orders if t["taskId"] == oid)
        row = f"{TASK_PANEL}/Window/List/Content/TaskPanelCell{displayed.index(oid) + 1}"
        options.append(Deliver(rules, order, row, len(open_orders) == 1))
    if not options:
        return None
    fresh = [m for m in options if m.kind not in done_kinds]
    return rng.choice(fresh or options)


class Run:
    def __init__(self, args, rules, n, rng):
        self.args, self.rules, self.n, self.rng = args, rules, n, rng
        self.data = args.data
        self.moves = []

    def snapshot(self):
        return State(read_raw(os.path.join(self.data, "settings.db")))

    def play(self):
        """One run; returns a line of what happened and its kind. Raises Broken."""
        self.game = None
        try:
            return self._play()
        finally:
            if self.game:
                self.game.kill()

    def _play(self):
        rng, rules = self.rng, self.rules
        topped = top_up(self.data, rules, rng)
        before = State(read_after_kill(self.data))
        mode = rng.choices(["boot", "during", "after"], [1, 6, 2])[0]
        kill_line = rng.randrange(1, 14)
        game = self.game = Game(self.args.game, self.data, os.path.join(self.args.work, "game.err"))
        started = time.monotonic()
        if mode == "boot":
            delay = rng.uniform(0, self.args.boot_seconds)
            time.sleep(delay)
            game.kill()
            after = State(read_after_kill(self.data))
            verdict = StartUp(rules).classify(before, after, f"killed {delay * 1000:.0f} ms into the start")
            return f"killed {delay * 1000:.0f} ms into the start: {verdict if before.owed else 'unchanged'}", \
                "killed while starting"
        try:
            game.run({"op": "until", "state": "MainSceneState", "timeout": 20})
        except (GameDied, Broken) as e:
            game.kill()
            raise Broken(f"restart did not reach the board: {e}")
        self.args.boot_seconds = max(self.args.boot_seconds * 0.9, time.monotonic() - started)
        game.run({"op": "frames", "n": 10})
        s = self.snapshot()
        StartUp(rules).classify(before, s, "the start", True)
        line_no, kinds, durations, panel_open = 0, set(), [], False
        outcome = None
        while outcome is None:
            dump = game.run({"op": "dump"})
            consistent(dump, s, f"after {self.moves[-1][0] if self.moves else 'the start'}")
            popup = next((p for p in dump.get("panels", []) if p in POPUPS), None)
            move = Dismiss(popup) if popup else plan_move(rules, s, dump, rng, kinds, panel_open)
            if move is None:
                game.kill()
                outcome, verdict = "no move left; killed after the last step", "no move"
                break
            kinds.add(move.kind)
            x = s
            lines = move.lines()
            for i, op in enumerate(lines):
                line_no += 1
                if line_no == kill_line and mode == "during":
                    mean = sum(durations) / len(durations) if durations else 0.002
                    delay = rng.uniform(0, 2 * mean)
                    game.send(op)
                    time.sleep(delay)
                    game.kill()
                    where = f"killed {delay * 1e3:.2f} ms into step {i + 1}/{len(lines)} ({op['op']}) of {move}"
                    a = State(read_after_kill(self.data))
                    verdict = move.classify(x, a, where)
                    self.moves.append((str(move), verdict))
                    outcome = f"{where}: {verdict}"
                    break
                t0 = time.perf_counter()
                game.run(op)
                durations.append(time.perf_counter() - t0)
                if line_no == kill_line and mode == "after":
                    snap = self.snapshot()
                    game.kill()
                    a = State(read_after_kill(self.data))
                    if a.raw != snap.raw:
                        diff = sorted(k for k in set(a.raw) | set(snap.raw) if a.raw.get(k) != snap.raw.get(k))
                        raise Broken(f"killed after an answered step of {move}: the file lost {diff}")
                    where = f"killed after step {i + 1}/{len(lines)} ({op['op']}) of {move}"
                    verdict = move.classify(x, a, where) if i < len(lines) - 1 else move.classify(x, a, where, True)
                    self.moves.append((str(move), verdict))
                    outcome = f"{where}: {verdict}"
                    break
            else:
                s = self.snapshot()
                verdict = move.classify(x, s, f"{move} played to its end", True)
                self.moves.append((str(move), verdict))
                panel_open = isinstance(move, Deliver) and move.last
        if topped:
            outcome += f" (topped up: {', '.join(topped)})"
        played = ", ".join(m if v == "whole" else f"{m} ({v})" for m, v in self.moves[:-1])
        killed = self.moves[-1][0].split(" ")[0] if self.moves and verdict != "no move" else "-"
        return f"{played or '-'} | {outcome}", f"{killed} {mode} step: {verdict}"


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("game")
    ap.add_argument("--runs", type=int, default=int(os.environ.get("CRASH_RUNS", "200")))
    ap.add_argument("--seed", type=int, default=None)
    ap.add_argument("--content", default=os.path.join(os.path.dirname(__file__), "..", "..", "content", "json"))
    ap.add_argument("--keep", default=None, help="folder for the data folder and the game's log (kept)")
    args = ap.parse_args()
    args.game = os.path.abspath(args.game)
    seed = args.seed if args.seed is not None else int.from_bytes(os.urandom(4), "little")
    rules = Rules(args.content)
    args.work = args.keep or tempfile.mkdtemp(prefix="crashtest-")
    os.makedirs(args.work, exist_ok=True)
    args.data = os.path.join(args.work, "data")
    args.boot_seconds = 1.0
    print(f"crash test: {args.runs} runs, seed {seed} (replay: --seed {seed}), folder {args.work}", flush=True)

    # A first start writes the store; the player is then past the guide.
    os.makedirs(args.data, exist_ok=True)
    g = Game(args.game, args.data, os.path.join(args.work, "game.err"))
    g.run({"op": "until", "state": "MainSceneState", "timeout": 20})
    g.run({"op": "frames", "n": 5})
    g.send({"op": "quit"})
    g.proc.wait(timeout=30)
    g.close()

    counts = {}
    failed = None
    t0 = time.monotonic()
    for n in range(1, args.runs + 1):
        rng = random.Random(f"{seed}-{n}")
        run = Run(args, rules, n, rng)
        try:
            line, key = run.play()
        except Broken as e:
            failed = f"run {n}: BROKEN: {e}"
            print(failed, flush=True)
            break
        print(f"run {n}: {line}", flush=True)
        counts[key] = counts.get(key, 0) + 1
    if failed is None:
        # The last kill too must be followed by a start that reaches the board.
        g = Game(args.game, args.data, os.path.join(args.work, "game.err"))
        try:
            g.run({"op": "until", "state": "MainSceneState", "timeout": 20})
            parse_board(read_raw(os.path.join(args.data, "settings.db")))
        except (GameDied, Broken) as e:
            failed = f"final restart: BROKEN: {e}"
            print(failed, flush=True)
        g.kill()
    elapsed = time.monotonic() - t0
    summary = ", ".join(f"{k} {v}" for k, v in sorted(counts.items()))
    print(f"summary: {sum(counts.values())} runs killed in {elapsed:.1f} s, seed {seed}: {summary}")
    if failed:
        print(f"FAILED ({failed}); replay with --seed {seed}; the game's log: {args.work}/game.err", file=sys.stderr)
        return 1
    if not args.keep:
        shutil.rmtree(args.work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
