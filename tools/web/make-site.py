#!/usr/bin/env python3
"""Puts the web version's files together into a folder to serve.

    make-site.py PROGRAM_DIR PAGE_DIR SITE

Each file of the program gets its content's hash in its name (so a browser may keep it for good
and a new build is fetched at once) and a gzip copy beside it; the page names them.
"""
import gzip
import hashlib
import json
import os
import shutil
import sys


def main():
    program, page, site = sys.argv[1:4]
    tmp = site + ".new"
    shutil.rmtree(tmp, ignore_errors=True)
    os.makedirs(tmp)
    names = {}
    for name in ("petalune.js", "petalune.wasm", "petalune.data"):
        data = open(os.path.join(program, name), "rb").read()
        stem, ext = os.path.splitext(name)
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
    total = sum(os.path.getsize(os.path.join(site, n + ".gz")) for n in names.values())
    print("web site: %s (%.2f MB gzipped besides the page)" % (site, total / 1e6))
    return 0


if __name__ == "__main__":
    sys.exit(main())
