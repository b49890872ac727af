#!/usr/bin/env python3
"""Checks the include graph against the layers of the toolkit.

Each unit (a top-level source folder, or platform/<name>) may include its own
headers and those of the units below it, never one above or beside it:
base/ stands on nothing; hash/, speck/ and the platform layers stand on
base/ and reach the integer library only from the files that use integers.

    include_floors.py <source root>     check the tree; exit 1 on a violation
    include_floors.py --self-test       check that violations are caught
"""
import os
import re
import sys
import tempfile

# unit -> the units it may include from, besides itself
FLOORS = {
    "base": set(),
    "arith": {"base"},
    "platform/rtl": {"base"},
    "platform/speck": {"base"},
    "platform/aes": {"base"},
    # Curve25519 is field arithmetic: integers all through.
    "platform/curve25519": {"base", "arith"},
    "hash": {"base"},
    "speck": {"base", "platform/speck"},
    "components": {"base", "arith", "hash", "platform/rtl"},
    "demo": {"base", "arith", "hash", "platform/rtl", "components"},
    "rsa": {"base", "arith", "hash"},
    "ecdsa": {"base", "arith", "hash"},
    "edwards": {"base", "arith", "hash", "platform/aes", "platform/curve25519"},
}

# Files of a unit that stands below the integer library but uses integers,
# with the integer headers each may include.
INTEGER_USERS = {
    "hash/pbkdf2.cpp": {"arith/limbmath.h"},  # the rounding-up division
    "hash/legacykdf.cpp": {"arith/limbmath.h"},  # the rounding-up division
    "speck/cipherlane.cpp": {"arith/random.h"},  # random IVs
}

# Folders that are not units of the libraries.
NOT_UNITS = {"tests", "bench", "cmake", "tools", "docs"}

SOURCE = re.compile(r"\.(h|hh|hpp|c|cc|cpp|inc)$")
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]', re.M)


def unit_of(rel):
    """The unit a repository path belongs to, or None."""
    parts = rel.split("/")
    if len(parts) < 2 or parts[0] in NOT_UNITS or parts[0].startswith((".", "build")):
        return None
    if parts[0] == "platform":
        return "platform/" + parts[1] if len(parts) >= 3 else None
    return parts[0]


def check(root):
    problems = []
    for dirpath, dirnames, filenames in os.walk(root):
        rel_dir = os.path.relpath(dirpath, root)
        dirnames[:] = [d for d in dirnames
                       if not (rel_dir == "." and (d in NOT_UNITS or d.startswith((".", "build"))))]
        for name in sorted(filenames):
            if not SOURCE.search(name):
                continue
            rel = os.path.normpath(os.path.join(rel_dir, name))
            unit = unit_of(rel)
            if unit is None:
                continue
            if unit not in FLOORS:
                problems.append(f"{rel}: unit {unit}/ has no floor in {os.path.basename(__file__)}; add one")
                continue
            with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
                text = f.read()
            for target in INCLUDE.findall(text):
                if "/" not in target:
                    continue  # same folder, or a system header
                resolved = os.path.normpath(os.path.join(os.path.dirname(rel), target)) \
                    if target.startswith(".") else target
                to = unit_of(resolved)
                if to is None or to not in FLOORS and not os.path.exists(os.path.join(root, resolved)):
                    continue  # a system or outside header (<valgrind/memcheck.h>, <openssl/evp.h>)
                if to == unit or to in FLOORS[unit] or resolved in INTEGER_USERS.get(rel, ()):
                    continue
                problems.append(f"{rel}: includes {target} ({unit}/ may not reach {to}/)")
    return problems


def self_test():
    with tempfile.TemporaryDirectory() as root:
        files = {
            "base/ok.h": '#include <cstdint>\n#include "base/other.h"\n',
            "base/bad.h": '#include "arith/limbmath.h"\n',
            "hash/ok.cpp": '#include "base/secure.h"\n#include "sha2_internal.h"\n',
            "hash/pbkdf2.cpp": '#include "arith/limbmath.h"\n',
            "hash/bad.cpp": '#include "arith/limbmath.h"\n',
            "speck/cipherlane.cpp": '#include "arith/limbmath.h"\n',
            "arith/bad.cpp": '#include "../hash/sha2.h"\n',
            "rsa/bad.cpp": '#include "ecdsa/ecdsa.h"\n',
            "newunit/x.cpp": '#include "base/secure.h"\n',
            "tests/any.cpp": '#include "components/SHA2Hash.h"\n',
        }
        for rel, text in files.items():
            os.makedirs(os.path.join(root, os.path.dirname(rel)), exist_ok=True)
            with open(os.path.join(root, rel), "w") as f:
                f.write(text)
        found = {p.split(":")[0] for p in check(root)}
        want = {"base/bad.h", "hash/bad.cpp", "speck/cipherlane.cpp", "arith/bad.cpp", "rsa/bad.cpp",
                "newunit/x.cpp"}
        if found != want:
            print(f"self-test: reported {sorted(found)}, expected {sorted(want)}")
            return 1
    print("self-test: every planted violation reported, nothing else")
    return 0


def main():
    if len(sys.argv) == 2 and sys.argv[1] == "--self-test":
        return self_test()
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    problems = check(sys.argv[1])
    for p in problems:
        print(p)
    if problems:
        return 1
    print("include floors: every include stays on or below its unit's floor")
    return 0


if __name__ == "__main__":
    sys.exit(main())
