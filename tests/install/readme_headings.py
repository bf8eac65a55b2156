#!/usr/bin/env python3
"""README.md renders as written: every heading outside its code blocks (a
line that starts with ``` opens or closes one) is a heading in what cmark
makes of it, and cmark finds no other. A fence that does not close (text
after the closing ```) turns everything up to the next fence into code,
and its headings with it. Exits 77 (a skip) without cmark."""
import html
import os
import re
import shutil
import subprocess
import sys

readme = os.path.join(os.path.dirname(__file__), "..", "..", "README.md")
if shutil.which("cmark") is None:
    print("cmark is not installed (scripts/install-deps.sh installs it)")
    sys.exit(77)
with open(readme, encoding="utf-8") as f:
    source = f.read()
written, fenced = [], False
for line in source.splitlines():
    if line.startswith("```"):
        fenced = not fenced
    elif not fenced and re.match(r"#{1,6} ", line):
        written.append(line.split(" ", 1)[1].strip())
rendered = subprocess.run(["cmark", readme], capture_output=True, text=True, check=True).stdout
found = [html.unescape(re.sub(r"<[^>]+>", "", h)).strip() for h in re.findall(r"<h[1-6]>(.*?)</h[1-6]>", rendered)]
if found != written:
    missing = [h for h in written if h not in found]
    print("README.md headings that do not render as headings:", missing or "(order differs)")
    sys.exit(1)
print(f"{len(found)} headings render as written")
