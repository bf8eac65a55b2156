#!/usr/bin/env python3
"""Writes corpus.txt (one generated JSON document per line) and expected.txt
(their canonical forms by canonical.py). Deterministic: seeded."""
import random

import canonical

rng = random.Random(8259)
WS = ["", "", "", " ", "  ", "\t", " \r "]


def ws():
    return rng.choice(WS)


def text():
    out = []
    for _ in range(rng.randint(0, 12)):
        r = rng.random()
        if r < 0.45:
            out.append(rng.choice("abcxyz019 _-/"))
        elif r < 0.55:
            out.append(rng.choice(['\\"', "\\\\", "\\/", "\\b", "\\f", "\\n", "\\r", "\\t"]))
        elif r < 0.65:
            out.append("\\u%04x" % rng.choice([0x1, 0x1F, 0x41, 0xE9, 0x7FF, 0x800, 0x20AC, 0xFFFD]))
        elif r < 0.72:
            cp = rng.randint(0x10000, 0x10FFFF)
            v = cp - 0x10000
            hi, lo = 0xD800 + (v >> 10), 0xDC00 + (v & 0x3FF)
            out.append(rng.choice(["\\u%04x\\u%04x", "\\u%04X\\u%04X"]) % (hi, lo))
        else:
            out.append(chr(rng.choice([0xE9, 0x3B1, 0x4E2D, 0x1F600, 0x10348, 0x7F])))
    return '"' + "".join(out) + '"'


def number():
    s = rng.choice(["", "-"])
    s += rng.choice(["0", str(rng.randint(1, 9)), str(rng.randint(10, 10**18)), str(rng.randint(1, 10**30))])
    if rng.random() < 0.4:
        s += "." + str(rng.randint(0, 10**6)).zfill(rng.randint(1, 6))
    if rng.random() < 0.3:
        s += rng.choice("eE") + rng.choice(["", "+", "-"]) + str(rng.randint(0, 308))
    return s


def value(depth):
    r = rng.random()
    if depth < 6 and r < 0.2:
        items = [ws() + text() + ws() + ":" + ws() + value(depth + 1) + ws() for _ in range(rng.randint(0, 5))]
        if items and rng.random() < 0.2:
            items.append(ws() + items[0].split(":")[0] + ":" + value(depth + 1))  # a duplicate name
        return "{" + ",".join(items) + ws() + "}"
    if depth < 6 and r < 0.4:
        return "[" + ",".join(ws() + value(depth + 1) + ws() for _ in range(rng.randint(0, 6))) + "]"
    if r < 0.65:
        return text()
    if r < 0.85:
        return number()
    return rng.choice(["true", "false", "null"])


docs = []
for i in range(1200):
    d = ws() + (value(0) if i % 10 else rng.choice(["{", "["]) and value(0)) + ws()
    docs.append(d)
with open("corpus.txt", "w", encoding="utf-8", newline="\n") as f:
    for d in docs:
        f.write(d + "\n")
with open("expected.txt", "w", encoding="utf-8", newline="\n") as f:
    for d in docs:
        f.write(canonical.canon(canonical.load(d)) + "\n")
