#!/usr/bin/env bash
# A new player plays the whole guide headless, knowing nothing of the board: at every step the
# dump's guide section says where to tap or drag (tests/tutorial/guide_player.py). In English,
# with the touches the guide must refuse (outside the opening, through the blocker); and in
# Chinese. Players who act 0.1 s, 0.3 s, 1 s and 3 s after each change (mid-animation, during a
# countdown, or after the screen has settled) finish it too, in both languages. Then a player
# who leaves at step 5 gets no guide at the next start.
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

for pace in 0.1 0.3 1 3; do
  for lang in English ChineseSimplified; do
    python3 "$here/guide_player.py" "$game" "$work/pace-$lang-$pace" --language "$lang" --pace "$pace" >/dev/null ||
      { echo "FAIL: a player acting $pace s after each change, in $lang, did not finish the guide" >&2; exit 1; }
  done
done

python3 "$here/guide_player.py" "$game" "$work/left" --language English --stop-at 5
python3 "$here/guide_player.py" "$game" "$work/left" --language English --expect-restart 6 \
  --texts "$src/content/json/English.json"
echo "guide played in English and Chinese, at every pace; a restart mid-guide shows no guide"
