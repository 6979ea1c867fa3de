// A library for the instruction set check's own test: each function holds one instruction,
// planted where the check must report it or where it must let it pass. Source order is the
// order of the report.

// Baseline code within SSE2, with the two instructions allowed beyond it.
void baselineWithinSse2() {
  asm volatile("pxor %%xmm0, %%xmm0" ::: "xmm0");
  asm volatile("rep bsf %%eax, %%eax" ::: "eax");
  asm volatile("xgetbv" ::: "eax", "ecx", "edx");
}

// Reported: a VEX-encoded instruction (AVX) in baseline code.
void baselineWithAvx() { asm volatile("vpxor %%xmm0, %%xmm0, %%xmm0" ::: "xmm0"); }

namespace vornel::engine::sse2 {
void withinItsPath() { asm volatile("paddd %%xmm0, %%xmm0" ::: "xmm0"); }
}  // namespace vornel::engine::sse2

namespace vornel::engine::ssse3 {
void withinItsPath() {
  asm volatile("pshufb %%xmm0, %%xmm0\n\tpopcnt %%eax, %%eax" ::: "xmm0", "eax");
}
// Reported: AVX2 on the SSSE3 path.
void widerThanItsPath() { asm volatile("vpaddd %%ymm0, %%ymm0, %%ymm0" ::: "xmm0"); }
}  // namespace vornel::engine::ssse3

namespace vornel::engine::avx2 {
void withinItsPath() { asm volatile("vpaddd %%ymm0, %%ymm0, %%ymm0" ::: "xmm0"); }
}  // namespace vornel::engine::avx2

namespace vornel::engine::avx512 {
void withinItsPath() {
  asm volatile("vpaddd %%zmm0, %%zmm0, %%zmm0\n\tvpcompressd %%zmm0, %%zmm1%{%%k1%}" ::
                   : "xmm0", "xmm1");
}
// Reported: VPOPCNTDQ, which some AVX-512 CPUs lack, on the AVX-512 path.
void widerThanItsPath() { asm volatile("vpopcntd %%zmm0, %%zmm0" ::: "xmm0"); }
}  // namespace vornel::engine::avx512
