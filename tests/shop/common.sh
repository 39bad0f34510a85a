# Shared by the shop scenario scripts (sourced): a work folder in the build folder, `fail`,
# `play` (the game headless on a data folder with a script, in a language, with settings),
# `first_start` (a store written by a first start), `seed` (values put into that store) and
# `shop_dir` (this folder, where the Python helpers of these scripts are).
#   source common.sh GAME BUILD NAME
shop_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
game="$1"
build="$2"
work="$(mktemp -d "${build}/$3.XXXXXX")"
trap '[ -n "${KEEP:-}" ] && echo "kept $work" || rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
cd "$work"
play() {  # data-dir script language [--set ...]
  local dir=$1 script=$2 language=$3
  shift 3
  "$game" --headless --fixed-dt 0.0166667 --language "$language" --data-dir "$dir" --script "$script" "$@" \
    2>"$dir.err" || fail "$dir $script: the game exited $?: $(grep -v '\[info\]' "$dir.err" | tail -5)"
}
first_start() {  # data-dir
  printf '%s\n' '{"op":"until","state":"MainSceneState","timeout":10}' '{"op":"frames","n":3}' '{"op":"quit"}' >first.qa
  play "$1" first.qa English
}
# seed DATA-DIR KEY=JSON ...: each value stored as the game stores it (numbers as integers,
# everything else as text). "board" puts a recovering producer (10104, 5 of 15 units) at [3,4];
# "away=M" makes the last visit M minutes ago, with 30 energy points (of 40) and the producer's
# first unit fallen due since.
seed() {
  local dir=$1
  shift
  python3 - "$dir/settings.db" "$@" <<'PY'
import json, sqlite3, sys, time
db = sqlite3.connect(sys.argv[1])
put = "insert or replace into settings (key, kind, value) values (?, ?, ?)"
now = int(time.time() * 1000)
def producer(due):
    return {"Id": 10104, "Species": 101, "Level": 4, "MaxLevel": 8, "Icon": "10104", "ShowType": 2,
            "DataType": 0, "CurStock": 5, "MaxStock": 15, "RecoverSpeed": 45, "SpeedUp": 180,
            "RecoverTimeNode": [due + 45_000 * i for i in range(10)], "RecoverAllTimeNode": 0, "UseEffect": None}
for arg in sys.argv[2:]:
    key, _, value = arg.partition("=")
    if key == "away":
        minutes = int(value)
        db.execute(put, ("_lastEnterGameStampTime", 3, str(now - minutes * 60_000)))
        db.execute(put, ("_playerStrengthData", 1, 40))
        due = [now - minutes * 60_000 + 60_000 * (i + 1) for i in range(30)] + [now + 60_000 * (i + 1) for i in range(30)]
        db.execute(put, ("_playerRecoverTimeNode", 3, json.dumps(due)))
        board = json.loads(db.execute("select value from settings where key='_isReadConfig'").fetchone()[0])
        board[3][4] = producer(now - 60_000)
        db.execute(put, ("_isReadConfig", 3, json.dumps(board, separators=(",", ":"))))
        continue
    if key == "board":
        board = json.loads(db.execute("select value from settings where key='_isReadConfig'").fetchone()[0])
        board[3][4] = producer(now + 3600_000)
        db.execute(put, ("_isReadConfig", 3, json.dumps(board, separators=(",", ":"))))
        continue
    v = json.loads(value)
    if isinstance(v, int):
        db.execute(put, (key, 1, v))
    else:
        db.execute(put, (key, 3, v if isinstance(v, str) else json.dumps(v, separators=(",", ":"))))
db.commit()
PY
}
# The store's value of a key, as text.
setting() {
  python3 - "$1/settings.db" "$2" <<'PY'
import sqlite3, sys
row = sqlite3.connect(sys.argv[1]).execute("select value from settings where key = ?", (sys.argv[2],)).fetchone()
print("" if row is None else row[0])
PY
}
SHOP=PopUp/ShopPanel/MoveParent/window
HUD=MainScene/MainScenePanel/MoveParent
