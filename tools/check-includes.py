#!/usr/bin/env python3
"""Checks that the folders of engine/, src/ and app/ include one another as tools/layers.txt allows.

usage: check-includes.py [ROOT] [--layers FILE]
Prints one line per offending include or cycle and exits 1 when there is any; 0 when clean.
"""
import argparse
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SOURCE_EXT = ('.h', '.hpp', '.cpp', '.cc', '.in')
# Headers generated at build time, and the folder they belong to.
GENERATED = {'BuildConfig.h': 'src/host'}


def read_layers(path):
    order, allowed = [], {}
    with open(path, encoding='utf-8') as f:
        for n, line in enumerate(f, 1):
            line = line.split('#', 1)[0].split()
            if not line:
                continue
            folder, targets = line[0], [t for t in line[1:] if t != '-']
            if folder in allowed:
                sys.exit(f'{path}:{n}: {folder} is listed twice')
            order.append(folder)
            allowed[folder] = targets
    return order, allowed


def folder_of(rel):
    """engine/scene/Node.h -> engine/scene; app/main.cpp -> app; tools/x/y.cpp -> tools."""
    parts = rel.split('/')
    if parts[0] in ('engine', 'src') and len(parts) > 2:
        return '/'.join(parts[:2])
    return parts[0]


def resolve(root, including, inc):
    """The repository path an include names, or None for a header outside the project."""
    if inc in GENERATED:
        return GENERATED[inc] + '/' + inc
    head = inc.split('/')[0]
    if head in ('engine', 'src', 'app'):
        return inc
    if os.path.isdir(os.path.join(root, 'src', head)):
        return 'src/' + inc
    here = os.path.join(os.path.dirname(including), inc)
    if os.path.exists(os.path.join(root, here)):
        return os.path.normpath(here)
    return None


def permits(allowed, src, dst):
    for t in allowed.get(src, []):
        if dst == t or dst.startswith(t + '/'):
            return True
    return False


def find_cycle(edges):
    state, stack = {}, []

    def visit(n):
        state[n] = 1
        stack.append(n)
        for m in sorted(edges.get(n, ())):
            if state.get(m) == 1:
                return stack[stack.index(m):] + [m]
            if m not in state:
                found = visit(m)
                if found:
                    return found
        stack.pop()
        state[n] = 2
        return None

    for n in sorted(edges):
        if n not in state:
            found = visit(n)
            if found:
                return found
    return None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('root', nargs='?', default=os.path.join(os.path.dirname(__file__), '..'))
    ap.add_argument('--layers', default=None)
    args = ap.parse_args()
    root = os.path.abspath(args.root)
    _, allowed = read_layers(args.layers or os.path.join(root, 'tools', 'layers.txt'))

    problems, edges = [], {}
    for top in ('engine', 'src', 'app', 'tools'):
        for dirpath, dirnames, filenames in os.walk(os.path.join(root, top)):
            dirnames.sort()
            for name in sorted(filenames):
                if not name.endswith(SOURCE_EXT):
                    continue
                rel = os.path.relpath(os.path.join(dirpath, name), root).replace(os.sep, '/')
                src = folder_of(rel)
                with open(os.path.join(root, rel), encoding='utf-8', errors='replace') as f:
                    for n, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        target = resolve(root, rel, m.group(1))
                        if target is None:
                            continue
                        dst = folder_of(target)
                        if dst == src:
                            continue
                        edges.setdefault(src, set()).add(dst)
                        where = f'{rel}:{n}: includes "{m.group(1)}"'
                        if src.startswith('engine') and dst.startswith('src'):
                            problems.append(f'{where}: the engine knows nothing of the game')
                        elif src.startswith('src') and dst == 'app':
                            problems.append(f'{where}: the game does not include the program')
                        elif src not in allowed:
                            problems.append(f'{where}: folder {src} is not in the layers table')
                        elif not permits(allowed, src, dst):
                            problems.append(f'{where}: {src} may not include {dst}')
    cycle = find_cycle(edges)
    if cycle:
        problems.append('cycle among folders: ' + ' -> '.join(cycle))
    for p in problems:
        print(p)
    if not problems:
        count = sum(len(v) for v in edges.values())
        print(f'includes: {len(edges)} folders, {count} edges between them, all as the layers table allows')
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
