#!/usr/bin/env bash
# A player past the guide plays the board screen end to end through the real input path only
# (taps on nodes and cells, drags): produce, merge, sell from the tips bar, deliver both orders of
# the first stage from the order panel and collect the stage reward, claim level 1 from the HUD,
# leave and come back. After every step the HUD shows the player values of the same dump. Once
# per language; screenshots of each screen go to $BOARD_SHOTS when set.
set -euo pipefail
game=$1
build=$2
here=$(cd "$(dirname "$0")" && pwd)
content=$here/../../content/json
work=$(mktemp -d "${build}/play_through.XXXXXX")
shots=${BOARD_SHOTS:-$work}
mkdir -p "$shots"
trap 'rm -rf "$work"' EXIT

play() { # data-dir language script
  "$game" --headless --fixed-dt 0.0166667 --log-level warn --data-dir "$1" --language "$2" --script "$3" \
    2>"$1.err" || { grep -v '^\[20' "$1.err" >&2; echo "FAIL: $2 script $3" >&2; exit 1; }
}

hud=MainScene/MainScenePanel/MoveParent
tips=MainScene/MainSceneTipsPanel/MoveParent/BottomBand
orders=PopUp/TaskPanel/MoveParent/Window
reward=PopUp/RewardPanel/MoveParent/window
level=PopUp/LevelRewardPanel/MoveParent/window

run() { # language
  local lang=$1 dir=$work/$1
  mkdir -p "$dir"
  printf '%s\n' '{"op":"until","state":"MainSceneState","timeout":10}' '{"op":"frames","n":3}' '{"op":"quit"}' \
    >"$dir/first.qa"
  play "$dir/data" "$lang" "$dir/first.qa"
  # Past the guide, level 1 with no experience, on the first stage. The first board, plus: a
  # recovering producer 10104 (5 of 15) at [3,4], two free 10101 at [1,4] and [2,5], a free 10102
  # to sell at [1,6], and the first stage's demands free: 10402 at [1,1], 10701 at [2,1], 10401 at [2,2].
  python3 - "$dir/data/settings.db" <<'PY'
import json, sqlite3, sys, time
db = sqlite3.connect(sys.argv[1])
board = json.loads(db.execute("select value from settings where key='_isReadConfig'").fetchone()[0])
def free(id_, **extra):
    cell = {"Id": id_, "Species": id_ // 100, "Level": id_ % 100, "MaxLevel": 8, "Icon": str(id_), "ShowType": 2,
            "DataType": 3, "CurStock": 0, "MaxStock": 0, "RecoverSpeed": 0, "SpeedUp": 0, "RecoverTimeNode": None,
            "RecoverAllTimeNode": 0, "UseEffect": None}
    cell.update(extra)
    return cell
now = int(time.time() * 1000)
board[3][4] = free(10104, DataType=0, CurStock=5, MaxStock=15, RecoverSpeed=45, SpeedUp=180,
                   RecoverTimeNode=[now + 3600_000 + 45_000 * i for i in range(10)])
for (x, y), id_ in {(1, 4): 10101, (2, 5): 10101, (1, 6): 10102, (1, 1): 10402, (2, 1): 10701, (2, 2): 10401}.items():
    board[x][y] = free(id_)
put = "insert or replace into settings (key, kind, value) values (?, ?, ?)"
db.execute(put, ("_isReadConfig", 3, json.dumps(board, separators=(",", ":"))))
db.execute(put, ("TutorIndex", 1, 22))
db.execute(put, ("GuideFixedProductionIdNum", 1, 4))
db.execute(put, ("_playerLevelInfo", 3, "[1,0]"))
db.commit()
PY

  # d<N>.json after every step; n<N>.json where the check needs what a panel shows.
  cat >"$dir/play.qa" <<QA
{"op":"until","state":"MainSceneState","timeout":10}
{"op":"wait","seconds":1}
{"op":"expect","path":"tutorIndex","equals":22}
{"op":"dump","path":"$dir/d00.json"}
{"op":"screenshot","path":"$shots/${lang}_board.png"}
# 1. The producer: the first tap selects, the second produces.
{"op":"tap_cell","cell":[3,4]}
{"op":"dump","path":"$dir/d01.json"}
{"op":"tap_cell","cell":[3,4]}
{"op":"wait","seconds":0.5}
{"op":"dump","path":"$dir/d02.json"}
# 2. Two equal items dragged together.
{"op":"drag","from_cell":[1,4],"to_cell":[2,5]}
{"op":"wait","seconds":0.5}
{"op":"dump","path":"$dir/d03.json"}
# 3. Sold from the tips bar.
{"op":"tap_cell","cell":[1,6]}
{"op":"wait","seconds":0.3}
{"op":"dump","path":"$dir/d04.json"}
{"op":"dump_nodes","path":"$dir/n04.json"}
{"op":"screenshot","path":"$shots/${lang}_tips.png"}
{"op":"tap","node":"$tips/cellTips/sellBtn"}
{"op":"wait","seconds":0.3}
{"op":"dump","path":"$dir/d05.json"}
# 4. The order panel from the strip, the first card delivered.
{"op":"tap","node":"MainScene/MiniTaskPanel/MoveParent/TopBand/OrderTrans"}
{"op":"wait","seconds":1}
{"op":"dump","path":"$dir/d06.json"}
{"op":"dump_nodes","path":"$dir/n06.json"}
{"op":"screenshot","path":"$shots/${lang}_orders.png"}
{"op":"tap","node":"$orders/List/Content/TaskPanelCell1/CompletedBtn"}
{"op":"wait","seconds":1.5}
{"op":"dump","path":"$dir/d07.json"}
{"op":"dump_nodes","path":"$dir/n07.json"}
# 5. The other order, then the stage reward: claimed, shown, collected.
{"op":"tap","node":"$orders/List/Content/TaskPanelCell1/CompletedBtn"}
{"op":"wait","seconds":1.5}
{"op":"dump","path":"$dir/d08.json"}
{"op":"dump_nodes","path":"$dir/n08.json"}
{"op":"screenshot","path":"$shots/${lang}_orders_done.png"}
{"op":"tap","node":"$orders/RewardArea/GetRewardBtn"}
{"op":"wait","seconds":1}
{"op":"dump","path":"$dir/d09.json"}
{"op":"dump_nodes","path":"$dir/n09.json"}
{"op":"screenshot","path":"$shots/${lang}_reward.png"}
{"op":"tap","node":"$reward/collectBtn"}
{"op":"wait","seconds":1}
{"op":"dump","path":"$dir/d10.json"}
# 6. Level 1 is full: the level panel from the HUD, its claim with the celebration, the reward panel.
{"op":"tap","node":"$hud/level"}
{"op":"wait","seconds":1}
{"op":"dump","path":"$dir/d11.json"}
{"op":"dump_nodes","path":"$dir/n11.json"}
{"op":"screenshot","path":"$shots/${lang}_level.png"}
{"op":"tap","node":"$level/LevelUpBtn"}
{"op":"wait","seconds":0.5}
{"op":"dump","path":"$dir/d12.json"}
{"op":"dump_nodes","path":"$dir/n12.json"}
{"op":"screenshot","path":"$shots/${lang}_level_up.png"}
{"op":"wait","seconds":2}
{"op":"screenshot","path":"$shots/${lang}_level_reward.png"}
{"op":"tap","node":"$reward/collectBtn"}
{"op":"wait","seconds":1}
{"op":"dump","path":"$dir/d13.json"}
{"op":"dump_nodes","path":"$dir/n13.json"}
{"op":"wait","seconds":1}
{"op":"dump","path":"$dir/d14.json"}
# 7. Leave.
{"op":"quit"}
QA
  play "$dir/data" "$lang" "$dir/play.qa"
  cat >"$dir/again.qa" <<QA
{"op":"until","state":"MainSceneState","timeout":10}
{"op":"wait","seconds":1}
{"op":"dump","path":"$dir/d15.json"}
{"op":"screenshot","path":"$shots/${lang}_restart.png"}
{"op":"quit"}
QA
  play "$dir/data" "$lang" "$dir/again.qa"
  python3 "$here/play_through_check.py" "$dir" "$content" || { echo "FAIL: $lang" >&2; exit 1; }
}

# The two languages play side by side.
run English &
en=$!
run ChineseSimplified &
zh=$!
status=0
wait $en || status=1
wait $zh || status=1
[ $status = 0 ] || exit 1
for lang in English ChineseSimplified; do
  for f in board tips orders orders_done reward level level_up level_reward restart; do
    header=$(od -An -tx1 -N24 "$shots/${lang}_$f.png" | tr -d ' \n')
    [ "${header:32:16}" = "0000043800000780" ] || { echo "FAIL: ${lang}_$f.png is not 1080x1920" >&2; exit 1; }
  done
done
echo "play through: English and ChineseSimplified"
