// Closes the target region that target_begin.h opened.
#ifndef VORNEL_TARGET_REGION
#error "target_end.h closes a region that target_begin.h opened"
#endif

#if defined(__clang__)
VORNEL_PRAGMA(clang attribute pop)
#else
VORNEL_PRAGMA(GCC pop_options)
#endif

#undef VORNEL_TARGET_PUSH
#undef VORNEL_PRAGMA
#undef VORNEL_TARGET_REGION
#undef VORNEL_TARGET_ISA
