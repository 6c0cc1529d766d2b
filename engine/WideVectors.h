#pragma once

// Hot loops compiled twice: once for the x86-64 baseline, once for AVX2 (eight floats or four
// doubles to a vector), the second taken while running only where the processor has it. That
// target brings no fused multiply-add, so both give the same bits; the loops' tests compare them.
#if defined(__x86_64__) && defined(__GNUC__)
#define ZV_WIDE_VECTORS 1
#define ZV_WIDE_TARGET [[gnu::target("avx2")]]
#else
#define ZV_WIDE_VECTORS 0
#define ZV_WIDE_TARGET
#endif

namespace zorvalinth::dsp {

// Whether this processor has AVX2; read once while the library loads.
[[nodiscard]] bool hasWideVectors() noexcept;

// The vectors a loop may use: AVX2's where the processor has it (Wide), or the baseline's.
enum class VectorWidth { Narrow, Wide };

} // namespace zorvalinth::dsp
