# A game run headless on a data folder and driven over its script pipe, so that a kill test can
# SIGKILL it at a moment of its choosing; and the stored values such a test compares before and
# after the kill.
import json, os, signal, sqlite3, subprocess


class Game:
    def __init__(self, game, data, seed, *extra):
        self.seed = seed
        self.p = subprocess.Popen([game, "--headless", "--fixed-dt", "0.0166667", "--log-level", "warn",
                                   "--language", "English", "--data-dir", data, "--script", "-", *extra],
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, bufsize=1)

    def send(self, **kw):
        self.p.stdin.write(json.dumps(kw) + "\n")
        self.p.stdin.flush()

    # Sends an op and returns its answer; a refused op fails the test.
    def op(self, **kw):
        self.send(**kw)
        reply = json.loads(self.p.stdout.readline() or '{"ok":false,"error":"no answer"}')
        if reply.get("ok") is False:
            raise SystemExit(f"FAIL (seed {self.seed}): {kw}: {reply}")
        return reply

    def kill(self):
        self.p.send_signal(signal.SIGKILL)
        self.p.wait()


# The stored text of each key (None where the store has none).
def stored(data, *keys):
    db = sqlite3.connect(os.path.join(data, "settings.db"))
    try:
        return [(db.execute("select value from settings where key=?", (k,)).fetchone() or [None])[0] for k in keys]
    finally:
        db.close()
