# The content server of the scenario scripts: nginx on a free loopback port serving a folder.
# Sourced by a script after `set -euo pipefail`; sets DIR (a fresh folder, removed at exit) and
# PORT, and gives
#   freeport                a free loopback port
#   cdn_serve ROOT [LINES]  serves ROOT on PORT (LINES: more of the server block, e.g. locations)
#                           and returns once it answers; $DIR/access.log when CDN_ACCESS_LOG=1,
#                           CDN_WORKERS (1) workers of CDN_CONNECTIONS (64) connections
#   cdn_kill_at_exit PID    a helper process to stop with the server
# KEEP=1 keeps DIR for a look afterwards.
DIR="$(mktemp -d)"
chmod 755 "$DIR"  # nginx workers read as an unprivileged user
mkdir -p "$DIR/tmp"
CDN_PIDS=()
cdn_cleanup() {
  local pid
  for pid in "${CDN_PIDS[@]}"; do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null || true; done
  [[ -n "${KEEP:-}" ]] || rm -rf "$DIR"
}
trap cdn_cleanup EXIT

freeport() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
PORT="$(freeport)"

cdn_kill_at_exit() { CDN_PIDS+=("$1"); }

cdn_serve() {
  local root="$1" lines="${2:-}" log="off"
  [[ "${CDN_ACCESS_LOG:-0}" == 1 ]] && log="$DIR/access.log"
  cat > "$DIR/nginx.conf" <<CONF
worker_processes ${CDN_WORKERS:-1};
pid $DIR/nginx.pid;
error_log $DIR/error.log;
events { worker_connections ${CDN_CONNECTIONS:-64}; }
http {
  access_log $log;
  client_body_temp_path $DIR/tmp/body; proxy_temp_path $DIR/tmp/proxy; fastcgi_temp_path $DIR/tmp/fcgi;
  uwsgi_temp_path $DIR/tmp/uwsgi; scgi_temp_path $DIR/tmp/scgi;
  server {
    listen 127.0.0.1:$PORT; root $root;
    $lines
  }
}
CONF
  nginx -c "$DIR/nginx.conf" -p "$DIR" -g 'daemon off;' &
  cdn_kill_at_exit $!
  local _
  for _ in $(seq 200); do (echo > /dev/tcp/127.0.0.1/$PORT) 2>/dev/null && return 0; sleep 0.05; done
  echo "FAIL: the content server did not start"; cat "$DIR/error.log"; exit 1
}
