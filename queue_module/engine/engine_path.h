#pragma once

namespace vornel {

// The engine's paths, each for the instruction sets it needs beyond the SSE2 baseline, narrowest
// first. Every path gives the same bits.
enum class EnginePath {
  Sse2,    // the baseline every x86 build assumes
  Ssse3,   // SSSE3 and POPCNT
  Avx2,    // AVX2 and POPCNT, with the SSE and AVX state saved by the operating system
  Avx512,  // AVX-512F, BW and VPOPCNTDQ and POPCNT, with the SSE, AVX, opmask and ZMM state saved
};

// Whether both this CPU and its operating system (as XGETBV reports what it saves on a switch)
// support what `path` needs. Asks the CPU on every call.
bool cpuRuns(EnginePath path);

// The path processPlain runs: set when the library loads to the widest path the CPU runs. Tests
// and benchmarks set it to narrower ones the CPU runs as well.
extern EnginePath enginePath;

}  // namespace vornel
