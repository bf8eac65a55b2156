#!/usr/bin/python3
"""The peer of vcard_bench: vobject (python3-vobject) reads every vCard of
the file named by the first argument (vCards one after another, each ending
with END:VCARD) and writes it out again, and prints the seconds that the
read-and-write loop took."""
import sys
import time

import vobject

with open(sys.argv[1], encoding="utf-8", newline="") as f:
    text = f.read()
cards = [c + "END:VCARD\r\n" for c in text.split("END:VCARD\r\n") if c.strip()]
start = time.perf_counter()
written = 0
for card in cards:
    written += len(vobject.readOne(card).serialize())
elapsed = time.perf_counter() - start
print("%.6f %d" % (elapsed, written))
