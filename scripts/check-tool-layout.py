#!/usr/bin/env python3
"""The tool's layout as docs/tool.md maps it: every folder of tools/nuvutils
is in the map's table and every folder there exists, and a folder includes
only the folders listed after it, so that the folders form no cycle."""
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
for folder in code_folders:
    path = os.path.join(tool, folder)
    if not os.path.isdir(path):
        continue
    for file in sorted(os.listdir(path)):
        if not file.endswith((".h", ".cpp")):
            continue
        text = open(os.path.join(path, file), encoding="utf-8").read()
        for target in include.findall(text):
            if target == folder or not os.path.isdir(os.path.join(tool, target)):
                continue  # its own folder, or a header of the library (frame/)
            if target not in rank or rank[target] <= rank[folder]:
                problems.append(f"{folder}/{file} includes {target}/, which the map lists before {folder}/")

for problem in problems:
    print(problem)
if problems:
    sys.exit(1)
print(f"tool layout: {len(code_folders)} folders as docs/tool.md maps them, no cycle")
