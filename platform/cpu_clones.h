#pragma once
// FL_CPU_CLONES before a hot loop's function builds it twice, for AVX2 and for the baseline x86-64,
// and the loader picks one for the processor it runs on. The two give the same bytes: they differ in
// vector width only, never in the operations or their order (no contraction on any target). The
// thread sanitizer's run time starts after the loader's resolvers run, so its builds keep one copy.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#define FL_CPU_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define FL_CPU_CLONES
#endif

#if defined(__x86_64__) && defined(__GNUC__)
// For the hand-written AVX2 forms, which check before they are called.
inline bool processor_has_avx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}
#endif
