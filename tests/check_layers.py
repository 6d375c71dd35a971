#!/usr/bin/env python3
"""Checks the direction of use between the project's folders.

Every quoted #include of src/, platform/ and tests/ is resolved the way the
build resolves it, then judged:

  src/        a folder uses only itself and the folders below it (LAYERS,
              lowest first); the exported entry points (*_api.cpp) may use
              every layer. Of the stand-in only platform/include/ is seen.
              No include cycle between headers.
  platform/   never names the driver (src/, include/).
  tests/      driver tests see src/, include/, platform/include/ and
              tests/support/; only the stand-in's own tests (platform_*,
              fuzz) see its inner files.

Prints each use against the layering and exits 1 when there is one.
"""
import os
import re
import sys

ROOT = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))

# The driver's layers, lowest first. A folder may use those at or before it.
LAYERS = ["base", "frame", "types", "server", "connect", "exec", "results", "catalog/dialects",
          "catalog"]

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


def rel(path):
    return os.path.relpath(path, ROOT).replace(os.sep, "/")


def layer_of(path):
    """The layer of a file under src/, the longest matching folder."""
    r = rel(path)[len("src/"):]
    best = None
    for name in LAYERS:
        if r.startswith(name + "/") and (best is None or len(name) > len(best)):
            best = name
    return best


def search_dirs(path):
    r = rel(path)
    here = os.path.dirname(path)
    if r.startswith("src/"):
        return [here, "include", "src", "platform/include", "build/generated"]
    if r.startswith("platform/"):
        return [here, "platform/include", "platform"]
    if r.startswith("tests/") or r.startswith("bench/"):
        return [here, "tests/support", "include", "src", "platform/include", "platform",
                "build/generated"]
    return [here]


def resolve(path, name):
    for d in search_dirs(path):
        base = d if os.path.isabs(d) else os.path.join(ROOT, d)
        candidate = os.path.normpath(os.path.join(base, name))
        if os.path.isfile(candidate):
            return candidate
    return None  # a generated or system header


def sources(top):
    for dirpath, _, files in os.walk(os.path.join(ROOT, top)):
        for f in files:
            if f.endswith((".cpp", ".h")):
                yield os.path.join(dirpath, f)


def main():
    faults = []
    header_edges = {}

    def judge(path, target, name):
        r, t = rel(path), rel(target)
        if ".." in name.split("/"):
            faults.append(f"{r}: '{name}' climbs out of the include path")
        if r.startswith("src/"):
            if t.startswith("src/"):
                mine, theirs = layer_of(path), layer_of(target)
                if mine is None or theirs is None:
                    faults.append(f"{r}: '{name}' is in no layer")
                elif not r.endswith("_api.cpp") and LAYERS.index(theirs) > LAYERS.index(mine):
                    faults.append(f"{r}: layer '{mine}' uses the higher layer '{theirs}' ({name})")
            elif t.startswith("platform/") and not t.startswith("platform/include/"):
                faults.append(f"{r}: the driver reaches into the stand-in ({t})")
            elif not (t.startswith("include/") or t.startswith("platform/include/") or
                      t.startswith("build/")):
                faults.append(f"{r}: '{name}' resolves outside the driver's view ({t})")
        elif r.startswith("platform/"):
            if t.startswith("src/") or t.startswith("include/"):
                faults.append(f"{r}: the stand-in names the driver ({t})")
        elif r.startswith("tests/"):
            group = r.split("/")[1]
            platform_test = group.startswith("platform_") or group == "fuzz"
            if (t.startswith("platform/") and not t.startswith("platform/include/") and
                    not platform_test):
                faults.append(f"{r}: a driver test reaches into the stand-in ({t})")
            if t.startswith("tests/") and not (t.startswith("tests/support/") or
                                               t.startswith(f"tests/{group}/")):
                faults.append(f"{r}: a test uses another test folder's file ({t})")

    for top in ("src", "platform", "tests", "bench"):
        for path in sources(top):
            with open(path, encoding="utf-8", errors="replace") as f:
                text = f.read()
            for name in INCLUDE.findall(text):
                target = resolve(path, name)
                if target is None:
                    continue
                judge(path, target, name)
                if path.endswith(".h") and target.endswith(".h"):
                    header_edges.setdefault(path, set()).add(target)

    # Include cycles between headers.
    state = {}

    def visit(node, stack):
        state[node] = 1
        stack.append(node)
        for nxt in sorted(header_edges.get(node, ())):
            if state.get(nxt) == 1:
                cycle = stack[stack.index(nxt):] + [nxt]
                faults.append("include cycle: " + " -> ".join(rel(c) for c in cycle))
            elif state.get(nxt) is None:
                visit(nxt, stack)
        stack.pop()
        state[node] = 2

    for node in sorted(header_edges):
        if state.get(node) is None:
            visit(node, [])

    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} uses against the layering", file=sys.stderr)
        return 1
    print("layering: every include follows the direction of use")
    return 0


if __name__ == "__main__":
    sys.exit(main())
