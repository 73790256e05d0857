/*
 * The per-block half of the modulated delays is here, while the per-sample half is inline in the
 * header. In a processed block beginBlock() fills the work buffer and gives the mixer its dry
 * copy, the caller's code overwrites that buffer with the wet signal, and endBlock() mixes the
 * two. The voices' lines, the filter states and the fed-back samples in q carry over between
 * blocks, so prepare() must come first.
 */
#include "ModulatedDelay.h"

namespace ferrox::modulation
{
namespace
{
    constexpr float cleanCutoffHz = 10000.0f;
    constexpr float bbdFilterHz = 10000.0f;
    constexpr float outputCutoffHz = 12000.0f;
    constexpr float feedbackCutoffHz = 60.0f;
} // namespace

void clearStates (TPTStateVariableFilter<float>& filter) noexcept
{
    std::fill (filter.ic1eq.begin(), filter.ic1eq.end(), 0.0f);
    std::fill (filter.ic2eq.begin(), filter.ic2eq.end(), 0.0f);
}

void startLfo (SineOscillator& lfo, double sampleRate, float x, float y) noexcept
{
    lfo.prepare (sampleRate);
    lfo.setState (x, y);
}

void runLfo (SineOscillator& lfo, float frequencyHz, float* destination, int numSamples) noexcept
{
    // Set once, so the frequency is constant throughout the run.
    lfo.setFrequency (frequencyHz);
    for (int n = 0; n < numSamples; ++n)
        destination[n] = lfo.processSample();
}

//==============================================================================
void ModulatedDelayVoice::prepare (double sampleRate, int samplesPerBlock)
{
    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) samplesPerBlock, 1 };
    filter.prepare (spec);
    // The two extra samples serve the longest delay: at position 262144 with offset 262144 - 2,
    // the six-sample window ends at index 524291, the last of 524292.
    ring.assign ((size_t) (2 * totalSize + 2), 0.0f);
    position = 0;
    lofi.prepare (spec);
}

void ModulatedDelayVoice::clear() noexcept
{
    clearStates (filter);
    std::fill (ring.begin(), ring.end(), 0.0f);
    position = 0;
    lofi.clear();
}

void ModulatedDelayVoice::updateCoefficients (DelayType type) noexcept
{
    // Just the kind in use is updated, so after a switch this must run with the new type before
    // the voice processes.
    if (type == DelayType::Clean)
        filter.setCutoffFrequency (ModulatedDelayLoop::cutoffBelowNyquist (cleanCutoffHz, (float) filter.sampleRate));
    else
        lofi.updateFilterCoefficients (bbdFilterHz);
}

//==============================================================================
ModulatedDelayLoop::ModulatedDelayLoop()
{
    mixer.setMixingRule (juce::dsp::DryWetMixingRule::sin3dB);
}

float ModulatedDelayLoop::cutoffBelowNyquist (float cutoffHz, float sampleRate) noexcept
{
    // At 22.05 kHz the cap is 9922.5 Hz, which lowers both the 10 and the 12 kHz design; at 44.1
    // kHz it is 19845 Hz and lowers neither.
    return juce::jmin (cutoffHz, 0.45f * sampleRate);
}

void ModulatedDelayLoop::prepare (double sampleRate, int samplesPerBlock)
{
    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) samplesPerBlock, 2 };

    outputLowpass.prepare (spec);
    outputLowpass.setCutoffFrequency (cutoffBelowNyquist (outputCutoffHz, (float) sampleRate));

    mixer.prepare (spec);
    mixer.setMixingRule (juce::dsp::DryWetMixingRule::sin3dB);

    feedbackHighpass.prepare (spec);
    feedbackHighpass.setCutoffFrequency (feedbackCutoffHz);

    ports.prepare (samplesPerBlock);
    q = {};
    // Nothing has sounded yet, so a bypassed block straight after this need not clear the lines.
    // lastType is kept, so a change of kind across a prepare is still noticed.
    processed = false;
}

bool ModulatedDelayLoop::beginBlock (BaseProcessor& processor, int numSamples, float mix, DelayType type)
{
    const auto& input = processor.getInputBuffer (ModulationPorts::audioPort);
    auto& work = ports.getAudioOutput();
    ports.sizeForBlock (work, 2, numSamples);

    const auto numInputChannels = input.getNumChannels();
    for (int ch = 0; ch < 2; ++ch)
    {
        // The modulo maps a mono input to channel 0 twice and needs at least one input channel.
        if (input.hasBeenCleared())
            juce::FloatVectorOperations::clear (work.getWritePointer (ch), numSamples);
        else
            juce::FloatVectorOperations::copy (work.getWritePointer (ch), input.getReadPointer (ch % numInputChannels), numSamples);
    }

    mixer.setWetMixProportion (juce::jlimit (0.0f, 1.0f, mix));
    // The dry copy must be taken now, because the caller processes the work buffer in place.
    mixer.pushDrySamples (juce::dsp::AudioBlock<float> (work));

    // Blocks without audio input don't get here, so a switch made meanwhile is reported once audio
    // returns. lastType starts as Clean, so a first block in LoFi counts as a switch.
    const auto changed = type != lastType;
    lastType = type;
    return changed;
}

float ModulatedDelayLoop::feedbackGain (float feedback, DelayType type) noexcept
{
    // The jmax keeps a negative value from making the root NaN. A feedback of 0.25 gives 0.25 when
    // clean and 0.2 in lo-fi.
    return std::sqrt (juce::jmax (0.0f, feedback)) * (type == DelayType::Clean ? 0.5f : 0.4f);
}

void ModulatedDelayLoop::endBlock()
{
    mixer.mixWetSamples (juce::dsp::AudioBlock<float> (ports.getAudioOutput()));
}
} // namespace ferrox::modulation
