#!/usr/bin/env bash
# clang-tidy over every source of the library (src/), the format layer below it
# (format/) and the tool (tools/), and the headers of include/, format/, src/
# and tools/ they include, with the compile commands of a clang build. Any
# finding fails the run.
#
# The checks are those that find faults, not matters of style:
# - clang-analyzer core, C++ and Unix checkers: null and undefined values,
#   out-of-bounds and overlapping memory calls, leaks, double frees, mismatched
#   new/delete/free, use after move, dangling c_str(), uninitialised members,
#   values computed and never used;
# - bugprone-*: exceptions escaping, wrong sizeof, suspicious memset and
#   string calls, implicit narrowing conversions, integer and sign mistakes;
#   bugprone-exception-escape also covers the eight exports, since an
#   exception must not cross the C interface;
# - misc checks for expressions whose two sides are the same (a copy-and-paste
#   slip) and for functions defined in headers without inline;
# - concurrency-mt-unsafe for glibc's functions in the library, since hosts
#   call it from many threads at any time (the tool sets up its process, e.g.
#   malloc's arenas, before it starts a thread);
# - the CERT rules not already covered: atoi-style conversions without error
#   checks, float loop counters, poor random numbers, system(), additions to
#   namespace std, memset/memcpy over non-trivial objects, over-aligned new,
#   exceptions thrown or caught by the wrong kind;
# - performance checks that catch needless copies of objects and moves that do
#   not move.
# Left out as noise for this code: easily-swappable-parameters (style),
# branch-clone (flags template instances and parallel cases written alike on
# purpose), implicit-widening-of-multiplication-result and misplaced-widening-
# cast (they flag every pixel offset, all of them bounded by the frame and
# image sizes, which the code checks for overflow where they are computed),
# and CERT's unused-return-value and setjmp rules (messages to stderr; the
# error handling that libjpeg and libpng require).
#
# First, the tree's layout is checked: the tool's folders against their map in
# docs/tool.md (each is mapped, none includes a folder mapped above it), who
# includes whom across format/, src/ and tools/, and each format constant
# defined once; then every C and C++ file is checked to be laid out as
# .clang-format says.
set -euo pipefail
cd "$(dirname "$0")/../.."
python3 scripts/check-layout.py
bash scripts/check-format.sh
. scripts/deps.sh
ensure_packages "${NUVUTILS_BUILD_PACKAGES[@]}" "${NUVUTILS_CLANG_PACKAGES[@]}"
build=build/static-analysis
# A debug configuration, so that the analyzer knows what the assertions rule out.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DNUVUTILS_BUILD_TESTS=OFF >/dev/null

checks="-*"
checks+=",clang-analyzer-core.*,clang-analyzer-cplusplus.*,clang-analyzer-unix.*"
checks+=",clang-analyzer-deadcode.DeadStores,clang-analyzer-optin.cplusplus.UninitializedObject"
checks+=",clang-analyzer-security.FloatLoopCounter,clang-analyzer-valist.*"
checks+=",bugprone-*,-bugprone-easily-swappable-parameters,-bugprone-branch-clone"
checks+=",-bugprone-implicit-widening-of-multiplication-result,-bugprone-misplaced-widening-cast"
checks+=",misc-redundant-expression,misc-definitions-in-headers"
checks+=",cert-err34-c,cert-flp30-c,cert-msc50-cpp,cert-msc51-cpp,cert-env33-c,cert-dcl58-cpp"
checks+=",cert-oop57-cpp,cert-mem57-cpp,cert-err60-cpp,cert-err61-cpp"
checks+=",performance-for-range-copy,performance-unnecessary-copy-initialization"
checks+=",performance-unnecessary-value-param,performance-move-const-arg,performance-no-automatic-move"
checks+=",performance-implicit-conversion-in-loop,performance-noexcept-move-constructor"
exports="nuvUtilsPrintErr,SetProgressCallback,nuvUtilsFileLen,nuvUtilsFileToBuff,nuvUtilsBuffToFile"
exports+=",nuvUtilsBmp2OsdBuff,nuvUtilsTga2YbrBuff,nuvUtilsTga2Ybr"
options="{key: bugprone-exception-escape.FunctionsThatShouldNotThrow, value: '$exports'},
    {key: concurrency-mt-unsafe.FunctionSet, value: glibc}"
tool_config="{Checks: '$checks', WarningsAsErrors: '*', CheckOptions: [$options]}"
library_config="{Checks: '$checks,concurrency-mt-unsafe', WarningsAsErrors: '*', CheckOptions: [$options]}"

# The sources of format/, src/ and tools/ as the build compiles them.
sources=$(python3 - "$build/compile_commands.json" "$PWD" <<'EOF'
import json, os, sys
root = sys.argv[2]
names = {os.path.normpath(os.path.join(entry["directory"], entry["file"])) for entry in json.load(open(sys.argv[1]))}
for name in sorted(names):
    if os.path.relpath(name, root).split(os.sep)[0] in ("format", "src", "tools"):
        print(name)
EOF
)

logs=$build/logs
rm -rf "$logs"
mkdir -p "$logs"
export build logs tool_config library_config
root_pattern=$(printf '%s' "$PWD" | sed 's/[][\\.*^$+?(){}|]/\\&/g')
export header_filter="^$root_pattern/(include|format|src|tools)/"
# One log per source, so that the findings of parallel runs do not interleave.
status=0
printf '%s\n' $sources | xargs -P "$(nproc)" -I{} sh -c \
    'case "$1" in "$PWD"/src/* | "$PWD"/format/*) config=$library_config ;; *) config=$tool_config ;; esac
     clang-tidy -p "$build" --quiet --config="$config" --header-filter="$header_filter" "$1" \
        >"$logs/$(echo "$1" | tr / _).log" 2>&1' _ {} || status=1
if [ "$status" -ne 0 ]; then
    grep -hv -E '^[0-9]+ (warnings?|errors?) (generated|treated as errors)\.$' "$logs"/*.log
    echo "static analysis found problems"
    exit 1
fi
echo "static analysis: $(printf '%s\n' $sources | wc -l) sources clean"
