#!/usr/bin/python3
"""The web version takes a content update from another origin: nginx on loopback with the
shipped headers (tools/content-server/petalune-cors.conf) serves a newer "json" package. The page
downloads it once, reads the server's Date through the exposed header, keeps the package in
IndexedDB (the next visit finds it in its data folder) and downloads nothing more.

  web_content.py REPO SITE WORK PKGTOOL
"""
import json
import os
import subprocess
import sys
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
from web_game import Browser, Site, WebGame, fail, free_port, new_profile  # noqa: E402


def nginx(work, port, repo):
    conf = os.path.join(work, "nginx.conf")
    tmp = os.path.join(work, "tmp")
    os.makedirs(tmp, exist_ok=True)
    cors = os.path.join(repo, "tools/content-server/petalune-cors.conf")
    with open(conf, "w") as f:
        f.write("""worker_processes 1;
pid {w}/nginx.pid;
error_log {w}/error.log;
events {{ worker_connections 64; }}
http {{
  access_log {w}/access.log;
  client_body_temp_path {t}/body; proxy_temp_path {t}/proxy; fastcgi_temp_path {t}/fcgi;
  uwsgi_temp_path {t}/uwsgi; scgi_temp_path {t}/scgi;
  types {{ application/json json; }}
  default_type application/octet-stream;
  server {{
    listen 127.0.0.1:{p};
    root {w}/www;
    location /resource/ {{ include {c}; }}
  }}
}}
""".format(w=work, t=tmp, p=port, c=cors))
    proc = subprocess.Popen(["nginx", "-c", conf, "-p", work, "-g", "daemon off;"])
    for _ in range(200):
        try:
            import socket
            socket.create_connection(("127.0.0.1", port), timeout=0.2).close()
            return proc
        except OSError:
            time.sleep(0.05)
    fail("nginx did not start")


def count(log, needle):
    return sum(needle in line for line in open(log)) if os.path.exists(log) else 0


def main():
    repo, site_dir, work, pkgtool = sys.argv[1:5]
    os.chmod(work, 0o755)  # nginx workers read as an unprivileged user
    res = os.path.join(work, "www/resource/merge/res")
    os.makedirs(os.path.join(res, "res/data/4"), exist_ok=True)
    subprocess.run([pkgtool, "pack", "--name", "json", "--version", "4", "--prefix", "json/", "--out",
                    os.path.join(res, "res/data/4/json.data"), os.path.join(repo, "content/json")],
                   check=True, stdout=subprocess.DEVNULL)
    with open(os.path.join(res, "game.json"), "w") as f:
        json.dump({"state": "suc", "ver": 1, "pkg": {"json": 4}}, f)
    for dirpath, dirs, files in os.walk(work):
        for n in dirs + files:
            os.chmod(os.path.join(dirpath, n), 0o755)
    port = free_port()
    server = nginx(work, port, repo)
    site = Site(repo, site_dir)
    access = os.path.join(work, "access.log")
    b = Browser(new_profile(work))
    try:
        url = "%s?res=http://127.0.0.1:%d/resource/merge/res" % (site.url, port)
        logs = []
        for visit in (1, 2):
            b.start()
            b.open(url)
            g = WebGame(b)
            g.op(op="until", state="MainSceneState", timeout=60)
            g.op(op="wait", seconds=2)
            g.saved()
            kept = b.driver.execute_script(
                "try { return Array.from(Module.FS.readFile('/persist/res/data/4/json.data')); } catch (e) { return null; }")
            logs.append([e["message"] for e in b.collect()])
            b.stop()
            if b.errors:
                fail("console errors on visit %d: %s" % (visit, json.dumps(b.errors[:5])))
        first, second = logs
        if count(access, "/res/data/4/json.data") != 1:
            fail("expected exactly one download of the package:\n" + open(access).read())
        if count(access, "GET /resource/merge/res/game.json") != 2:
            fail("expected the configuration asked for at both visits:\n" + open(access).read())
        served = open(os.path.join(res, "res/data/4/json.data"), "rb").read()
        if kept is None or bytes(kept) != served:
            fail("the page's data folder after the second visit does not hold the downloaded package")
        if not any("serverTime:" in m for m in first):
            fail("the server's Date was not read from the cross-origin reply")
        print("content update: one download from nginx, kept in IndexedDB, Date read across origins")
    finally:
        b.stop()
        site.stop()
        server.terminate()
        server.wait(timeout=10)


if __name__ == "__main__":
    main()
