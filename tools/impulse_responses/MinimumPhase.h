#pragma once

#include <vector>

namespace ferrox::irdesign
{
/**
    The minimum-phase impulse response whose magnitude response is the given one.

    magnitude holds |H| (linear, > 0) at the fftSize / 2 + 1 frequencies
    k * sampleRate / fftSize from 0 up to the Nyquist frequency; fftSize is a
    power of two. The response is found through the real cepstrum: the
    logarithm of the magnitude is transformed back to time, folded onto its
    causal half and exponentiated in frequency again. Returns fftSize samples.
    Take no more than the first half: the zero of a high-pass at 0 Hz gives the
    cepstrum a long tail, which the fold leaves as a faint echo at fftSize / 2.
*/
std::vector<double> minimumPhaseResponse (const std::vector<double>& magnitude, int fftSize);
} // namespace ferrox::irdesign
