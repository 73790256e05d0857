#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace ferrox::tone
{
/**
    An impulse response sampled at irRate, resampled so that it has the same
    frequency response at targetRate: the same level and the same phase (no
    added delay), over the band below 0.45 of the lower rate's sampling
    frequency. Each channel separately; not real-time safe (it allocates and
    takes milliseconds for long responses at high rates).

    - The response is the band-limited interpolation of its samples (a
      Kaiser-windowed sinc), sampled at the target rate and scaled by
      irRate / targetRate, which keeps its gain: a response resampled by a
      factor r without that scale plays r times louder.
    - The interpolation of a response that starts abruptly (a trimmed
      recording, a minimum-phase design) reaches before its first sample;
      that part cannot be played without delaying the response. It is left
      out, and a correction over the first 0.5 ms takes its place: the
      least-squares fit of what was left out, over the band relative to the
      response (so that it stays right where it lies far below its peak)
      and lightly above it, with the same low-order moments of time, which
      set the response at low frequencies, where a small speaker's lies 60
      to 80 dB below its peak. A correction that must start abruptly too
      leaves some of the response above the band when raising the rate: for
      the most abrupt of the built-in responses at 768 kHz, up to a fifth of
      its energy, 20 dB and more below its peak; the band keeps within
      0.25 dB.
*/
juce::AudioBuffer<float> resampleImpulseResponse (const juce::AudioBuffer<float>& ir, double irRate, double targetRate);
} // namespace ferrox::tone
