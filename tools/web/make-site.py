#!/usr/bin/env python3
"""Puts the web version's files together into a folder to serve.

    make-site.py PROGRAM_DIR PAGE_DIR SITE [LATE_DIR]

Each file of the program, and each bundle of LATE_DIR (what the game fetches after the start,
as "late/NAME.bin"), gets its content's hash in its name (so a browser may keep it for good and
a new build is fetched at once) and a gzip copy beside it; the page names them.
"""
import gzip
import hashlib
import json
import os
import shutil
import sys


def main():
    program, page, site = sys.argv[1:4]
    late = sys.argv[4] if len(sys.argv) > 4 else None
    tmp = site + ".new"
    shutil.rmtree(tmp, ignore_errors=True)
    os.makedirs(tmp)
    names = {}
    files = [(n, os.path.join(program, n)) for n in ("petalune.js", "petalune.wasm", "petalune.data")]
    if late:
        files += [("late/" + n, os.path.join(late, n)) for n in sorted(os.listdir(late))]
    for name, path in files:
        data = open(path, "rb").read()
        stem, ext = os.path.splitext(name.replace("/", "-"))
        hashed = "%s.%s%s" % (stem, hashlib.sha256(data).hexdigest()[:12], ext)
        names[name] = hashed
        open(os.path.join(tmp, hashed), "wb").write(data)
        with gzip.GzipFile(os.path.join(tmp, hashed + ".gz"), "wb", compresslevel=9, mtime=0) as z:
            z.write(data)
    html = open(os.path.join(page, "index.html"), encoding="utf-8").read()
    html = html.replace("var PETALUNE_FILES = {};", "var PETALUNE_FILES = %s;" % json.dumps(names))
    html = html.replace('src="petalune.js"', 'src="%s"' % names["petalune.js"])
    open(os.path.join(tmp, "index.html"), "w", encoding="utf-8").write(html)
    shutil.rmtree(site, ignore_errors=True)
    os.rename(tmp, site)
    def gz(keys):
        return sum(os.path.getsize(os.path.join(site, names[k] + ".gz")) for k in keys) / 1e6
    first = [k for k in names if not k.startswith("late/")]
    print("web site: %s (%.2f MB gzipped with the page, %.2f MB after the start)"
          % (site, gz(first), gz([k for k in names if k.startswith("late/")])))
    return 0


if __name__ == "__main__":
    sys.exit(main())
