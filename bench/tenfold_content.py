#!/usr/bin/env python3
"""Writes a content folder N times the size of content/json: every item family copied N-1 times
under new species numbers (with its names and texts in both languages), every order stage
copied N-1 times after the last. Used by bench/load_scaling.sh.
usage: tenfold_content.py SOURCE_JSON_DIR OUT_DIR [N]"""
import json, os, re, shutil, sys

src, out = sys.argv[1], sys.argv[2]
n = int(sys.argv[3]) if len(sys.argv) > 3 else 10
os.makedirs(out, exist_ok=True)
for f in os.listdir(src):
    shutil.copy(os.path.join(src, f), os.path.join(out, f))

def load(name):
    with open(os.path.join(src, name), encoding="utf-8") as f:
        return json.load(f)

def save(name, data):
    with open(os.path.join(out, name), "w", encoding="utf-8") as f:
        json.dump(data, f, ensure_ascii=False, separators=(",", ":"))

items = load("mergeitemdata.json")
top = max(i["species"] for i in items)
step = 10 ** len(str(top))  # new species numbers above every old one
langs = {l: load(l + ".json") for l in ("English", "ChineseSimplified")}
# A language file is a list of {"id", "content"}.
texts = {l: {e["id"]: e["content"] for e in data} for l, data in langs.items()}
more = []
for k in range(1, n):
    for it in items:
        c = json.loads(json.dumps(it))
        old = it["id"]
        c["species"] = it["species"] + k * step
        c["id"] = c["species"] * 100 + it["level"]
        for key in ("name", "info"):
            if isinstance(c.get(key), str) and str(old) in c[key]:
                text = c[key]
                c[key] = text.replace(str(old), str(c["id"]))
                for l, data in langs.items():
                    if text in texts[l]:
                        data.append({"id": c[key], "content": texts[l][text]})
        # Links to other items of the same copied family follow the copy.
        for key, value in list(c.items()):
            if key in ("id", "species", "level", "name", "info", "icon"):
                continue
            if isinstance(value, str):
                c[key] = re.sub(r"\b(\d{5})\b", lambda m: str(int(m.group(1)) + k * step * 100)
                                if any(i["id"] == int(m.group(1)) for i in items) else m.group(1), value)
        more.append(c)
save("mergeitemdata.json", items + more)
for l, data in langs.items():
    save(l + ".json", data)

stages = load("taskGroup.json")
count = len(stages)
extra = []
for k in range(1, n):
    for s in stages:
        c = json.loads(json.dumps(s))
        num = int(re.sub(r"\D", "", s["id"]))
        c["id"] = "stage%d" % (num + k * count)
        for t in c.get("taskList", []):
            t["taskId"] = str(int(t["taskId"]) + k * 1000 * count)
        extra.append(c)
save("taskGroup.json", stages + extra)
print(f"{len(items + more)} items, {len(stages + extra)} stages in {out}")
