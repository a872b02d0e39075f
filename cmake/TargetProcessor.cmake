# Which processor family the compiler builds for, and so which kernels the core is built with:
# KVIRLAMO_X86_64 or KVIRLAMO_ARM64, neither for any other processor (the scalar kernel alone).
# The pictures are bit for bit those of the rules only where every double operation rounds to a
# double: anything else, a 32-bit x86 build with its x87 extended precision above all, stops here.
include(CheckCXXSourceCompiles)

check_cxx_source_compiles([[
#include <cfloat>
static_assert(sizeof(void*) == 8, "a 64-bit processor");
static_assert(FLT_EVAL_METHOD == 0, "double operations rounded to double");
int main() {}
]] KVIRLAMO_DOUBLES_ROUND_TO_DOUBLE)
if(NOT KVIRLAMO_DOUBLES_ROUND_TO_DOUBLE)
    message(FATAL_ERROR
        "Kvirlamo needs a 64-bit processor whose double arithmetic rounds every operation to a double "
        "(FLT_EVAL_METHOD 0), such as x86-64 or arm64; this compiler builds for ${CMAKE_SYSTEM_PROCESSOR} "
        "with ${CMAKE_SIZEOF_VOID_P}-byte pointers. A 32-bit x86 build computes in x87 extended precision, "
        "which would change the pictures.")
endif()

check_cxx_source_compiles([[
#if !defined(__x86_64__)
#error not x86-64
#endif
int main() {}
]] KVIRLAMO_X86_64)
check_cxx_source_compiles([[
#if !defined(__aarch64__)
#error not arm64
#endif
int main() {}
]] KVIRLAMO_ARM64)
