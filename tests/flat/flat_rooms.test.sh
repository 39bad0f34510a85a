#!/usr/bin/env bash
# Every room of the flat furnished spot by spot through the real input, in English and in Chinese;
# a closed room refused. FLAT_SHOTS=DIR keeps the screenshots of each room bare and furnished.
set -euo pipefail
game=$1
build=$2
src=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d "${build}/flat_rooms.XXXXXX")
trap 'rm -rf "$work"' EXIT
for lang in English ChineseSimplified; do
  mkdir -p "$work/$lang"
  python3 "$src/tests/flat/flat_rooms.py" "$game" "$src" "$work/$lang" --language "$lang" ${FLAT_SHOTS:+--shots "$FLAT_SHOTS"} || {
    echo "game log:" >&2; tail -50 "$work/$lang/game.log" >&2; exit 1; }
done
