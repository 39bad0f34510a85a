#!/usr/bin/env bash
# `--script -`: a program plays step by step over standard input and reads one JSON answer a line
# on standard output (the log stays on standard error); closing the input leaves as a player would.
set -u
game="$1"
build="$2"
work="$(mktemp -d "${build}/qa_stdin.XXXXXX")"
trap 'rm -rf "$work"' EXIT
printf '%s\n' '{"op":"until","state":"MainSceneState","timeout":10}' '{"op":"dump"}' '{"op":"frames","n":"two"}' |
  "$game" --headless --size 270x480 --fixed-dt 0.0166667 --data-dir "$work/data" --script - >"$work/out" 2>"$work/err"
rc=$?
python3 - "$work/out" "$rc" <<'PY' || exit 1
import json, sys
lines = open(sys.argv[1]).read().splitlines()
def fail(msg):
    print("FAIL:", msg, lines, file=sys.stderr)
    sys.exit(1)
if sys.argv[2] != "0": fail("exit code " + sys.argv[2])
if len(lines) != 3: fail("expected three answers")
answers = [json.loads(l) for l in lines]
if answers[0] != {"ok": True}: fail("until not answered ok")
if answers[1].get("state") != "MainSceneState" or len(answers[1].get("board", [])) != 7: fail("dump is not the document")
if answers[2].get("ok") is not False or not answers[2]["error"].startswith("line 3: "): fail("bad line not answered")
print("ok")
PY
