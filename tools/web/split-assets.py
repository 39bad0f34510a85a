#!/usr/bin/env python3
"""Splits the resources folder for the web page: what the first screens need ships with the page,
the rest goes into bundles fetched later (tools/web/first-load.txt says which is which).

    split-assets.py ASSETS CONFIG OUT --texts DIR [DIR...] [--jobs N]

OUT/first   the page's own resources: the first screens' files, stand-ins made for late files
            (the font cut to the glyphs of the texts) and late-files.txt, the list the game
            reads (engine/core/LateFiles.h)
OUT/late    NAME.bin for each bundle: a little-endian 32-bit length, a JSON index of that length
            ([[paths], size] a file; identical files are stored once) and the files' bytes

PNG files are recompressed losslessly with optipng (each result is checked pixel for pixel with
netpbm's pngtopnm and kept in OUT/png-cache). Files are written only when their bytes change, so
an unchanged split does not link the page again.
"""
import argparse
import concurrent.futures
import fnmatch
import hashlib
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile

OPTIPNG = ["optipng", "-quiet", "-o2", "-strip", "all"]
# Digits, Latin letters and the punctuation any text may use, beside the texts' own glyphs.
ALWAYS = [(0x20, 0x7E), (0xA0, 0xFF), (0x2000, 0x206F), (0x3000, 0x303F), (0xFF00, 0xFFEF)]
TEXT_FILES = (".json", ".txt", ".cpp", ".h")


def read_config(path):
    first, late, standins, bundles = [], [], {}, []
    for n, line in enumerate(open(path, encoding="utf-8"), 1):
        words = line.split()
        if not words or words[0].startswith("#"):
            continue
        if words[0] == "first" and len(words) == 2:
            first.append(words[1])
        elif words[0] == "late" and len(words) == 2:
            late.append(words[1])
        elif words[0] == "standin" and len(words) == 3:
            standins[words[1]] = words[2]
        elif words[0] == "bundle" and len(words) == 3:
            bundles.append((words[1], words[2]))
        else:
            sys.exit("%s:%d: not understood: %s" % (path, n, line.strip()))
    return first, late, standins, bundles


def write_if_changed(path, data):
    try:
        if open(path, "rb").read() == data:
            return
    except OSError:
        pass
    os.makedirs(os.path.dirname(path), exist_ok=True)
    tmp = path + ".tmp"
    open(tmp, "wb").write(data)
    os.replace(tmp, path)


def piped(*commands):
    data = None
    for c in commands:
        data = subprocess.run(c, input=data, capture_output=True, check=True).stdout
    return data


def pixels(png):
    """Colour and alpha of a PNG as 8-bit netpbm pictures, whatever its colour type and depth
    (optipng turns RGB into a palette or grey where it can)."""
    colour = piped(["pngtopnm", png], ["ppmtoppm"], ["pamdepth", "-quiet", "255"])
    alpha = piped(["pngtopnm", "-alpha", png], ["pamdepth", "-quiet", "255"])
    return colour, alpha


def optimised_png(src, cache):
    data = open(src, "rb").read()
    key = hashlib.sha256(data + " ".join(OPTIPNG).encode()).hexdigest()
    cached = os.path.join(cache, key + ".png")
    if os.path.isfile(cached):
        return open(cached, "rb").read()
    with tempfile.TemporaryDirectory(dir=cache) as tmp:
        work = os.path.join(tmp, "p.png")
        open(work, "wb").write(data)
        subprocess.run(OPTIPNG + [work], check=True)
        out = open(work, "rb").read()
        if len(out) >= len(data):
            out = data
        elif pixels(work) != pixels(src):
            sys.exit("optipng changed the pixels of %s" % src)
    write_if_changed(cached, out)
    return out


def png_size(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        return None
    return struct.unpack(">II", data[16:24])


def glyph_text(dirs):
    chars = set()
    for d in dirs:
        for root, _, files in os.walk(d):
            for f in files:
                if f.endswith(TEXT_FILES):
                    try:
                        chars |= set(open(os.path.join(root, f), encoding="utf-8").read())
                    except UnicodeDecodeError:
                        continue
    for a, b in ALWAYS:
        chars |= set(map(chr, range(a, b + 1)))
    return "".join(sorted(c for c in chars if c not in "\r\n\t"))


def subset_font(src, text, cache):
    key = hashlib.sha256(open(src, "rb").read() + text.encode()).hexdigest()
    cached = os.path.join(cache, key + ".ttf")
    if not os.path.isfile(cached):
        with tempfile.TemporaryDirectory(dir=cache) as tmp:
            chars = os.path.join(tmp, "chars.txt")
            open(chars, "w", encoding="utf-8").write(text)
            out = os.path.join(tmp, "subset.ttf")
            subprocess.run(["hb-subset", "--face-index=0", "--text-file=" + chars, "--output-file=" + out, src],
                           check=True)
            write_if_changed(cached, open(out, "rb").read())
    return open(cached, "rb").read()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("assets")
    ap.add_argument("config")
    ap.add_argument("out")
    ap.add_argument("--texts", nargs="+", default=[])
    ap.add_argument("--jobs", type=int, default=4)
    a = ap.parse_args()
    first_patterns, late_patterns, standins, bundle_rules = read_config(a.config)
    cache = os.path.join(a.out, "png-cache")
    os.makedirs(cache, exist_ok=True)

    files = []
    for root, _, names in os.walk(a.assets):
        for n in names:
            files.append(os.path.relpath(os.path.join(root, n), a.assets).replace(os.sep, "/"))
    files.sort()

    def is_first(rel):
        return (any(fnmatch.fnmatchcase(rel, p) for p in first_patterns) and
                not any(fnmatch.fnmatchcase(rel, p) for p in late_patterns))

    def bundle_of(rel):
        return next((name for p, name in bundle_rules if fnmatch.fnmatchcase(rel, p)), "pictures")

    def content(rel):
        src = os.path.join(a.assets, rel)
        return optimised_png(src, cache) if rel.endswith(".png") else open(src, "rb").read()

    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, a.jobs)) as pool:
        data = dict(zip(files, pool.map(content, files)))

    first_dir = os.path.join(a.out, "first")
    keep = set()
    listing = ["# Files of this folder that come after the start (engine/core/LateFiles.h)."]
    bundles = {}
    for rel in files:
        if is_first(rel) and rel not in standins:
            write_if_changed(os.path.join(first_dir, rel), data[rel])
            keep.add(rel)
            continue
        name = bundle_of(rel)
        bundles.setdefault(name, []).append(rel)
        size = png_size(data[rel]) if rel.endswith(".png") else None
        listing.append("\t".join(["file", name, rel] + ([str(size[0]), str(size[1])] if size else [])))
    for late, standin in sorted(standins.items()):
        if late not in data:
            sys.exit("no %s in %s for its stand-in" % (late, a.assets))
        if not late.endswith((".ttf", ".ttc", ".otf")):
            sys.exit("no way to make a stand-in for %s" % late)
        write_if_changed(os.path.join(first_dir, standin), subset_font(os.path.join(a.assets, late),
                                                                       glyph_text(a.texts), cache))
        keep.add(standin)
        listing.append("\t".join(["standin", late, standin]))
    write_if_changed(os.path.join(first_dir, "late-files.txt"), ("\n".join(listing) + "\n").encode())
    keep.add("late-files.txt")
    # Files of an earlier split that are no longer first ones.
    for root, _, names in os.walk(first_dir):
        for n in names:
            rel = os.path.relpath(os.path.join(root, n), first_dir).replace(os.sep, "/")
            if rel not in keep:
                os.remove(os.path.join(root, n))

    late_dir = os.path.join(a.out, "late")
    shutil.rmtree(late_dir + ".new", ignore_errors=True)
    os.makedirs(late_dir + ".new")
    for name, rels in sorted(bundles.items()):
        index, blobs, seen = [], [], {}
        for rel in rels:
            h = hashlib.sha256(data[rel]).hexdigest()
            if h in seen:
                index[seen[h]][0].append(rel)
                continue
            seen[h] = len(index)
            index.append([[rel], len(data[rel])])
            blobs.append(data[rel])
        head = json.dumps(index, separators=(",", ":")).encode()
        open(os.path.join(late_dir + ".new", name + ".bin"), "wb").write(
            struct.pack("<I", len(head)) + head + b"".join(blobs))
    shutil.rmtree(late_dir, ignore_errors=True)
    os.rename(late_dir + ".new", late_dir)
    print("web assets: %d files with the page, %d in %d late bundles" % (len(keep), sum(map(len, bundles.values())),
                                                                         len(bundles)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
