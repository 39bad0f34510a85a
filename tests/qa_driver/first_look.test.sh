#!/usr/bin/env bash
# The README's example script, run as the README says: from a folder of its own, where it writes
# its screenshot and dumps.
set -u
game="$1"
build="$2"
src="$(cd "$(dirname "$0")/../.." && pwd)"
work="$(mktemp -d "${build}/qa_first_look.XXXXXX")"
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
cd "$work"
"$game" --headless --fixed-dt 0.0166667 --data-dir "$work/data" --script "$src/examples/first_look.qa" \
  >/dev/null 2>"$work/err"
rc=$?
if [ $rc -ne 0 ]; then
  grep -v '^\[20' "$work/err" >&2
  fail "examples/first_look.qa exited $rc"
fi
[ "$(od -An -tx1 -N8 first_look.png | tr -d ' \n')" = "89504e470d0a1a0a" ] || fail "first_look.png is not a PNG"
python3 - <<'PY' || fail "the dumps are not what the example shows"
import json
state = json.load(open("first_look_state.json"))
assert state["state"] == "MainSceneState", state["state"]
assert len(state["board"]) == 7 and all(len(col) == 8 for col in state["board"]), "board is not 7 columns of 8"
nodes = json.load(open("first_look_nodes.json"))
assert {"name", "active", "children"} <= nodes.keys(), sorted(nodes)
PY
echo "ok"
