#pragma once

namespace vornel {

// The vector instruction sets beyond the SSE2 baseline that both the CPU and the operating system
// support (the system must save the registers' state on a switch, as XGETBV reports), and that
// the engine's wider paths need.
struct CpuFeatures {
  // SSSE3 and POPCNT.
  bool ssse3;
  // AVX2 and POPCNT, with the SSE and AVX state saved.
  bool avx2;
  // AVX-512F, BW and VPOPCNTDQ and POPCNT, with the SSE, AVX, opmask and upper ZMM state saved.
  bool avx512;
};

// Asks the CPU once per call; the engines read it when the library loads.
CpuFeatures detectCpuFeatures();

}  // namespace vornel
