#!/usr/bin/env bash
# The game against content servers that fail: refused, hanging (configuration, package), 500,
# garbage (configuration, package), a truncated package, a version going down. Each start reaches
# the board within the time-outs it may spend (10 s for the configuration, 10 s for a package),
# and a package fallback is logged.
set -euo pipefail
GAME="$1"
BUILD="$2"
PKGTOOL="$BUILD/tools/pkgtool/pkgtool"
SRC="$(cd "$(dirname "$0")/../../content/json" && pwd)"
source "$(dirname "$0")/../scenario/cdn.sh"
HANG="$(freeport)"
CLOSED="$(freeport)"
# Accepts connections and never answers.
python3 -c "
import socket, time
s = socket.socket(); s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(('127.0.0.1', $HANG)); s.listen(64); held = []
while True: held.append(s.accept()[0])
" &
cdn_kill_at_exit $!

WWW="$DIR/www"
"$PKGTOOL" pack --name json --version 5 --prefix json/ --out "$DIR/good5.data" "$SRC" >/dev/null
site() {  # site NAME CONFIG: a resource folder with its configuration
  mkdir -p "$WWW/$1/resource/merge/res/res/data"
  echo "$2" > "$WWW/$1/resource/merge/res/game.json"
}
site pkg500 '{"state":"suc","ver":1,"pkg":{"json":6}}'
site garbage '{"state":"suc","ver":1,"pkg":{"json":6}}'
mkdir -p "$WWW/garbage/resource/merge/res/res/data/6"
head -c 4096 /dev/urandom > "$WWW/garbage/resource/merge/res/res/data/6/json.data"
site truncated '{"state":"suc","ver":1,"pkg":{"json":6}}'
mkdir -p "$WWW/truncated/resource/merge/res/res/data/6"
head -c "$(($(stat -c %s "$DIR/good5.data") / 2))" "$DIR/good5.data" > "$WWW/truncated/resource/merge/res/res/data/6/json.data"
site badconfig '{"state":"suc","ver":1,"pkg":{"json":'
site hangpkg '{"state":"suc","ver":1,"pkg":{"json":6}}'
site down5 '{"state":"suc","ver":1,"pkg":{"json":5}}'
mkdir -p "$WWW/down5/resource/merge/res/res/data/5"
cp "$DIR/good5.data" "$WWW/down5/resource/merge/res/res/data/5/json.data"
site down4 '{"state":"suc","ver":1,"pkg":{"json":4}}'

CDN_ACCESS_LOG=1 cdn_serve "$WWW" "
    location /pkg500/resource/merge/res/res/ { return 500; }
    location /hangpkg/resource/merge/res/res/ { proxy_pass http://127.0.0.1:$HANG; proxy_read_timeout 120s; }
    location /down4/resource/merge/res/res/ { return 404; }"

failed=0
# start NAME URL DATA LIMIT [LOGTEXT]: one start, to the board within LIMIT seconds of wall time.
start() {
  local name="$1" url="$2" data="$3" limit="$4" want="${5:-}"
  printf '%s\n' '{"op":"until","state":"MainSceneState","timeout":60}' "{\"op\":\"dump\",\"path\":\"$DIR/$name.json\"}" \
    '{"op":"quit"}' > "$DIR/script.jsonl"
  local t0 t1 rc=0
  t0=$(date +%s.%N)
  "$GAME" --headless --fixed-dt 0.05 --data-dir "$data" --res-url "$url" --script "$DIR/script.jsonl" \
    > "$DIR/$name.log" 2>&1 || rc=$?
  t1=$(date +%s.%N)
  local secs
  secs=$(python3 -c "print(round($t1 - $t0, 1))")
  echo "$name: board after ${secs}s (limit ${limit}s)"
  if [[ "$rc" != 0 ]]; then echo "FAIL $name: exit $rc"; tail -20 "$DIR/$name.log"; failed=1; return; fi
  if python3 -c "import sys; sys.exit(0 if $secs < $limit else 1)"; then :; else
    echo "FAIL $name: over ${limit}s"; failed=1
  fi
  python3 -c "
import json, sys
b = json.load(open('$DIR/$name.json'))['board']
sys.exit(0 if any(c for col in b for c in col) else 1)" || { echo "FAIL $name: empty board"; failed=1; }
  if [[ -n "$want" ]] && ! grep -qF "$want" "$DIR/$name.log"; then
    echo "FAIL $name: log lacks \"$want\""; tail -20 "$DIR/$name.log"; failed=1
  fi
}
# A start spends no time-out: the splash and the board, with room for a slow machine.
QUICK=10
base="http://127.0.0.1:$PORT"
start refused "http://127.0.0.1:$CLOSED/resource/merge/res" "$DIR/d1" $QUICK "Http获取远程参数返回失败了"
start hangconfig "http://127.0.0.1:$HANG/resource/merge/res" "$DIR/d2" $((10 + QUICK)) "Http获取远程参数返回失败了"
start hangpkg "$base/hangpkg/resource/merge/res" "$DIR/d3" $((10 + QUICK)) "falling back"
start pkg500 "$base/pkg500/resource/merge/res" "$DIR/d4" $QUICK "HTTP/1.1 500"
start garbage "$base/garbage/resource/merge/res" "$DIR/d5" $QUICK "falling back"
start truncated "$base/truncated/resource/merge/res" "$DIR/d6" $QUICK "falling back"
start badconfig "$base/badconfig/resource/merge/res" "$DIR/d7" $QUICK "CdnConfig error"
# The version going down to one the server lacks: the newest good cached version serves.
start down5 "$base/down5/resource/merge/res" "$DIR/d8" $QUICK
start down4 "$base/down4/resource/merge/res" "$DIR/d8" $QUICK "using the cached v5"
[[ "$failed" == 0 ]] && echo ok
exit "$failed"
