#!/usr/bin/env bash
# The web version takes a content update from a loopback nginx with the shipped headers
# (tests/web/web_content.py).
set -euo pipefail
build=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${build}/web_content.XXXXXX")
trap 'rm -rf "$work"' EXIT
/usr/bin/python3 "$here/web_content.py" "$here/../.." "$build/web/site" "$work" "$build/tools/pkgtool/pkgtool"
