#!/usr/bin/env bash
# The board screen opens the tips bar, describing nothing, for a player past the guide, and
# keeps it closed for a new player (the guide opens it later).
set -u
game="$1"
build="$2"
work="$(mktemp -d "${build}/tips_past_guide.XXXXXX")"
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
cd "$work"
mkdir -p past new
python3 - <<'PY' || fail "could not prepare the settings store"
import sqlite3
db = sqlite3.connect("past/settings.db")
db.execute("CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value)")
db.execute("INSERT OR REPLACE INTO settings VALUES ('TutorIndex', 1, 22)")
db.commit()
PY
cat > look.qa <<'QA'
{"op":"until","state":"MainSceneState","timeout":10}
{"op":"wait","seconds":0.5}
{"op":"dump","path":"state.json"}
{"op":"dump_nodes","path":"nodes.json"}
{"op":"quit"}
QA
for who in past new; do
  (cd "$who" && "$game" --headless --fixed-dt 0.0166667 --data-dir "$work/$who" --language English \
    --script ../look.qa >/dev/null 2>err) || fail "$who: the game exited $?: $(grep -v '^\[20' "$who/err")"
done
python3 - <<'PY' || fail "the tips bar is not what the start shows"
import json
def find(node, path):
    for step in path:
        node = next((c for c in node.get("children", []) if c["name"] == step), None)
        if node is None:
            return None
    return node
past = json.load(open("past/state.json"))
assert past["tutorIndex"] == 22, past["tutorIndex"]
assert "MainSceneTipsPanel" in past["panels"], past["panels"]
tips = find(json.load(open("past/nodes.json")), ["MainScene", "MainSceneTipsPanel", "MoveParent", "BottomBand", "cellTips"])
assert tips and tips["activeInHierarchy"], "the bar is not on screen"
desc = find(tips, ["descriptionLbl"])
assert desc["text"] == "Tap an item on the board to see what it is.", desc["text"]
assert not find(tips, ["sellBtn"])["activeInHierarchy"], "a sell button with nothing selected"
new = json.load(open("new/state.json"))
assert "MainSceneTipsPanel" not in new["panels"], new["panels"]
PY
echo "ok"
