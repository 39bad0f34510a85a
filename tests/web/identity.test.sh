#!/usr/bin/env bash
# The identity form on a phone-sized headless Chromium, typed through the browser's own input: a
# Chinese name composed by an input method, an ID with a Backspace (tests/web/web_identity.py).
# WEB_SHOTS=DIR keeps a screenshot of the form as typed.
set -euo pipefail
build=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${build}/web_identity.XXXXXX")
trap 'rm -rf "$work"' EXIT
shots=()
if [ -n "${WEB_SHOTS:-}" ]; then shots=(--shots "$WEB_SHOTS"); fi
/usr/bin/python3 "$here/web_identity.py" "$here/../.." "$build/web/site" "$work" "${shots[@]}"
