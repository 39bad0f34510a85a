#!/usr/bin/env bash
# The web version for a player past the guide, on a phone-sized headless Chromium: orders,
# level-up, shop, storage bag, flat, videos and settings by touch (tests/web/web_screens.py).
# WEB_SHOTS=DIR keeps a screenshot of each screen.
set -euo pipefail
game=$1
build=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${build}/web_screens.XXXXXX")
trap 'rm -rf "$work"' EXIT
shots=()
if [ -n "${WEB_SHOTS:-}" ]; then shots=(--shots "$WEB_SHOTS"); fi
/usr/bin/python3 "$here/web_screens.py" "$here/../.." "$build/web/site" "$work" "$game" "${shots[@]}"
