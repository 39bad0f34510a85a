#!/usr/bin/env bash
# A player finishes stage 1, furnishes the first room of the flat through the real input, finds it
# again after a restart, is told when a style costs more than the gold left, and is killed right
# after a choice without losing or half-saving it. FLAT_SHOTS=DIR keeps the screenshots.
set -euo pipefail
game=$1
build=$2
src=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d "${build}/flat_play.XXXXXX")
trap 'rm -rf "$work"' EXIT
python3 "$src/tests/flat/flat_player.py" "$game" "$src" "$work" --language English ${FLAT_SHOTS:+--shots "$FLAT_SHOTS"} || {
  echo "game log:" >&2; tail -50 "$work/game.log" >&2; exit 1; }
