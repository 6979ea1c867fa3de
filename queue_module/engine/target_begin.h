// Opens a target region: every function defined from here to target_end.h is compiled for the
// instruction sets of VORNEL_TARGET_ISA, which the translation unit defines before including this
// header, with g++ and with clang alike. One region per translation unit, in <target>.cpp only.
//
// The region holds the target's own namespace (vornel::engine::<target>) and the loop templates,
// instantiated there for that target's types only. Everything else the region's code uses is
// included here, before the region opens, so that it keeps the SSE2 baseline: a non-template
// inline function defined inside a region would be compiled once per target, and the linker
// would keep any one of the copies for every caller. The test module_target_isa checks the linked
// library for exactly that. The headers meant for a region (<target>.h, group_loop.h and
// dense_chunk_loop.h) include nothing themselves and refuse to compile outside one.
//
// No include guard: target_end.h closes what this opens.
#ifdef VORNEL_TARGET_REGION
#error "a target region is already open in this translation unit"
#endif
#ifndef VORNEL_TARGET_ISA
#error "define VORNEL_TARGET_ISA (the target's instruction sets) before including target_begin.h"
#endif

#include <immintrin.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "queue_module/engine/dense_chunk.h"
#include "queue_module/engine/edge_scan.h"
#include "queue_module/engine/permute_rows.h"
#include "queue_module/engine/ring.h"
#include "queue_module/engine/sample_bits.h"
#include "queue_module/engine/target_entries.h"

#define VORNEL_TARGET_REGION
#define VORNEL_PRAGMA(text) _Pragma(#text)
#if defined(__clang__)
#define VORNEL_TARGET_PUSH(isa) \
  VORNEL_PRAGMA(clang attribute push(__attribute__((target(isa))), apply_to = function))
#else
#define VORNEL_TARGET_PUSH(isa) VORNEL_PRAGMA(GCC push_options) VORNEL_PRAGMA(GCC target(isa))
#endif
VORNEL_TARGET_PUSH(VORNEL_TARGET_ISA)
