// Compiled with AVX and without fused multiply-add, like the AVX build.
#include "PeakArithmetic.h"

#include <chrono>
#include <immintrin.h>

double peakVectorOpsPerNs256()
{
    clearUpperRegisterHalves();

    // Read through volatile, the operands are unknown to the compiler, which therefore cannot fold
    // the loop away. Multiplying by one and adding zero keeps the values constant, clear of
    // overflow and denormals.
    volatile float one = 1.0f, zero = 0.0f;
    const auto m = _mm256_set1_ps (one), a = _mm256_set1_ps (zero);
    // Seven chains of each kind depend only on themselves, so latency in one does not hold up the
    // others. With m and a they fill the 16 vector registers exactly; more would spill to memory.
    auto p0 = m, p1 = m, p2 = m, p3 = m, p4 = m, p5 = m, p6 = m;
    auto s0 = a, s1 = a, s2 = a, s3 = a, s4 = a, s5 = a, s6 = a;

    constexpr long iterations = 1L << 20;
    double bestNs = 1.0e30;
    for (int run = 0; run < 20; ++run)
    {
        const auto start = std::chrono::steady_clock::now();
        for (long i = 0; i < iterations; ++i)
        {
            p0 = _mm256_mul_ps (p0, m); p1 = _mm256_mul_ps (p1, m); p2 = _mm256_mul_ps (p2, m); p3 = _mm256_mul_ps (p3, m);
            p4 = _mm256_mul_ps (p4, m); p5 = _mm256_mul_ps (p5, m); p6 = _mm256_mul_ps (p6, m);
            s0 = _mm256_add_ps (s0, a); s1 = _mm256_add_ps (s1, a); s2 = _mm256_add_ps (s2, a); s3 = _mm256_add_ps (s3, a);
            s4 = _mm256_add_ps (s4, a); s5 = _mm256_add_ps (s5, a); s6 = _mm256_add_ps (s6, a);
        }
        const auto ns = std::chrono::duration<double, std::nano> (std::chrono::steady_clock::now() - start).count();
        // Interruptions only lengthen a run, so the shortest is nearest to the peak.
        bestNs = ns < bestNs ? ns : bestNs;
    }

    // Every chain feeds the sink, or the compiler could drop it as unused.
    const auto p = _mm256_add_ps (_mm256_add_ps (_mm256_add_ps (p0, p1), _mm256_add_ps (p2, p3)), _mm256_add_ps (_mm256_add_ps (p4, p5), p6));
    const auto s = _mm256_add_ps (_mm256_add_ps (_mm256_add_ps (s0, s1), _mm256_add_ps (s2, s3)), _mm256_add_ps (_mm256_add_ps (s4, s5), s6));
    volatile float sink = _mm256_cvtss_f32 (_mm256_add_ps (p, s));
    (void) sink;
    // Seven multiplications and seven additions per pass: a best run of 7340032 ns would give 14 x
    // 1048576 / 7340032 = 2 per ns.
    return 14.0 * (double) iterations / bestNs;
}
