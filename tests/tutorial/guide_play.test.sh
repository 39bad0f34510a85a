#!/usr/bin/env bash
# A new player plays the whole guide headless, knowing nothing of the board: at every step the
# dump's guide section says where to tap or drag (tests/tutorial/guide_player.py). In English,
# with the touches the guide must refuse (outside the opening, through the blocker); and in
# Chinese. Then a player who leaves at step 5 gets no guide at the next start.
# GUIDE_SHOTS=DIR keeps a screenshot of every shown step.
set -euo pipefail
game=$1
build=$2
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/../.." && pwd)
work=$(mktemp -d "${build}/guide_play.XXXXXX")
trap 'rm -rf "$work"' EXIT
shots=()
if [ -n "${GUIDE_SHOTS:-}" ]; then mkdir -p "$GUIDE_SHOTS"; shots=(--shots "$GUIDE_SHOTS"); fi

python3 "$here/guide_player.py" "$game" "$work/en" --language English --checks "${shots[@]}"
python3 "$here/guide_player.py" "$game" "$work/zh" --language ChineseSimplified "${shots[@]}"

python3 "$here/guide_player.py" "$game" "$work/left" --language English --stop-at 5
python3 "$here/guide_player.py" "$game" "$work/left" --language English --expect-restart 6 \
  --texts "$src/content/json/English.json"
echo "guide played in English and Chinese; a restart mid-guide shows no guide"
