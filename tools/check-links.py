#!/usr/bin/env python3
"""Checks the built folder libraries against tools/layers.txt symbol by symbol.

usage: check-links.py BUILD [--layers FILE] [--plant FOLDER=ARCHIVE ...]
Each folder's link check links only what its folders may use, but static libraries bring their
own dependencies along, so a folder could still call a folder one of its allowed folders may use.
This reads every folder library with nm: a symbol a folder uses that only a folder it may not use
defines is reported. --plant adds an archive's objects to a folder (the test's planted file).
Exits 1 when anything is reported.
"""
import argparse
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def read_layers(path):
    order, allowed = [], {}
    with open(path, encoding='utf-8') as f:
        for line in f:
            words = line.split('#', 1)[0].split()
            if words:
                order.append(words[0])
                allowed[words[0]] = [w for w in words[1:] if w != '-']
    return order, allowed


def library(build, folder):
    """engine/core -> BUILD/engine/libpetalune_engine_core.a; src/board -> BUILD/src/libpetalune_board.a"""
    top, name = folder.split('/', 1)
    stem = ('engine_' + name) if top == 'engine' else name
    return os.path.join(build, top, 'libpetalune_%s.a' % stem.replace('/', '_'))


def symbols(archive):
    """(strong definitions, undefined uses) of an archive, by mangled name."""
    out = subprocess.run(['nm', '--format=posix', archive], capture_output=True, text=True, check=True).stdout
    defined, used = set(), set()
    for line in out.splitlines():
        parts = line.split()
        if len(parts) < 2 or line.endswith(':'):
            continue
        name, kind = parts[0], parts[1]
        if kind == 'U':
            used.add(name)
        elif kind in 'TDBRG':
            defined.add(name)
    return defined, used - defined


def demangle(names):
    out = subprocess.run(['c++filt'], input='\n'.join(names), capture_output=True, text=True).stdout
    return out.splitlines()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('build')
    ap.add_argument('--layers', default=os.path.join(HERE, 'layers.txt'))
    ap.add_argument('--plant', action='append', default=[])
    args = ap.parse_args()
    order, allowed = read_layers(args.layers)
    folders = [f for f in order if f.startswith(('engine/', 'src/'))]

    def permitted(src):
        out = {src}
        for t in allowed.get(src, []):
            out |= {f for f in folders if f == t or f.startswith(t + '/')}
        return out

    archives = {f: [library(args.build, f)] for f in folders}
    for p in args.plant:
        folder, archive = p.split('=', 1)
        archives[folder].append(archive)
    defs, uses = {}, {}
    for f in folders:
        defs[f], uses[f] = set(), set()
        for a in archives[f]:
            if not os.path.exists(a):
                sys.exit('%s: no library %s (build first)' % (f, a))
            d, u = symbols(a)
            defs[f] |= d
            uses[f] |= u
    owner = {}
    for f in folders:
        for s in defs[f]:
            owner.setdefault(s, set()).add(f)
    bad = []
    for f in folders:
        ok = permitted(f)
        for s in sorted(uses[f]):
            where = owner.get(s)
            if where and not (where & ok):
                bad.append((f, s, sorted(where)))
    for (f, s, where), name in zip(bad, demangle([b[1] for b in bad])):
        print('%s uses %s, defined in %s, which it may not use' % (f, name, ', '.join(where)))
    if bad:
        return 1
    print('links: %d folder libraries, every symbol they use from another folder as the layers table allows'
          % len(folders))
    return 0


if __name__ == '__main__':
    sys.exit(main())
