#!/usr/bin/env bash
# A player past the guide starts the game: the order strip is on the board screen, a tap on it
# opens the order list, whose close button closes it again.
set -euo pipefail
game=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

printf '%s\n' '{"op":"until","state":"MainSceneState","timeout":10}' '{"op":"frames","n":5}' '{"op":"quit"}' > "$work/first.qa"
"$game" --headless --fixed-dt 0.0166667 --log-level warn --data-dir "$work/data" --script "$work/first.qa"
python3 - "$work/data/settings.db" <<'PY'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
db.execute("insert or replace into settings values('TutorIndex', 1, 22)")
db.commit()
PY

cat > "$work/again.qa" <<QA
{"op":"until","state":"MainSceneState","timeout":10}
{"op":"frames","n":20}
{"op":"dump","path":"$work/strip.json"}
{"op":"tap","node":"MainScene/MiniTaskPanel/MoveParent/TopBand/OrderTrans"}
{"op":"frames","n":30}
{"op":"dump","path":"$work/open.json"}
{"op":"tap","node":"PopUp/TaskPanel/MoveParent/Window/CloseBtn"}
{"op":"frames","n":30}
{"op":"dump","path":"$work/closed.json"}
QA
"$game" --headless --fixed-dt 0.0166667 --log-level warn --data-dir "$work/data" --script "$work/again.qa"

python3 - "$work" <<'PY'
import json, sys
d = lambda n: json.load(open(f"{sys.argv[1]}/{n}.json"))
assert "MiniTaskPanel" in d("strip")["panels"], d("strip")["panels"]
assert "TaskPanel" not in d("strip")["panels"]
assert "TaskPanel" in d("open")["panels"], d("open")["panels"]
assert "TaskPanel" not in d("closed")["panels"], d("closed")["panels"]
assert "MiniTaskPanel" in d("closed")["panels"]
PY
