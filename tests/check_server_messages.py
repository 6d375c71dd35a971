#!/usr/bin/env python3
"""Every sqlcode the stand-in gives has a message text of its own.

Reads the server and runtime sources under platform/ for the sqlcodes they
set (sqlcaSet, setOutcome, rtSetSqlcaOutcome, raise, setError, fail, the
named sqlcode constants, and plain assignments to an sqlcode) and fails on
any that resources/msg/vyrsql.txt has no line for: such a code would reach
applications with only the catalogue's "no message text" default.
"""
import pathlib
import re
import sys

root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent.parent)

PATTERNS = [
    r"\bsqlcaSet\(\s*[\w&>.\-]+\s*,\s*(-?\d+)\s*,",
    r"\bsetOutcome\(\s*[\w&>.\-]+\s*,\s*(-?\d+)\s*,",
    r"\brtSetSqlcaOutcome\(\s*[\w&>.\-]+\s*,\s*(-?\d+)\s*,",
    r"\braise\(\s*\w+\s*,\s*(-?\d+)\s*,",
    r"\bsetError\(\s*\w+\s*,\s*(-?\d+)\s*,",
    r"\bfail\(\s*(?:\w+\s*,\s*)?(-?\d+)\s*,\s*\"",
    r"\bfunctionError\(\s*(-?\d+)\s*,",
    r"\bsqlcode\s*=\s*(-?\d+)\s*;",
    r"#define\s+RT_SQLCODE_\w+\s+\(?(-?\d+)\)?",
    r"constexpr\s+int32_t\s+\w*SQLCODE\w*\s*=\s*(-?\d+)\s*;",
]

# Sources whose codes are not the server's own: the test hooks give back
# whatever a test injects.
SKIPPED = {"platform/app/test_hooks.cpp"}

codes = {}
for path in sorted((root / "platform").rglob("*")):
    if path.suffix not in (".cpp", ".h") or str(path.relative_to(root)) in SKIPPED:
        continue
    text = path.read_text(encoding="utf-8", errors="replace")
    for pattern in PATTERNS:
        for m in re.finditer(pattern, text):
            code = int(m.group(1))
            if code == 0:
                continue
            line = text.count("\n", 0, m.start()) + 1
            codes.setdefault(code, f"{path.relative_to(root)}:{line}")

texts = set()
for line in (root / "resources/msg/vyrsql.txt").read_text(encoding="utf-8").splitlines():
    if line and not line.startswith("#") and "\t" in line:
        key = line.split("\t", 1)[0]
        if re.fullmatch(r"-?\d+", key):
            texts.add(int(key))

missing = sorted(c for c in codes if c not in texts)
for code in missing:
    print(f"sqlcode {code} (given at {codes[code]}) has no text in resources/msg/vyrsql.txt")
if missing:
    sys.exit(1)
print(f"server messages: all {len(codes)} sqlcodes the stand-in gives have texts")
