#!/usr/bin/env python3
"""The source tree's layout.

The tool's layout as docs/tool.md maps it: every folder of tools/nuvutils is
in the map's table and every folder there exists, and a folder includes only
the folders listed after it, so that the folders form no cycle.

Who includes whom, over the whole tree: the format layer (format/) includes
nothing but itself and the system's headers; the library (src/) includes
itself, the public header and the format layer, never the tool; the tool
includes itself, the public header and the format layer, never the library's
inside; the tool's tests' own program includes only the format layer.

Each fact once: a constant that the format layer defines (its name, or one of
the frame's and the overlay's telling values) defined again anywhere else in
the C and C++ sources, as a constant or a macro, fails, and so does a second
definition of its byte helpers, checked sizes or repeat count."""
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
    if target == "format":
        continue  # the format layer, below the tool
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
            if target == "format":
                continue  # the format layer, below the tool
            if not os.path.isdir(os.path.join(tool, target)):
                problems.append(f"{folder}/{file} includes {target}/, which is no folder of the tool")
                continue
            if target == folder:
                continue
            if target not in rank or rank[target] <= rank[folder]:
                problems.append(f"{folder}/{file} includes {target}/, which the map lists before {folder}/")


def sources(top):
    for folder, _, files in os.walk(os.path.join(root, top)):
        for file in sorted(files):
            if file.endswith((".h", ".cpp", ".inl", ".c")):
                path = os.path.join(folder, file)
                yield os.path.relpath(path, root), open(path, encoding="utf-8").read()


quoted = re.compile(r'^#\s*include\s+"([^"]+)"', re.MULTILINE)
src_folders = {name for name in os.listdir(os.path.join(root, "src")) if os.path.isdir(os.path.join(root, "src", name))}
tool_folders = set(present)
# What each side may include by a quoted name.
sides = {
    "format": lambda name: name.startswith("format/"),
    "src": lambda name: name == "nuvUtils.h" or name.startswith("format/") or name.split("/")[0] in src_folders,
    "tools": lambda name: name == "nuvUtils.h" or name.startswith("format/") or name.split("/")[0] in tool_folders,
}
for side, allowed in sides.items():
    for path, text in sources(side):
        # The tool's tests' own program writes files through the format
        # layer alone, as a stranger to the tool would.
        tool_tests = side == "tools" and "/tests/" in path.replace(os.sep, "/")
        for name in quoted.findall(text):
            # A file beside the includer (the vector kernels' .inl parts).
            beside = os.path.exists(os.path.join(root, os.path.dirname(path), name))
            if tool_tests:
                if not (name.startswith("format/") or beside):
                    problems.append(f"{path} includes \"{name}\"; the tool's tests include only format/")
            elif not allowed(name) and not (side == "src" and beside):
                problems.append(f"{path} includes \"{name}\", which {side}/ may not include")

# The format layer's constants, and the values that only its frame and
# overlay facts have.
definition = re.compile(r"\b(?:constexpr|const)\b([^;{}()]*?)=([^;{}]*);")
macro = re.compile(r"^[ \t]*#[ \t]*define[ \t]+(\w+)[ \t]+\(?(\d+)\)?[ \t]*$", re.MULTILINE)
name_in = re.compile(r"\b(k[A-Z]\w*)\s*(?:\[[^\]]*\])?\s*=\s*([^,]+)")
telling_values = {"720", "576", "480", "622080", "518400", "524288", "11520", "414720", "345600", "207360",
                  "172800", "103764", "86484"}
# The format layer's byte helpers, checked sizes and repeat count, which
# every reader of a header needs and none may write again.
helpers = {"LoadLe16", "LoadLe32", "StoreLe16", "StoreLe32", "CheckedMultiply", "CheckedAdd", "RepeatCount"}
helper_definition = re.compile(
    r"^[ \t]*(?:static\s+|constexpr\s+|inline\s+)*[A-Za-z_][\w:<>]*[\s*&]+(" + "|".join(sorted(helpers)) +
    r")\s*\([^;{}]*\)\s*\{", re.MULTILINE)


def constants(text):
    for match in definition.finditer(text):
        statement = match.group(0)
        for name, value in name_in.findall(statement):
            yield name, value.strip().rstrip(";").strip()
    yield from macro.findall(text)


format_names = set()
for _, text in sources("format"):
    format_names.update(name for name, _ in constants(text))
for top in ("src", "tools", "tests", "bench", "fuzz", "samples", "examples"):
    if not os.path.isdir(os.path.join(root, top)):
        continue
    for path, text in sources(top):
        for name, value in constants(text):
            if name in format_names:
                problems.append(f"{path} defines {name} again; the format layer states it")
            elif value in telling_values:
                problems.append(f"{path} defines {name} = {value}; take the format layer's constant")
        for name in helper_definition.findall(text):
            problems.append(f"{path} defines {name} again; the format layer states it")

for problem in problems:
    print(problem)
if problems:
    sys.exit(1)
print(f"layout: {len(code_folders)} tool folders as docs/tool.md maps them, no cycle; the format layer, the "
      f"library and the tool include only what they may; {len(format_names)} format constants defined once")
