#!/usr/bin/env bash
# The storage bag through the real input (tests/bag/bag_player.py); BAG_SHOTS=DIR keeps
# screenshots of the open bag in both languages.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/../shop/common.sh" "$1" "$2" bag_play
first_start p
seed p TutorIndex=22 '_playerMonetaryData=[2000,100]'
# Six more copies of the first board's free plain item in empty cells, so there is enough to store.
python3 - "$work/p/settings.db" <<'PY'
import json, sqlite3, sys
db = sqlite3.connect(sys.argv[1])
board = json.loads(db.execute("select value from settings where key='_isReadConfig'").fetchone()[0])
plain = next(c for col in board for c in col if c and c["ShowType"] == 2 and c["DataType"] >= 3)
empty = [(x, y) for x, col in enumerate(board) for y, c in enumerate(col) if c is None]
for x, y in empty[:6]:
    board[x][y] = dict(plain)
db.execute("update settings set value=? where key='_isReadConfig'", (json.dumps(board, separators=(",", ":")),))
db.commit()
PY
if [ -n "${BAG_SHOTS:-}" ]; then mkdir -p "$BAG_SHOTS"; fi
python3 "$here/bag_player.py" "$game" "$work/p" "${BAG_SHOTS:-}"
