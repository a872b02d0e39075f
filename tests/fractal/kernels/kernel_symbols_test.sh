#!/usr/bin/env bash
# Checks that object files share no code beyond the x86-64 baseline: a weak or global function whose
# instructions need more than SSE2 must carry its instruction set in its name (its namespace, or its
# kernel's entry). The linker keeps one definition of such a symbol for every caller, so code built for
# any processor could otherwise end up running it on one that lacks those instructions.
# Usage: kernel_symbols_test.sh OBJDUMP OBJECT...   Exit status 77 (skipped) for objects not x86-64.
set -euo pipefail

if [ "$#" -lt 2 ]; then
    echo "usage: $0 OBJDUMP OBJECT..." >&2
    exit 2
fi
objdump="$1"
shift
format=$("$objdump" -f "$1")
if ! grep -q 'file format elf64-x86-64' <<<"$format"; then
    echo "not x86-64 objects: nothing to check"
    exit 77
fi

# Reads an object's disassembly, then a line "@symbols", then its symbol table. Prints, a line each,
# the shared functions whose code goes beyond the baseline and are not named for an instruction set
# (mangled name, a tab, the first such instruction), and last "checked N" with the shared functions seen.
# Beyond the baseline: VEX and EVEX encodings (every mnemonic starting with v), AVX-512 mask
# instructions and registers, ymm, zmm and xmm16-31, the BMI instructions and popcnt.
read -r -d '' find_shared_beyond_baseline <<'AWK' || true
$0 == "@symbols" { symbols = 1; next }
!symbols && /^Disassembly of section / { section = $4; sub(/:$/, "", section); next }
!symbols && /^[0-9a-f]+ <.*>:$/ {
    function_start = section " " $1
    function_name = $2
    gsub(/^<|>:$/, "", function_name)
    sub(/\.cold(\.[0-9]+)?$/, "", function_name) # a function's rarely run part counts as the function
    next
}
!symbols && /^ *[0-9a-f]+:\t/ {
    split($0, columns, "\t")
    instruction = columns[2]
    while (instruction ~ /^(lock|rep|repz|repe|repnz|repne|notrack|bnd|data16|addr32|[c-gs]s) /)
        sub(/^[a-z0-9]+ +/, "", instruction)
    mnemonic = instruction
    sub(/ .*/, "", mnemonic)
    if (mnemonic ~ /^[vk]/ || mnemonic ~ /^(andn|bextr|blsi|blsmsk|blsr|bzhi|mulx|pdep|pext|rorx|sarx|shlx|shrx|popcnt)[lqw]?$/ ||
        instruction ~ /%(ymm|zmm)[0-9]|%xmm(1[6-9]|2[0-9]|3[01])|%k[0-7]/) {
        if (!(function_start in beyond)) beyond[function_start] = instruction
        if (!(function_name in beyond_by_name)) beyond_by_name[function_name] = instruction
    }
    next
}
symbols && /^[0-9a-f]+ / {
    flags = substr($0, 18, 7)
    if (substr(flags, 7, 1) != "F" || !(substr(flags, 1, 1) ~ /[gu]/ || substr(flags, 2, 1) == "w"))
        next
    split(substr($0, 26), rest, "\t")
    sub(/^[0-9a-f]+ +/, "", rest[2])
    name = rest[2]
    start = rest[1] " " substr($0, 1, 16)
    ++checked
    # Named for an instruction set: in namespace avx2 or avx512, or the entry Avx2KernelRun or
    # Avx512KernelRun.
    if (name ~ /^_ZN[rVK]*[RO]?(4avx2|6avx512)/ || name ~ /^_Z(13Avx2|15Avx512)KernelRun/)
        next
    if (start in beyond) print name "\t" beyond[start]
    else if (name in beyond_by_name) print name "\t" beyond_by_name[name]
}
END { print "checked " checked + 0 }
AWK

demangle() {
    if command -v c++filt >/dev/null; then c++filt; else cat; fi
}

failed=0
shared=0
for object in "$@"; do
    found=$({
        "$objdump" -d --no-show-raw-insn -w "$object"
        echo "@symbols"
        "$objdump" -t -w "$object"
    } | awk "$find_shared_beyond_baseline")
    shared=$((shared + $(echo "$found" | sed -n 's/^checked //p')))
    leaks=$(echo "$found" | grep -v '^checked ' || true)
    if [ -n "$leaks" ]; then
        failed=1
        echo "$object: shared functions with code beyond the x86-64 baseline, not named for its instruction set:"
        echo "$leaks" | while IFS=$'\t' read -r name instruction; do
            echo "  $(echo "$name" | demangle)    ($instruction)"
        done | uniq # a constructor's two symbols read the same
    fi
done
if [ "$failed" -ne 0 ]; then
    exit 1
fi
echo "$# objects, $shared shared functions: none holds code beyond the x86-64 baseline unless named for its instruction set"
