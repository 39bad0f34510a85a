#!/usr/bin/env bash
# The game binary against nginx serving a configuration with two A/B tests: the first start puts
# the player in their groups and reports both as user properties; the next starts keep the groups
# and report nothing. A name that is no test is logged.
set -euo pipefail
GAME="$1"
DIR="$(mktemp -d)"
chmod 755 "$DIR"  # nginx workers read as an unprivileged user
NGINX_PID=""
cleanup() {
  [[ -n "$NGINX_PID" ]] && kill "$NGINX_PID" 2>/dev/null && wait "$NGINX_PID" 2>/dev/null || true
  rm -rf "$DIR"
}
trap cleanup EXIT

PORT="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')"
RES="$DIR/www/resource/merge/res"
mkdir -p "$RES" "$DIR/tmp"
cat > "$RES/game.json" <<'JSON'
{"state":"suc","ver":1,"ABTest":{
  "playWay":{"open":1,"arg":"100","ab":{"a":{"saveTime":30}}},
  "finishUI":{"open":1,"arg":"0,100"},
  "oldTest":{"open":1,"arg":"100"}}}
JSON
cat > "$DIR/nginx.conf" <<CONF
worker_processes 1;
pid $DIR/nginx.pid;
error_log $DIR/error.log;
events { worker_connections 64; }
http {
  access_log off;
  client_body_temp_path $DIR/tmp/body; proxy_temp_path $DIR/tmp/proxy; fastcgi_temp_path $DIR/tmp/fcgi;
  uwsgi_temp_path $DIR/tmp/uwsgi; scgi_temp_path $DIR/tmp/scgi;
  server { listen 127.0.0.1:$PORT; root $DIR/www; }
}
CONF
nginx -c "$DIR/nginx.conf" -p "$DIR" -g 'daemon off;' &
NGINX_PID=$!
for _ in $(seq 200); do (echo > /dev/tcp/127.0.0.1/$PORT) 2>/dev/null && break; sleep 0.05; done

printf '%s\n' '{"op":"until","state":"MainSceneState","timeout":30}' '{"op":"frames","n":5}' '{"op":"quit"}' > "$DIR/s.qa"
for run in 1 2 3; do
  "$GAME" --headless --fixed-dt 0.05 --data-dir "$DIR/data" --res-url "http://127.0.0.1:$PORT/resource/merge/res" \
    --script "$DIR/s.qa" > "$DIR/run$run.log" 2>&1 || { tail -30 "$DIR/run$run.log"; exit 1; }
  # The properties each start reported, from the desktop analytics file (appended to by every run).
  python3 - "$DIR/data/analytics.jsonl" > "$DIR/props$run" <<'PY'
import json, sys
for line in open(sys.argv[1]):
    call = json.loads(line)
    if call["class"] == "TGA" and call["method"] == "user_set":
        props = json.loads(call["args"][0])
        if any(k.startswith("ab_") for k in props):
            print(json.dumps(props, sort_keys=True))
PY
  grep -q 'AB_ not find:oldTest' "$DIR/run$run.log" || { echo "run $run: the unknown test was not logged"; exit 1; }
done
expected='{"ab_finishUI_0_100": "b", "ab_playWay_100": "a"}'
[[ "$(cat "$DIR/props1")" == "$expected" ]] || { echo "first start reported: $(cat "$DIR/props1")"; exit 1; }
# Starts 2 and 3 add nothing to what start 1 reported.
[[ "$(cat "$DIR/props3")" == "$expected" ]] || { echo "later starts reported again: $(cat "$DIR/props3")"; exit 1; }
echo ok
