#!/usr/bin/env python3
"""Serves the web version's folder on loopback with the headers the page needs.

    serve.py SITE [--port N] [--host 127.0.0.1]

Files with a .gz beside them go out compressed to a browser that takes gzip. The page itself is
checked again at every visit; the other files carry their content's hash in their names and are
kept by the browser for a year.
"""
import argparse
import http.server
import os
import sys

TYPES = {".html": "text/html; charset=utf-8", ".js": "text/javascript", ".wasm": "application/wasm",
         ".data": "application/octet-stream", ".json": "application/json", ".png": "image/png",
         ".ttf": "font/ttf", ".ttc": "font/collection"}


class Handler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, fmt, *args):
        if os.environ.get("PETALUNE_SERVE_LOG"):
            super().log_message(fmt, *args)

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            path = os.path.join(path, "index.html")
        if not os.path.isfile(path) or os.path.basename(path).endswith(".gz"):
            self.send_error(404)
            return None
        ext = os.path.splitext(path)[1]
        gz = path + ".gz"
        use_gz = os.path.isfile(gz) and "gzip" in self.headers.get("Accept-Encoding", "")
        send = gz if use_gz else path
        etag = '"%x-%x"' % (int(os.stat(send).st_mtime), os.stat(send).st_size)
        if self.headers.get("If-None-Match") == etag:
            self.send_response(304)
            self.send_header("ETag", etag)
            self.end_headers()
            return None
        f = open(send, "rb")
        self.send_response(200)
        self.send_header("Content-Type", TYPES.get(ext, "application/octet-stream"))
        self.send_header("Content-Length", str(os.fstat(f.fileno()).st_size))
        self.send_header("ETag", etag)
        self.send_header("Vary", "Accept-Encoding")
        if use_gz:
            self.send_header("Content-Encoding", "gzip")
        hashed = ext != ".html"
        self.send_header("Cache-Control", "public, max-age=31536000, immutable" if hashed else "no-cache")
        self.send_header("X-Content-Type-Options", "nosniff")
        self.end_headers()
        return f


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("site")
    ap.add_argument("--port", type=int, default=8080)
    ap.add_argument("--host", default="127.0.0.1")
    a = ap.parse_args()
    os.chdir(a.site)
    server = http.server.ThreadingHTTPServer((a.host, a.port), Handler)
    print("Petalune is served at http://%s:%d/ (Ctrl-C stops)" % (a.host, server.server_address[1]), flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
