#!/usr/bin/env bash
# Every rule file of a newer "json" package served by nginx, spoilt five ways (missing,
# truncated, not JSON, of the wrong shape, with a member of the wrong kind): the game reaches the
# board with the built-in copy of that file, names the file in its log, does not cache the
# package, and shows the same board, orders and player as a start with good content.
set -euo pipefail
GAME="$1"
BUILD="$2"
PKGTOOL="$BUILD/tools/pkgtool/pkgtool"
SRC="$(cd "$(dirname "$0")/../../content/json" && pwd)"
source "$(dirname "$0")/../scenario/cdn.sh"

FILES=(mergeitemdata.json originalitem.json playerLv.json taskGroup.json English.json ChineseSimplified.json
  merge_fcm.json nidora_GameStore2.0.json nidora_gift1.0.json nidora_gift_rule1.0.json)
KINDS=(missing truncated notjson shape types)

# spoil FILE KIND: the spoilt copy of FILE in $1's folder.
spoil() {
  local f="$1" kind="$2"
  case "$kind" in
    missing) rm "$f" ;;
    truncated) head -c "$(($(stat -c %s "$f") / 2))" "$f" > "$f.t" && mv "$f.t" "$f" ;;
    notjson) printf 'HTTP/1.1 200 OK\r\n\r\n<html>maintenance</html>' > "$f" ;;
    shape) if [[ "$(head -c 1 "$f")" == "[" ]]; then echo '{"rows":[]}' > "$f"; else echo '[1,2,3]' > "$f"; fi ;;
    # The first scalar member of the first record holding one becomes an object.
    types) python3 - "$f" <<'PY'
import json, sys
p = sys.argv[1]
doc = json.load(open(p))
def walk(v):
    if isinstance(v, dict):
        for k, m in v.items():
            if not isinstance(m, (dict, list)):
                v[k] = {"bad": True}
                return True
        return any(walk(m) for m in v.values())
    if isinstance(v, list):
        return any(walk(m) for m in v)
    return False
assert walk(doc)
json.dump(doc, open(p, "w"), ensure_ascii=False)
PY
    ;;
  esac
}

# Case "ref" is the good package; the others each spoil one file of it. Each case has its own
# resource folder, so its own configuration.
CASES=(ref)
for f in "${FILES[@]}"; do for k in "${KINDS[@]}"; do CASES+=("$f:$k"); done; done
for i in "${!CASES[@]}"; do
  c="${CASES[$i]}"
  RES="$DIR/www/c$i/resource/merge/res"
  mkdir -p "$RES/res/data/5" "$DIR/src$i"
  cp "$SRC"/*.json "$DIR/src$i/"
  [[ "$c" == ref ]] || spoil "$DIR/src$i/${c%%:*}" "${c##*:}"
  "$PKGTOOL" pack --name json --version 5 --prefix json/ --out "$RES/res/data/5/json.data" "$DIR/src$i" >/dev/null
  echo '{"state":"suc","ver":1,"pkg":{"json":5}}' > "$RES/game.json"
done

CDN_WORKERS=2 CDN_CONNECTIONS=256 cdn_serve "$DIR/www"

runcase() {
  local i="$1"
  printf '%s\n' '{"op":"until","state":"MainSceneState","timeout":30}' "{\"op\":\"dump\",\"path\":\"$DIR/dump$i.json\"}" \
    '{"op":"quit"}' > "$DIR/script$i.jsonl"
  "$GAME" --headless --fixed-dt 0.05 --language English --data-dir "$DIR/data$i" \
    --res-url "http://127.0.0.1:$PORT/c$i/resource/merge/res" --script "$DIR/script$i.jsonl" > "$DIR/run$i.log" 2>&1
  echo $? > "$DIR/rc$i"
}
export -f runcase
export GAME DIR PORT
seq 0 $((${#CASES[@]} - 1)) | xargs -P "$(nproc)" -I{} bash -c 'runcase {}'

failed=0
fail() { echo "FAIL ${CASES[$1]}: $2"; tail -20 "$DIR/run$1.log"; failed=1; }
for i in "${!CASES[@]}"; do
  c="${CASES[$i]}"
  [[ "$(cat "$DIR/rc$i")" == 0 ]] || { fail "$i" "did not reach the board"; continue; }
  if [[ "$c" == ref ]]; then
    [[ -f "$DIR/data$i/res/data/5/json.data" ]] || fail "$i" "the good package was not cached"
    continue
  fi
  grep -q "json/${c%%:*}" "$DIR/run$i.log" || fail "$i" "the log does not name json/${c%%:*}"
  [[ ! -e "$DIR/data$i/res/data/5/json.data" ]] || fail "$i" "the package was cached"
  python3 - "$DIR/dump0.json" "$DIR/dump$i.json" <<'PY' || fail "$i" "board, orders or player differ from a good start"
import json, sys
ref, got = (json.load(open(p)) for p in sys.argv[1:3])
bad = [k for k in ("board", "orders", "player") if ref.get(k) != got.get(k)]
if bad or not any(c for col in got["board"] for c in col):
    print("differs:", bad)
    sys.exit(1)
PY
done
[[ "$failed" == 0 ]] && echo "ok: ${#CASES[@]} starts"
exit "$failed"
