#!/usr/bin/env bash
# A data folder as a first start of the game writes it, then moved on to a player past the
# guide whose every board item is out of its box (the producers bob).
#   tests/board/past_guide_board.sh GAME DATA-DIR
set -euo pipefail
game=$1
data=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
printf '%s\n' '{"op":"until","state":"MainSceneState","timeout":10}' '{"op":"frames","n":3}' '{"op":"quit"}' >"$tmp/first.qa"
"$game" --headless --fixed-dt 0.0166667 --log-level warn --data-dir "$data" --script "$tmp/first.qa" >/dev/null 2>"$tmp/first.err" ||
  { cat "$tmp/first.err" >&2; echo "FAIL: the first start on $data" >&2; exit 1; }
python3 - "$data/settings.db" <<'PY'
import json, sqlite3, sys
db = sqlite3.connect(sys.argv[1])
board = json.loads(db.execute("select value from settings where key='_isReadConfig'").fetchone()[0])
for column in board:
    for cell in column:
        if cell is not None:
            cell["ShowType"] = 2
put = "insert or replace into settings (key, kind, value) values (?, ?, ?)"
db.execute(put, ("_isReadConfig", 3, json.dumps(board, separators=(",", ":"))))
db.execute(put, ("TutorIndex", 1, 22))
db.execute(put, ("GuideFixedProductionIdNum", 1, 4))
db.commit()
PY
