# A loopback identity-check service for the scenario scripts: it checks the path, the content
# type, the member order and the signature, appends what it received to WORK/received.json, answers
# "adult" to a well-formed request and a refusal to anything else, and writes its port to WORK/port.
# With --cors it answers a page of another origin too (the web version's fetch asks first).
#   python3 identity_service.py WORK KEY [--cors]
import hashlib, http.server, json, sys

work, key = sys.argv[1], sys.argv[2]
cors = "--cors" in sys.argv[3:]


class H(http.server.BaseHTTPRequestHandler):
    def log_message(self, *a):
        pass

    def allow(self):
        if cors:
            self.send_header("Access-Control-Allow-Origin", "*")
            self.send_header("Access-Control-Allow-Methods", "POST")
            self.send_header("Access-Control-Allow-Headers", "Content-Type")

    def do_OPTIONS(self):
        self.send_response(204 if cors else 405)
        self.allow()
        self.end_headers()

    def do_POST(self):
        body = self.rfile.read(int(self.headers["Content-Length"])).decode("utf-8")
        j = json.loads(body)
        ok = (self.path == "/anti/identity/check"
              and self.headers["Content-Type"] == "application/json;charset=utf-8"
              and list(j) == ["packageName", "name", "cardNo", "shushuDistinctId", "sign"]
              and j["sign"] == hashlib.md5((key + j["packageName"] + j["name"] + j["cardNo"]
                                            + j["shushuDistinctId"]).encode("utf-8")).hexdigest())
        with open(work + "/received.json", "a", encoding="utf-8") as f:
            f.write(json.dumps({"ok": ok, "body": j}, ensure_ascii=False) + "\n")
        reply = {"code": "6000", "msg": "", "records": {"valid": 1, "birthday": "", "adult": 1}} if ok else {"code": "4001"}
        data = json.dumps(reply).encode()
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(data)))
        self.allow()
        self.end_headers()
        self.wfile.write(data)


s = http.server.HTTPServer(("127.0.0.1", 0), H)
open(work + "/port", "w").write(str(s.server_address[1]))
s.serve_forever()
