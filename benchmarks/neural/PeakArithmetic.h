#pragma once

/**
    The arithmetic bound of this core, measured rather than taken from a data
    sheet (the clock of a shared or virtual machine is not known): the highest
    rate, in vector instructions per nanosecond, at which it retires
    independent multiplications and additions in equal numbers, the mix of a
    matrix-vector product when multiply-add is not fused. 128-bit vectors for
    the SSE build (compiled like it, SSE2 only), 256-bit for the AVX build
    (compiled like it, AVX without FMA).
*/
double peakVectorOpsPerNs128();
double peakVectorOpsPerNs256();

/** Clears the upper halves of the 256-bit registers when the processor has them (see clearUpperVectorState). */
void clearUpperRegisterHalves();
