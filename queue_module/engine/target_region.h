#pragma once

// VORNEL_TARGET_BEGIN("isa,...") ... VORNEL_TARGET_END compiles every function declared between
// them for the named instruction sets, with g++ and with clang alike. A translation unit opens
// at most one such region, after including every header it uses outside the region, so that
// only the functions defined inside take the wider instruction sets.
#define VORNEL_PRAGMA(text) _Pragma(#text)

#if defined(__clang__)
#define VORNEL_TARGET_BEGIN(isa) \
  VORNEL_PRAGMA(clang attribute push(__attribute__((target(isa))), apply_to = function))
#define VORNEL_TARGET_END VORNEL_PRAGMA(clang attribute pop)
#else
#define VORNEL_TARGET_BEGIN(isa) VORNEL_PRAGMA(GCC push_options) VORNEL_PRAGMA(GCC target(isa))
#define VORNEL_TARGET_END VORNEL_PRAGMA(GCC pop_options)
#endif
