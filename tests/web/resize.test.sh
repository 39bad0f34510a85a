#!/usr/bin/env bash
# The web version follows the page's size during play: turned to landscape and back, the address
# bar, another pixel ratio; the guide played by touch after the changes (tests/web/web_resize.py).
# WEB_SHOTS=DIR keeps a screenshot of the board after each change.
set -euo pipefail
build=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${build}/web_resize.XXXXXX")
trap 'rm -rf "$work"' EXIT
shots=()
if [ -n "${WEB_SHOTS:-}" ]; then shots=(--shots "$WEB_SHOTS"); fi
/usr/bin/python3 "$here/web_resize.py" "$here/../.." "$build/web/site" "$work" "${shots[@]}"
