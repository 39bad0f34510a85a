"""The web version in headless Chromium as a phone: 390 x 844 CSS pixels at device pixel ratio 3,
with touch. QA operation lines go to the page's Module.qa, as `--script -` takes them on the
desktop; taps and drags at canvas points become real touches of the browser.

Chromium is found on PATH (chromium, chromium-browser) or in PETALUNE_CHROMIUM; its driver in
PETALUNE_CHROMEDRIVER or on PATH. Runs under Debian's python3 (python3-selenium).
"""
import base64
import json
import os
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time
import zlib

from selenium import webdriver
from selenium.common.exceptions import WebDriverException
from selenium.webdriver.chrome.service import Service

WIDTH, HEIGHT, DPR = 390, 844, 3

# A test stopped from outside (ctest's time-out) still closes its browser and servers.
signal.signal(signal.SIGTERM, lambda *_: sys.exit("stopped"))


def fail(msg):
    raise SystemExit("FAIL: " + msg)


def find_program(setting, names):
    path = os.environ.get(setting)
    if path:
        return path
    for n in names:
        found = shutil.which(n)
        if found:
            return found
    fail("no %s on PATH (or set %s)" % (" or ".join(names), setting))


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


class Site:
    """The site folder served by tools/web/serve.py on a loopback port."""

    def __init__(self, repo, site):
        if not os.path.isfile(os.path.join(site, "index.html")):
            fail("no web site at %s: `make web-build` makes it" % site)
        self.port = free_port()
        self.proc = subprocess.Popen([sys.executable, os.path.join(repo, "tools/web/serve.py"), site,
                                      "--port", str(self.port)], stdout=subprocess.PIPE, text=True)
        line = self.proc.stdout.readline()
        if "served at" not in line:
            fail("the site server did not start: %r" % line)
        self.url = "http://127.0.0.1:%d/" % self.port
        self.script = next(n for n in sorted(os.listdir(site)) if n.endswith(".js"))

    def stop(self):
        self.proc.terminate()
        self.proc.wait(timeout=10)


class Browser:
    """One Chromium with its own profile folder, kept across restarts (IndexedDB lives there)."""

    def __init__(self, profile, lang="en-US"):
        self.profile = profile
        self.lang = lang
        self.driver = None
        self.errors = []

    def start(self):
        opts = webdriver.ChromeOptions()
        opts.binary_location = find_program("PETALUNE_CHROMIUM", ["chromium", "chromium-browser"])
        flags = ["--headless=new", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--mute-audio",
                 "--user-data-dir=" + self.profile, "--window-size=%d,%d" % (WIDTH, HEIGHT),
                 "--lang=" + self.lang, "--autoplay-policy=user-gesture-required"]
        flags += os.environ.get("PETALUNE_CHROMIUM_FLAGS", "").split()
        if hasattr(os, "geteuid") and os.geteuid() == 0:
            flags.append("--no-sandbox")  # Chromium refuses to start as root without it
        for f in flags:
            opts.add_argument(f)
        opts.add_experimental_option("prefs", {"intl.accept_languages": self.lang})
        opts.set_capability("goog:loggingPrefs", {"browser": "ALL"})
        service = Service(find_program("PETALUNE_CHROMEDRIVER", ["chromedriver"]))
        self.driver = webdriver.Chrome(service=service, options=opts)
        self.driver.set_script_timeout(180)
        self.cdp("Emulation.setDeviceMetricsOverride",
                 {"width": WIDTH, "height": HEIGHT, "deviceScaleFactor": DPR, "mobile": True})
        self.cdp("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})
        return self

    def metrics(self, width, height, dpr=DPR):
        """The phone turned, its address bar shown or hidden, another screen: the page's new size."""
        landscape = width > height
        self.cdp("Emulation.setDeviceMetricsOverride",
                 {"width": width, "height": height, "deviceScaleFactor": dpr, "mobile": True,
                  "screenOrientation": {"type": "landscapePrimary" if landscape else "portraitPrimary",
                                        "angle": 90 if landscape else 0}})

    def cdp(self, cmd, params=None):
        return self.driver.execute_cdp_cmd(cmd, params or {})

    def open(self, url, timeout=90):
        """Loads the page and waits for the game to run; seconds from the navigation to that."""
        start = time.time()
        self.driver.get(url)
        while time.time() - start < timeout:
            if self.driver.execute_script("return !!(window.Module && Module.calledRun && Module.qa)"):
                return time.time() - start
            time.sleep(0.05)
        self.collect()
        fail("the page did not start the game in %d s; console: %s" % (timeout, json.dumps(self.errors[-5:])))

    def collect(self):
        """Console messages so far; errors are kept (a page with any fails its test)."""
        try:
            entries = self.driver.get_log("browser")
        except WebDriverException:
            return []
        for e in entries:
            if e["level"] == "SEVERE":
                self.errors.append(e["message"])
        return entries

    def pid(self):
        """The browser's main process: the chromedriver's child that has no browser parent."""
        driver_pid = self.driver.service.process.pid
        for d in os.listdir("/proc"):
            if not d.isdigit():
                continue
            try:
                stat = open("/proc/%s/stat" % d).read()
            except OSError:
                continue
            ppid = int(stat.rsplit(")", 1)[1].split()[1])
            if ppid == driver_pid:
                return int(d)
        fail("the browser's process was not found")

    def kill(self):
        """SIGKILL of the browser's main process, as a phone ends a tab; then its driver goes."""
        pid = self.pid()
        os.kill(pid, signal.SIGKILL)
        for _ in range(100):
            try:
                os.kill(pid, 0)
            except ProcessLookupError:
                break
            time.sleep(0.05)
        try:
            self.driver.service.process.kill()
            self.driver.service.process.wait(10)
        except Exception:
            pass
        self.driver = None

    def seed(self, url, script, folder):
        """Puts a data folder into the page's IndexedDB copy, as the page itself keeps it, so the
        next visit starts with that player. Done from a document of the same origin that runs no
        game: the program's script file, shown as text."""
        self.driver.get(url + script)
        files = []
        for root, dirs, names in os.walk(folder):
            rel = os.path.relpath(root, folder)
            base = "/persist" if rel == "." else "/persist/" + rel
            files += [{"path": base + "/" + d, "dir": True} for d in dirs]
            for n in names:
                if n not in ("petalune.lock", "petalune.log"):
                    with open(os.path.join(root, n), "rb") as f:
                        files.append({"path": base + "/" + n, "data": base64.b64encode(f.read()).decode()})
        answer = self.driver.execute_async_script(SEED_JS, files)
        if answer != "ok":
            fail("the data folder could not be put into IndexedDB: %s" % answer)
        self.collect()
        self.errors.clear()  # the browser's own asking for that document's icon

    def screen(self):
        """What the page shows as the browser composes it (not the game's own frame): width,
        height and the RGB bytes, row by row."""
        ppm = subprocess.run(["pngtopnm"], input=self.driver.get_screenshot_as_png(), capture_output=True,
                             check=True).stdout
        fields = ppm.split(maxsplit=4)  # P6, width, height, 255, pixels
        if fields[0] != b"P6" or fields[3] != b"255":
            fail("pngtopnm wrote no 8-bit PPM")
        return int(fields[1]), int(fields[2]), fields[4]

    def stop(self):
        if self.driver:
            self.collect()
            self.driver.quit()
            self.driver = None


def png_pixels(data):
    """(width, height, rows of RGB tuples) of an 8-bit, non-interlaced RGB or RGBA PNG."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        fail("not a PNG")
    pos, idat, head = 8, b"", None
    while pos < len(data):
        size, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + size]
        if kind == b"IHDR":
            head = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + size
    w, h, depth, colour, _, _, interlace = head
    if depth != 8 or colour not in (2, 6) or interlace:
        fail("a PNG this reader does not know: depth %d, colour type %d" % (depth, colour))
    bpp = 3 if colour == 2 else 4
    raw, stride, prev, rows = zlib.decompress(idat), w * bpp, bytearray(w * bpp), []
    for y in range(h):
        f, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b, c = prev[i], prev[i - bpp] if i >= bpp else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(line[x * bpp:x * bpp + 3]) for x in range(w)])
        prev = line
    return w, h, rows


class WebGame:
    """The QA driver's operations in the page, with the interface of guide_player.Game.
    Its screenshots are the browser's (what the page shows), kept only with keep_shots."""

    def __init__(self, browser, keep_shots=False):
        self.b = browser
        self.touches = 0
        self.keep_shots = keep_shots
        self.screens = 0
        # Quick taps press and lift at once.
        self.quick = False

    def qa(self, **kw):
        line = json.dumps(kw)
        answer = self.b.driver.execute_async_script(
            "const done = arguments[arguments.length - 1]; Module.qa(arguments[0]).then(done);", line)
        return json.loads(answer)

    def op(self, **kw):
        # Touches where the guide's positions point: canvas points, and nodes by their rects.
        if kw.get("op") == "tap" and "node" in kw:
            rect = node_rect(self.qa(op="dump_nodes"), kw["node"])
            if rect is None:
                fail("no visible node " + kw["node"])
            self.tap([rect["x"] + rect["w"] / 2, rect["y"] + rect["h"] / 2])
            return {"ok": True}
        if kw.get("op") == "tap" and "x" in kw:
            self.tap([kw["x"], kw["y"]])
            return {"ok": True}
        if kw.get("op") == "drag" and "from" in kw:
            self.drag(kw["from"], kw["to"])
            return {"ok": True}
        if kw.get("op") == "screenshot":
            self.screenshot(kw["path"])
            return {"ok": True}
        reply = self.qa(**kw)
        if os.environ.get("WEB_TRACE"):
            print("qa", json.dumps(kw), json.dumps({k: reply.get(k) for k in ("ok", "tutorIndex", "guide", "panels", "error")})[:400], flush=True)
        if reply.get("ok") is False:
            fail(json.dumps(kw) + ": " + reply.get("error", ""))
        return reply

    def dump(self):
        return self.op(op="dump")

    def nodes(self):
        return self.op(op="dump_nodes")

    def client(self, points):
        return self.b.driver.execute_script(
            "return arguments[0].map(p => Module.canvasToClient(p[0], p[1]));", points)

    def touch(self, kind, xy):
        points = [] if xy is None else [{"x": xy[0], "y": xy[1], "id": 1, "radiusX": 4, "radiusY": 4, "force": 1}]
        self.b.cdp("Input.dispatchTouchEvent", {"type": kind, "touchPoints": points})

    def next_frame(self):
        # One of the browser's frames: a finger moves and lifts at a person's pace, whatever a
        # frame costs on this machine.
        self.b.driver.execute_async_script(
            "const done = arguments[arguments.length - 1]; requestAnimationFrame(() => setTimeout(done, 0));")

    def settle(self):
        self.qa(op="frames", n=2)

    def tap(self, p):
        self.touches += 1
        (xy,) = self.client([p])
        if os.environ.get("WEB_TRACE"):
            print("tap", p, xy, flush=True)
        # A finger's tap lasts a moment of real time, not a frame: a frame of a loaded machine
        # lasts up to a third of a second, and two of them would make the press a long one.
        self.touch("touchStart", xy)
        if not self.quick:
            time.sleep(0.05)
        self.touch("touchEnd", None)
        self.settle()

    def drag(self, a, b):
        self.touches += 1
        path = self.client([a] + [[a[0] + (b[0] - a[0]) * i / 8, a[1] + (b[1] - a[1]) * i / 8] for i in range(1, 9)])
        self.touch("touchStart", path[0])
        self.next_frame()
        for xy in path[1:]:
            self.touch("touchMove", xy)
            self.next_frame()
        self.touch("touchEnd", None)
        self.settle()

    def dark_share(self):
        """The share of black pixels on the page as the browser shows it (at a tenth of its
        size): the game has no black screen, so a large share is a frame that was not painted."""
        shot = self.b.cdp("Page.captureScreenshot", {"format": "png", "clip": {
            "x": 0, "y": 0, "width": WIDTH, "height": HEIGHT, "scale": 0.1}})
        w, h, rows = png_pixels(base64.b64decode(shot["data"]))
        dark = sum(1 for row in rows for p in row if max(p) < 12)
        return dark / float(w * h)

    def screenshot(self, path):
        """Checks what the page shows; keeps the browser's screenshot at path if asked to."""
        self.screens += 1
        share = self.dark_share()
        if share > 0.05:
            self.b.driver.save_screenshot(path)
            fail("%.0f%% of the page is black (screenshot %s)" % (share * 100, path))
        if self.keep_shots:
            self.b.driver.save_screenshot(path)

    def lit(self):
        """The share of the canvas, as the page shows it now, that is not black (a canvas that
        lost its pixels after the browser showed them is black)."""
        return self.b.driver.execute_script("""
            const t = document.createElement('canvas');
            t.width = 60; t.height = 120;
            const x = t.getContext('2d');
            x.drawImage(Module.canvas, 0, 0, t.width, t.height);
            const d = x.getImageData(0, 0, t.width, t.height).data;
            let lit = 0;
            for (let i = 0; i < d.length; i += 4) if (d[i] + d[i + 1] + d[i + 2] > 24) lit++;
            return lit / (d.length / 4);""")

    def saved(self, timeout=20):
        """Waits until every committed frame has reached IndexedDB."""
        end = time.time() + timeout
        while time.time() < end:
            if self.b.driver.execute_script("return Module.persistsPending() === 0"):
                return
            time.sleep(0.05)
        fail("the game's copies to IndexedDB did not finish in %d s" % timeout)

    def quit(self):
        # Leaving a page is closing it: nothing but what was saved as it was played is kept.
        self.saved()


# IndexedDB as the page's file system keeps it: one store of paths, each a folder (mode only)
# or a file (mode and contents).
SEED_JS = """
const done = arguments[arguments.length - 1];
const files = arguments[0];
const req = indexedDB.open('/persist', 21);
req.onupgradeneeded = () => {
  const store = req.result.createObjectStore('FILE_DATA');
  store.createIndex('timestamp', 'timestamp', {unique: false});
};
req.onerror = () => done('open: ' + req.error);
req.onsuccess = () => {
  const db = req.result;
  const tx = db.transaction('FILE_DATA', 'readwrite');
  const store = tx.objectStore('FILE_DATA');
  const now = new Date();
  for (const f of files) {
    if (f.dir) { store.put({timestamp: now, mode: 0o40755}, f.path); continue; }
    const bin = atob(f.data);
    const bytes = new Uint8Array(bin.length);
    for (let i = 0; i < bin.length; i++) bytes[i] = bin.charCodeAt(i);
    store.put({timestamp: now, mode: 0o100644, contents: bytes}, f.path);
  }
  tx.oncomplete = () => { db.close(); done('ok'); };
  tx.onerror = () => done('write: ' + tx.error);
};
"""


def node_rect(tree, path):
    steps = [s for s in path.split("/") if s]
    n = tree
    for s in steps:
        n = next((c for c in n.get("children", []) if c["name"] == s), None)
        if n is None:
            return None
    return n["rect"] if n.get("activeInHierarchy") else None


def new_profile(parent):
    return tempfile.mkdtemp(prefix="chromium.", dir=parent)
