// Compiles a kernel's own code, and only that, for the kernel's instruction set.
//
// Each kernel's file is compiled with the baseline's flags. One for a wider instruction set names it in
// KVIRLAMO_KERNEL_TARGET (as in target("avx2")) before it includes anything; its own code, and each
// kernel header's code after the headers that one includes, lie between KVIRLAMO_KERNEL_TARGET_BEGIN and
// KVIRLAMO_KERNEL_TARGET_END, as in SIMD libraries such as Highway. Elsewhere the two are empty.
//
// Why not -mavx2 for the whole file: every inline function and template that the file uses (std::min,
// say) is then compiled for AVX2 too and, where not inlined (at -O0 nowhere), emitted as a weak symbol;
// the linker keeps one definition of a weak symbol for all the objects that define it, so code run on
// any processor could end up calling the AVX2 one. What a kernel compiles for its instruction set has
// internal linkage instead (the kernel headers' code is in an unnamed namespace: each kernel's file
// compiles its own copy) or a name of that instruction set (the kernel's namespace and entry); the test
// kernels.SharedCodeIsBaseline checks the objects.
#pragma once

#define KVIRLAMO_PRAGMA(text) KVIRLAMO_PRAGMA_EXPANDED(text)
#define KVIRLAMO_PRAGMA_EXPANDED(text) _Pragma(#text)

#if !defined(KVIRLAMO_KERNEL_TARGET)
#define KVIRLAMO_KERNEL_TARGET_BEGIN
#define KVIRLAMO_KERNEL_TARGET_END
#elif defined(__clang__)
#define KVIRLAMO_KERNEL_TARGET_BEGIN \
    KVIRLAMO_PRAGMA(clang attribute push(__attribute__((target(KVIRLAMO_KERNEL_TARGET))), apply_to = function))
#define KVIRLAMO_KERNEL_TARGET_END KVIRLAMO_PRAGMA(clang attribute pop)
#else
#define KVIRLAMO_KERNEL_TARGET_BEGIN KVIRLAMO_PRAGMA(GCC push_options) KVIRLAMO_PRAGMA(GCC target(KVIRLAMO_KERNEL_TARGET))
#define KVIRLAMO_KERNEL_TARGET_END KVIRLAMO_PRAGMA(GCC pop_options)
#endif
