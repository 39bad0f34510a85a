#!/usr/bin/env bash
# A name and an ID number typed into the real identity-check panel (through the QA driver's
# "type", which takes the window's text-input path) reach the identity-check service and nothing
# else: after the run neither is anywhere in the data directory, the log or analytics.jsonl.
# The service is a loopback server that checks the signature and the body's member order and
# writes what it received outside the data directory, so the search is known to look for text
# the game really had.
set -euo pipefail
game=$1
work=$(mktemp -d)
server_pid=
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  [ -n "${KEEP:-}" ] && echo "kept $work" || rm -rf "$work"
}
trap cleanup EXIT

name="欧阳小凤"
id="44010619870315281X"
key="00112233445566778899aabbccddeeff"

python3 "$(dirname "$0")/identity_service.py" "$work" "$key" &
server_pid=$!
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.05; done
port=$(cat "$work/port")

form="splash/CertifictionPanel/MoveParent/allWinParent/CertifictionWindow"
cat > "$work/run.qa" <<QA
{"op":"until","panel":"CertifictionPanel","timeout":15}
{"op":"wait","seconds":0.5}
{"op":"type","node":"$form/nameInput","text":"$name"}
{"op":"type","node":"$form/idInput","text":"$id"}
{"op":"tap","node":"$form/submit"}
{"op":"wait","seconds":2}
{"op":"dump","path":"$work/state.json"}
{"op":"quit"}
QA
data="$work/data"
"$game" --headless --fixed-dt 0.0166667 --language ChineseSimplified --data-dir "$data" \
  --set protectionForceOn=1 --set "identityCheckHost=http://127.0.0.1:$port" --set "identitySignKey=$key" \
  --script "$work/run.qa" 2> "$work/stderr.txt"

# The service got exactly one well-formed, correctly signed request with what was typed.
python3 - "$work" "$name" "$id" <<'PY'
import json, sys
work, name, cid = sys.argv[1:4]
lines = [json.loads(l) for l in open(work + "/received.json", encoding="utf-8")]
assert len(lines) == 1, lines
assert lines[0]["ok"], lines[0]
assert lines[0]["body"]["name"] == name and lines[0]["body"]["cardNo"] == cid, lines[0]
state = json.load(open(work + "/state.json"))
assert "CertifictionPanel" not in state["panels"], state["panels"]  # a verified adult passes
PY

test -s "$data/petalune.log"
test -s "$data/analytics.jsonl"
grep -q '"fcm_smrz_submit"' "$data/analytics.jsonl"
for secret in "$name" "$id"; do
  if grep -rqaF -- "$secret" "$data" "$work/stderr.txt"; then
    echo "found \"$secret\" in:" >&2
    grep -rlaF -- "$secret" "$data" "$work/stderr.txt" >&2
    exit 1
  fi
done
echo "ok: the typed name and ID reached only the identity-check service"
