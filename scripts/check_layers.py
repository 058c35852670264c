#!/usr/bin/env python3
"""Fails when a source includes a header of a layer or platform folder that docs/architecture.md
says it must not depend on. Usage: check_layers.py [ROOT]"""
import os
import re
import sys

ROOT = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..'))

# Layers of the system and the layers each one calls directly (the map's arrows); "platform" is
# every platform folder but the remesher.
LAYER_CALLS = {
    'tqm_services': ['platform'],
    'tqm_field': ['tqm_services'],
    'tqm_p2q': ['tqm_field'],
    'tqm_border': ['tqm_p2q'],
    'tqm_segmentation': ['tqm_p2q'],
    'tqm_basicops': ['tqm_segmentation'],
    'tqm_quadcover': ['tqm_segmentation'],
    'tqm_mesh2quad': ['tqm_services', 'platform/fieldremesh'],
}

PLATFORM = ['runtime', 'collections', 'math', 'geo', 'fyr', 'poly', 'surf', 'sparse', 'dyl', 'jox', 'kyv', 'io',
            'stream', 'itf', 'check']
# The poly folder's geometric tools that are no operator on poly meshes: 2D polygons and their
# operators, exact arithmetic, the plane fit to points and the triangle search tree.
POLY_TOOLS = re.compile(r'QVRPoly(\w*2D|ExactArithmetic|ExactPredicates|FitPlaneToPointsOper|TriangleTree)\.h$')
# Its operators on poly meshes; the rest of the folder is the poly mesh itself and its store.
POLY_OPS = re.compile(r'QVRPoly\w*(Oper|Operator|Checker|Bisector|Extractor|Cutter|Distance|Accelerator)\.h$')

# What each platform folder must not include (the map's last column).
PLATFORM_FORBIDS = {
    'runtime': set(PLATFORM + ['poly-ops', 'poly-tools']) - {'runtime'},
    'collections': set(PLATFORM + ['poly-ops', 'poly-tools']) - {'runtime', 'collections'},
    'math': set(PLATFORM + ['poly-ops']) - {'runtime', 'collections', 'math', 'poly-tools'},
    'geo': set(),
    'fyr': {'dyl', 'jox', 'kyv', 'poly-ops'},
    'poly': {'dyl', 'jox', 'kyv'},
    'surf': {'dyl', 'jox', 'kyv'},
    'sparse': set(PLATFORM + ['poly-ops', 'poly-tools']) - {'runtime', 'collections', 'math', 'sparse'},
    'dyl': {'fyr', 'poly', 'poly-ops', 'poly-tools'},
    'jox': set(),
    'kyv': set(),
    'io': set(),
    'stream': {'poly-ops', 'jox', 'kyv'},
    'itf': set(),
    'check': set(),
}


def walk_sources():
    for d, dirs, files in os.walk(ROOT):
        dirs[:] = [x for x in dirs if not x.startswith('build') and not x.startswith('.')]
        for f in files:
            if f.endswith(('.h', '.cpp')):
                yield os.path.relpath(os.path.join(d, f), ROOT)


def layer_sources():
    """Source file (relative path) -> layer, from the qvrtqm_add_layer lists."""
    owner = {}
    for d, dirs, files in os.walk(ROOT):
        dirs[:] = [x for x in dirs if not x.startswith('build') and not x.startswith('.')]
        if 'CMakeLists.txt' not in files:
            continue
        text = open(os.path.join(d, 'CMakeLists.txt')).read()
        for m in re.finditer(r'qvrtqm_add_layer\((\w+)\s+SOURCES(.*?)(?:DEPENDS[^)]*)?\)', text, re.S):
            for src in m.group(2).split():
                owner[os.path.normpath(os.path.relpath(os.path.join(d, src), ROOT))] = m.group(1)
    return owner


def unit_of_platform(path):
    parts = path.split(os.sep)
    if parts[0] == 'platform' and len(parts) > 2:
        if parts[1] == 'fieldremesh':
            return 'platform/fieldremesh'
        if parts[1] == 'poly' and POLY_TOOLS.search(parts[-1]):
            return 'platform/poly-tools'
        if parts[1] == 'poly' and POLY_OPS.search(parts[-1]):
            return 'platform/poly-ops'
        return 'platform/' + parts[1]
    return None


def main():
    owner = layer_sources()
    stems = {}
    for src, layer in owner.items():
        stems.setdefault(os.path.splitext(os.path.basename(src))[0].split('_')[0], set()).add(layer)
    headers = {}
    for path in walk_sources():
        if not path.endswith('.h'):
            continue
        unit = unit_of_platform(path)
        if unit is None:
            layers = stems.get(os.path.splitext(os.path.basename(path))[0], set())
            if len(layers) == 1:
                unit = next(iter(layers))
        if unit:
            headers.setdefault(os.path.basename(path), set()).add(unit)

    def allowed(unit):
        if unit.startswith('platform/'):
            name = unit.split('/', 1)[1]
            if name == 'fieldremesh':
                return set()
            forbids = PLATFORM_FORBIDS.get('poly' if name.startswith('poly-') else name, set())
            return {'platform/' + p for p in PLATFORM + ['poly-ops', 'poly-tools'] if p not in forbids} | {unit}
        seen, todo = set(), [unit]
        while todo:
            for callee in LAYER_CALLS.get(todo.pop(), []):
                if callee == 'platform':
                    seen |= {'platform/' + p for p in PLATFORM + ['poly-ops', 'poly-tools']}
                elif callee not in seen:
                    seen.add(callee)
                    todo.append(callee)
        return seen | {unit}

    faults = []
    for path in walk_sources():
        unit = unit_of_platform(path) or owner.get(path)
        if unit is None and path.endswith('.h'):
            units = headers.get(os.path.basename(path), set())
            unit = next(iter(units)) if len(units) == 1 else None
        if unit is None:
            continue
        ok = allowed(unit)
        for n, line in enumerate(open(os.path.join(ROOT, path), errors='ignore'), 1):
            m = re.match(r'\s*#\s*include\s+"([^"]+)"', line)
            if not m:
                continue
            for target in headers.get(os.path.basename(m.group(1)), set()):
                if target != unit and target not in ok:
                    faults.append(f'{path}:{n}: {unit} includes {m.group(1)} of {target}')
    for f in faults:
        print(f)
    print(f'layers: {len(faults)} forbidden include(s)')
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main())
