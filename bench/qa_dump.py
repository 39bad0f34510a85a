#!/usr/bin/env python3
"""The QA driver's dump round trip: a `dump` line written to `petalune --script -` and its
answer read back, on the board of a new player, builds side by side taking turns; the median of
ROUNDS rounds of COUNT round trips each.
usage: qa_dump.py GAME [GAME ...]"""
import json, os, shutil, statistics, subprocess, sys, tempfile, time

count = int(os.environ.get("COUNT", "400"))
rounds = int(os.environ.get("ROUNDS", "5"))
games = sys.argv[1:]
work = tempfile.mkdtemp()
try:
    procs = {}
    for i, game in enumerate(games):
        p = subprocess.Popen([game, "--headless", "--fixed-dt", "0.0166667", "--log-level", "warn", "--data-dir",
                              os.path.join(work, "data%d" % i), "--script", "-"], stdin=subprocess.PIPE,
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, bufsize=1)
        p.stdin.write('{"op":"until","state":"MainSceneState","timeout":20}\n{"op":"wait","seconds":1}\n')
        p.stdin.flush()
        p.stdout.readline(), p.stdout.readline()
        procs[game] = p
    times = {g: [] for g in games}
    size = {}
    for _ in range(rounds):
        for g, p in procs.items():
            t0 = time.perf_counter()
            for _ in range(count):
                p.stdin.write('{"op":"dump"}\n')
                p.stdin.flush()
                line = p.stdout.readline()
            times[g].append((time.perf_counter() - t0) / count * 1000)
            size[g] = len(line)
            json.loads(line)
    for g, p in procs.items():
        p.stdin.write('{"op":"quit"}\n')
        p.stdin.close()
        p.wait(timeout=20)
        print(f"{g}: dump round trip {statistics.median(times[g]):.3f} ms (median of {rounds} x {count}), {size[g]} bytes")
finally:
    shutil.rmtree(work, ignore_errors=True)
