#!/usr/bin/env bash
# The web version on a phone-sized headless Chromium (en-US): the whole guide by touch,
# a reload that keeps the progress, the browser killed after moves (tests/web/web_play.py).
# WEB_SHOTS=DIR keeps screenshots of the board, the guide and the order list.
set -euo pipefail
build=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${build}/web_play_en.XXXXXX")
trap 'rm -rf "$work"' EXIT
shots=()
if [ -n "${WEB_SHOTS:-}" ]; then shots=(--shots "$WEB_SHOTS"); fi
/usr/bin/python3 "$here/web_play.py" "$here/../.." "$build/web/site" "$work" --lang en-US "${shots[@]}"
