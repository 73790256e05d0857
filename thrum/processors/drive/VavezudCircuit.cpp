/*
 * Computes the circuit model of the gain stage block by block, from an input voltage to a limited
 * output voltage. GainStageCircuit::process publishes the gain, keeps a copy of the dry input, and
 * runs the pre-amplifier, op-amp stage and clipper in place on the buffer while two feed-forward
 * currents are gathered on the side. The three currents are then added and converted to a voltage
 * by the summing stage. The gain-dependent parts each have a smoother that reads the same atomic
 * gain, and prepare has to run first to size the buffers and set the coefficients.
 */
#include "VavezudCircuit.h"

#include <cmath>

namespace ferrox::drive::gain_stage
{
namespace
{
// Shared by the pre-amplifier, the op-amp stage and the second feed-forward network, so one turn
// of the gain control finishes in all of them at the same time.
constexpr double gainRampSeconds = 0.05;

// Maps a gain of 0.25 to 25 kOhm, for example.
float potPart (float x) { return gainPotOhms * x; }
} // namespace

//==============================================================================
PreAmpWDF::PreAmpWDF()
{
    gainSmoother.mapping = potPart;
    gainSmoother.setRampLengthSeconds (gainRampSeconds);
}

void PreAmpWDF::prepare (float sampleRate, int maximumBlockSize)
{
    C5.prepare (sampleRate);
    C16.prepare (sampleRate);
    C3.prepare (sampleRate);
    // A resistive source at 0 V acts as a plain resistor, which is the role of Rpre and R19 in
    // this network.
    Rpre.setVoltage (0.0f);
    R19.setVoltage (0.0f);

    gainSmoother.setRampLengthSeconds (gainRampSeconds);
    gainSmoother.prepare ((double) sampleRate, maximumBlockSize);
    // Comes after the smoother's prepare, so the tree starts with the resistance of the present
    // gain instead of its built-in midpoint.
    Rpre.setResistance (gainSmoother.getCurrentValue());
}

void PreAmpWDF::process (float* samples, float* feedForward, int numSamples, const std::atomic<float>& gain) noexcept
{
    gainSmoother.process (gain.load (std::memory_order_relaxed), numSamples);
    runWithSmoothedElement (
        gainSmoother, numSamples, [this] (float R) { Rpre.setResistance (R); }, [this, samples, feedForward] (int n) {
            // step has to run first: it moves the waves through the tree, and the R19 current read
            // next belongs to that same sample. The input is overwritten with the output voltage.
            samples[n] = step (samples[n]);
            feedForward[n] = wdft::current (R19);
        });
}

//==============================================================================
AmpStage::AmpStage()
{
    // R10 is read whenever the gain is mapped, so a new R10 ramps in with the next block.
    RgSmoother.mapping = [this] (float x) { return (1.0f - x) * gainPotOhms + R10; };
    // The mapping above captures this, so an AmpStage has to stay where it was built. It yields
    // 102 kOhm at gain 0, 52 kOhm at 0.5 and 2 kOhm at 1 with the default R10; R10 also keeps the
    // value above zero, which a multiplicative ramp requires.
    RgSmoother.setRampLengthSeconds (gainRampSeconds);
}

void AmpStage::prepare (float sampleRate, int maximumBlockSize)
{
    // process limits its channel count to this size. Entries that already exist keep their values.
    if (state.size() < 2)
        state.resize (2, { 0.0f, 0.0f });
    fs = sampleRate;
    RgSmoother.setRampLengthSeconds (gainRampSeconds);
    RgSmoother.prepare ((double) sampleRate, maximumBlockSize);
    calcCoefficients (RgSmoother.getCurrentValue());
}

// Evaluates in double the polynomials that calcCoefficients builds in float, so a change to one
// has to be made in the other. They describe 1 + Zf / Zg, with Zf as R12 parallel to C8 and Zg as
// Rg in series with R11 parallel to C7.
AmpStage::Prototype AmpStage::prototype (float Rg) const noexcept
{
    const auto e = (double) Rg + (double) R11;
    const auto f = (double) C7 * Rg * R11 + (double) C8 * R12 * e;
    const auto A2 = (double) C7 * C8 * Rg * R11 * R12;
    const auto B1 = (double) C7 * R11 * R12 + f;
    const auto B0 = (double) R12 + e;
    return { { A2, B1, B0 }, { A2, f, e } };
}

void AmpStage::calcCoefficients (float Rg) noexcept
{
    const auto e = Rg + R11;
    const auto f = C7 * Rg * R11 + C8 * R12 * e;
    const auto A2 = C7 * C8 * Rg * R11 * R12;
    const auto B1 = C7 * R11 * R12 + f;
    const auto B0 = R12 + e;

    // Warp at the prototype's resonance when its poles are complex, so it keeps its place.
    auto K = 2.0f * fs;
    const auto D = f * f - 4.0f * A2 * e;
    if (D < 0.0f)
    {
        const auto w = std::sqrt (-D) / (2.0f * A2);
        if (w != 0.0f)
            K = w / std::tan (w / (2.0f * fs));
    }

    // Substitutes s = K (1 - z^-1) / (1 + z^-1) and divides by a0. At DC the gain stays B0 / e,
    // that is 1 + R12 / (Rg + R11): 7.3 at half gain (Rg = 52 kOhm) and 25.8 at full gain (Rg = 2
    // kOhm).
    const auto AK2 = A2 * K * K;
    const auto a0 = AK2 + f * K + e;
    a1 = 2.0f * (e - AK2) / a0;
    a2 = (AK2 - f * K + e) / a0;
    b0 = (AK2 + B1 * K + B0) / a0;
    b1 = 2.0f * (B0 - AK2) / a0;
    b2 = (AK2 - B1 * K + B0) / a0;
}

void AmpStage::process (juce::AudioBuffer<float>& buffer, const std::atomic<float>& gain) noexcept
{
    const auto numChannels = juce::jmin (buffer.getNumChannels(), (int) state.size());
    auto* const* x = buffer.getArrayOfWritePointers();
    RgSmoother.process (gain.load (std::memory_order_relaxed), buffer.getNumSamples());
    runWithSmoothedElement (
        RgSmoother, buffer.getNumSamples(), [this] (float Rg) { calcCoefficients (Rg); }, [this, x, numChannels] (int n) {
            for (int ch = 0; ch < numChannels; ++ch)
            {
                auto& z = state[(size_t) ch];
                const auto y = b0 * x[ch][n] + z[0];
                // Transposed direct form II: each state is updated from the fresh output, and z[0]
                // needs the old z[1], so the order is fixed. The input sample is overwritten only
                // after both updates have read it.
                z[0] = b1 * x[ch][n] + z[1] - a1 * y;
                z[1] = b2 * x[ch][n] - a2 * y;
                x[ch][n] = y;
            }
        });
}

//==============================================================================
void DiodeClipperWDF::prepare (float sampleRate)
{
    C9.prepare (sampleRate);
    C10.prepare (sampleRate);
    // R16 is modelled as a source too, and 0 V makes it a plain resistor.
    R16.setVoltage (0.0f);
}

//==============================================================================
FeedForward2WDF::FeedForward2WDF()
{
    gainSmoother.mapping = potPart;
    gainSmoother.setRampLengthSeconds (gainRampSeconds);
}

void FeedForward2WDF::prepare (float sampleRate, int maximumBlockSize)
{
    R18C12.prepare (sampleRate);
    R15C11.prepare (sampleRate);
    R9C6.prepare (sampleRate);
    R5C4.prepare (sampleRate);

    gainSmoother.setRampLengthSeconds (gainRampSeconds);
    gainSmoother.prepare ((double) sampleRate, maximumBlockSize);
    setPot (gainSmoother.getCurrentValue());
}

void FeedForward2WDF::setPot (float wiperOhms)
{
    // Each part keeps at least 1 Ohm, so neither end of the pot shorts the network.
    Ra.setResistance (juce::jmax (1.0f, wiperOhms));
    // Half gain gives 50 kOhm on each side. At gain 0, Ra is held at 1 Ohm and Rb is 100 kOhm.
    Rb.setResistance (juce::jmax (1.0f, gainPotOhms - wiperOhms));
}

void FeedForward2WDF::process (float* samples, int numSamples, const std::atomic<float>& gain) noexcept
{
    gainSmoother.process (gain.load (std::memory_order_relaxed), numSamples);
    runWithSmoothedElement (
        gainSmoother, numSamples, [this] (float wiper) { setPot (wiper); }, [this, samples] (int n) { samples[n] = step (samples[n]); });
}

//==============================================================================
void SummingStage::prepare (float sampleRate)
{
    fs = sampleRate;
    calcCoefficients();
}

void SummingStage::calcCoefficients() noexcept
{
    const auto K = 2.0f * fs;
    // At 44.1 kHz the default parts give KRC = 28.35, b0 = 13356 and a1 = -0.932. The DC gain 2 *
    // b0 / (1 + a1) is then R20 itself, so 10 uA becomes 3.92 V, and the corner lies near 495 Hz.
    // With b1 equal to b0 the response falls to zero at half the sample rate.
    const auto KRC = K * R20 * C13;
    filter.b0 = R20 / (1.0f + KRC);
    filter.b1 = filter.b0;
    filter.a1 = (1.0f - KRC) / (1.0f + KRC);
}

void SummingStage::process (juce::AudioBuffer<float>& buffer) noexcept
{
    for (int ch = 0; ch < juce::jmin (2, buffer.getNumChannels()); ++ch)
        filter.process (buffer.getWritePointer (ch), buffer.getNumSamples(), ch);
}

//==============================================================================
GainStageCircuit::GainStageCircuit()
{
    // The smoothers are given the address of this object's gain. The atomic member makes the class
    // non-copyable and non-movable, so that address holds for the object's lifetime.
    for (auto& preAmp : preAmps)
        preAmp.gainSmoother.attachParameter (&gain);
    ampStage.RgSmoother.attachParameter (&gain);
    for (auto& feedForward : feedForwards)
        feedForward.gainSmoother.attachParameter (&gain);
}

void GainStageCircuit::prepare (float sampleRate, int maximumBlockSize)
{
    const auto capacity = juce::jmax (1, maximumBlockSize);
    // Allocates for the largest block, so that process can resize within this memory.
    feedForward1.setSize (2, capacity, false, false, true);
    feedForward2.setSize (2, capacity, false, false, true);

    for (auto& preAmp : preAmps)
        preAmp.prepare (sampleRate, capacity);
    ampStage.prepare (sampleRate, capacity);
    for (auto& clipper : clippers)
        clipper.prepare (sampleRate);
    for (auto& feedForward : feedForwards)
        feedForward.prepare (sampleRate, capacity);
    summing.prepare (sampleRate);
}

void GainStageCircuit::process (juce::AudioBuffer<float>& buffer, float g) noexcept
{
    const auto numChannels = juce::jmin (2, buffer.getNumChannels());
    const auto numSamples = buffer.getNumSamples();
    jassert (numSamples <= feedForward1.getNumSamples());
    // Stored before any branch runs, so the smoothers all head for the same target in this block.
    gain.store (g, std::memory_order_relaxed);

    feedForward1.setSize (numChannels, numSamples, false, false, true);
    feedForward2.setSize (numChannels, numSamples, false, false, true);
    // The second feed-forward network needs the dry input, and the pre-amplifier is about to
    // overwrite buffer. feedForward1 needs no clearing, since the pre-amplifier writes each of its
    // samples.
    for (int ch = 0; ch < numChannels; ++ch)
        feedForward2.copyFrom (ch, 0, buffer, ch, 0, numSamples);

    for (int ch = 0; ch < numChannels; ++ch)
        preAmps[(size_t) ch].process (buffer.getWritePointer (ch), feedForward1.getWritePointer (ch), numSamples, gain);

    ampStage.process (buffer, gain);

    for (int ch = 0; ch < numChannels; ++ch)
        clippers[(size_t) ch].processBlock (buffer.getWritePointer (ch), numSamples, ampClip);

    for (int ch = 0; ch < numChannels; ++ch)
        feedForwards[(size_t) ch].process (feedForward2.getWritePointer (ch), numSamples, gain);

    for (int ch = 0; ch < numChannels; ++ch)
    {
        // From here buffer holds the sum of the clipped current and both feed-forward currents.
        // Adding is valid only while all three are currents, so it has to precede the summing
        // stage.
        buffer.addFrom (ch, 0, feedForward1, ch, 0, numSamples);
        buffer.addFrom (ch, 0, feedForward2, ch, 0, numSamples);
    }

    summing.process (buffer);

    // A steady 40 uA would give 15.7 V and is held at 11.7, while -40 uA is held at -13.1.
    for (int ch = 0; ch < numChannels; ++ch)
        juce::FloatVectorOperations::clip (buffer.getWritePointer (ch), buffer.getReadPointer (ch), outputLow, outputHigh, numSamples);
}
} // namespace ferrox::drive::gain_stage
