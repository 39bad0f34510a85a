#!/usr/bin/python3
"""Figures of the web version in headless Chromium as a 390x844 phone at pixel ratio 3: bytes of
the first load (as sent, gzipped: what the page fetched before the bundles that follow the
board), of those bundles and of a second visit, seconds from opening the page to the board,
frame time while the guide's hand moves (once the bundles are in), and the page's memory.

  bench/web/figures.py [BUILD] [--mbit N]     (after `make web-build`)

--mbit N holds the page's network to N megabits a second with 40 ms of latency (a phone's), so
the bytes of the first load show in the time to the board as they do off loopback.
"""
import json
import os
import sys
import tempfile

repo = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, os.path.join(repo, "tests", "web"))
from web_game import Browser, Site, WebGame, new_profile  # noqa: E402

FRAMES_JS = """const done = arguments[arguments.length - 1]; const t = [];
function f(now) { t.push(now); if (t.length < 181) requestAnimationFrame(f); else {
  const d = t.slice(1).map((x, i) => x - t[i]).sort((a, b) => a - b);
  done({mean: d.reduce((a, b) => a + b, 0) / d.length, median: d[d.length >> 1], p95: d[Math.floor(d.length * 0.95)]}); } }
requestAnimationFrame(f);"""


def transferred(b):
    return b.driver.execute_script(
        "return performance.getEntriesByType('navigation').concat(performance.getEntriesByType('resource'))"
        ".reduce((s, e) => s + (e.transferSize || 0), 0);")


def first_and_late(b):
    """Bytes as sent before the page began on the bundles that follow the board, and of those
    bundles (a page without them: everything is first)."""
    return b.driver.execute_script(
        "const start = Module.lateFetchStart === undefined ? Infinity : Module.lateFetchStart;"
        "const all = performance.getEntriesByType('navigation').concat(performance.getEntriesByType('resource'));"
        "const sum = l => l.reduce((s, e) => s + (e.transferSize || 0), 0);"
        "return [sum(all.filter(e => e.startTime < start)), sum(all.filter(e => e.startTime >= start))];")


def main():
    args = sys.argv[1:]
    mbit = None
    if "--mbit" in args:
        i = args.index("--mbit")
        mbit = float(args[i + 1])
        del args[i:i + 2]
    build = args[0] if args else os.path.join(repo, "build")
    work = tempfile.mkdtemp(prefix="webfig.")
    site = Site(repo, os.path.join(build, "web", "site"))
    b = Browser(new_profile(work)).start()
    out = {}
    try:
        if mbit:
            b.cdp("Network.enable")
            b.cdp("Network.emulateNetworkConditions", {"offline": False, "latency": 40,
                                                         "downloadThroughput": mbit * 1e6 / 8,
                                                         "uploadThroughput": mbit * 1e6 / 8})
            out["network_mbit"] = mbit
        out["open_to_running_s"] = round(b.open(site.url), 2)
        g = WebGame(b)
        t0 = b.driver.execute_script("return performance.now()")
        g.op(op="until", state="MainSceneState", timeout=60)
        out["open_to_board_s"] = round(b.driver.execute_script("return performance.now()") / 1000, 2)
        out["first_load_bytes"] = first_and_late(b)[0]
        for _ in range(100):
            d = g.dump()
            if (d.get("guide") or {}).get("hand"):
                break
            g.op(op="wait", seconds=0.2)
        for _ in range(120):
            if len(b.driver.execute_script("return Module.lateArrived || []")) >= 2 or \
                    b.driver.execute_script("return Module.lateFetchStart === undefined"):
                break
            g.op(op="wait", seconds=0.5)
        out["after_board_bytes"] = first_and_late(b)[1]
        out["guide_hand_frame_ms"] = {k: round(v, 1) for k, v in b.driver.execute_async_script(FRAMES_JS).items()}
        m = b.cdp("Performance.getMetrics") if b.cdp("Performance.enable") is not None else {"metrics": []}
        metrics = {x["name"]: x["value"] for x in m["metrics"]}
        out["js_heap_used_mb"] = round(metrics.get("JSHeapUsedSize", 0) / 1e6, 1)
        out["wasm_memory_mb"] = round(b.driver.execute_script("return Module.memoryBytes()") / 1e6, 1)
        b.driver.refresh()
        b.open(site.url)
        out["second_visit_bytes"] = transferred(b)
    finally:
        b.stop()
        site.stop()
    print(json.dumps(out, indent=1))


if __name__ == "__main__":
    main()
