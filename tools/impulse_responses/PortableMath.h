#pragma once

// Elementary functions built from IEEE-754 double arithmetic alone (add,
// subtract, multiply, divide, exact rounding to integers and scaling by powers
// of two), so that the designed responses come out bit for bit the same on
// every machine. The C library's versions differ between library releases and
// pick other code paths on processors with fused multiply-add, which would
// change the last bits of the files. Accuracy is within a few units in the
// last place over the ranges the designs use; speed does not matter here.
//
// The translation unit must be compiled without floating-point contraction
// (-ffp-contract=off) and without fast-math.

namespace ferrox::irdesign
{
constexpr double pi = 3.14159265358979323846;

double exp (double x);

/** Natural logarithm of x > 0. */
double log (double x);

double sin (double x);
double cos (double x);

double log10 (double x);

/** 10^(db / 20). */
double decibelsToGain (double db);
} // namespace ferrox::irdesign
