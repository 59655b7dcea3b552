#!/usr/bin/env python3
"""The tool's layout as docs/tool.md maps it: every folder of tools/nuvutils
is in the map's table and every folder there exists, a folder includes only
the folders listed after it, so that the folders form no cycle, and nothing
of the library's inside (src/) is included: the tool sees only the public
header."""
import os
import re
import sys

root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
tool = os.path.join(root, "tools", "nuvutils")
doc = open(os.path.join(root, "docs", "tool.md"), encoding="utf-8").read()

# The table's rows in order: "| `formats/` | ..." names a folder.
order = re.findall(r"^\| `([a-z_]+)/` \|", doc, re.MULTILINE)
code_folders = [name for name in order if name != "tests"]
rank = {name: i for i, name in enumerate(order)}
problems = []

present = sorted(name for name in os.listdir(tool) if os.path.isdir(os.path.join(tool, name)))
for name in present:
    if name not in rank:
        problems.append(f"tools/nuvutils/{name}/ is not in the map of docs/tool.md")
for name in order:
    if name not in present:
        problems.append(f"docs/tool.md maps {name}/, which tools/nuvutils lacks")

include = re.compile(r'^#include "([a-z_]+)/[a-z_0-9]+\.h"', re.MULTILINE)
main = open(os.path.join(tool, "main.cpp"), encoding="utf-8").read()
for target in include.findall(main):
    if not os.path.isdir(os.path.join(tool, target)):
        problems.append(f"main.cpp includes {target}/, which is no folder of the tool")
for folder in code_folders:
    path = os.path.join(tool, folder)
    if not os.path.isdir(path):
        continue
    for file in sorted(os.listdir(path)):
        if not file.endswith((".h", ".cpp")):
            continue
        text = open(os.path.join(path, file), encoding="utf-8").read()
        for target in include.findall(text):
            if not os.path.isdir(os.path.join(tool, target)):
                problems.append(f"{folder}/{file} includes {target}/, which is no folder of the tool")
                continue
            if target == folder:
                continue
            if target not in rank or rank[target] <= rank[folder]:
                problems.append(f"{folder}/{file} includes {target}/, which the map lists before {folder}/")

for problem in problems:
    print(problem)
if problems:
    sys.exit(1)
print(f"tool layout: {len(code_folders)} folders as docs/tool.md maps them, no cycle")
