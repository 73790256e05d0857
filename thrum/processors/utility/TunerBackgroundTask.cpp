/*
 * Estimates a pitch on a background thread and turns it into a note, cents and text. Samples enter
 * through pushBlock on the audio thread, runTask analyses a block and publishes a frequency
 * through an atomic, and the message thread glides towards it in getNextDisplayFrequency.
 * prepareTask must come first, since it sets the decimation and the analysis size.
 */
#include "TunerBackgroundTask.h"

#include <thrum/dsp/VectorOps.h>

#include <array>
#include <cmath>

TunerBackgroundTask::~TunerBackgroundTask()
{
    // Leave the thread before this object's analysis state goes.
    stopRunning();
}

void TunerBackgroundTask::prepareTask (double fs, int, int& dataSizeOut, int&)
{
    // 44.1 kHz gives 1, 88.2 and 96 kHz give 2. The small subtraction stops a rounding error just
    // above a whole ratio from raising the factor.
    decimationFactor = juce::jmax (1, (int) std::ceil (fs / maxAnalysisRate - 1.0e-9));
    decimationCount = 0;
    decimationSum = 0.0f;

    const auto analysisRate = fs / (double) decimationFactor;
    sampleRate = (float) analysisRate;

    auto n = (int) (analysisRate / 10.0);
    // Copies the top bit into all lower ones, so adding 1 gives a power of two: 4800 becomes 8191,
    // then 8192. An exact power doubles, 4096 to 8192.
    n |= n >> 1;
    n |= n >> 2;
    n |= n >> 4;
    n |= n >> 8;
    n |= n >> 16;
    analysisSize = n + 1;
    dataSizeOut = analysisSize;

    currentFrequency = 1.0f;
    displayResetRequested.store (true);
    // The wait stays unset: the ring's time span, a few hundred milliseconds.
}

void TunerBackgroundTask::pushBlock (const float* samples, int numSamples) noexcept
{
    if (! getIsPrepared())
        return;

    if (decimationFactor == 1)
    {
        pushSamples (samples, numSamples);
        return;
    }

    std::array<float, 256> chunk;
    int numInChunk = 0;
    const auto gain = 1.0f / (float) decimationFactor;
    for (int i = 0; i < numSamples; ++i)
    {
        // Sum and count outlive the call, so a group may span blocks: with factor 2, five samples
        // from a fresh start yield two averages and the fifth waits.
        decimationSum += samples[i];
        if (++decimationCount < decimationFactor)
            continue;

        chunk[(size_t) numInChunk++] = decimationSum * gain;
        decimationSum = 0.0f;
        decimationCount = 0;
        if (numInChunk == (int) chunk.size())
        {
            pushSamples (chunk.data(), numInChunk);
            numInChunk = 0;
        }
    }

    pushSamples (chunk.data(), numInChunk);
}

void TunerBackgroundTask::resetTask()
{
    publishedFrequency.store (1.0);
}

void TunerBackgroundTask::runTask (const juce::AudioBuffer<float>& block)
{
    const auto* x = block.getReadPointer (0);
    const auto numSamples = block.getNumSamples();

    if (ferrox::VectorOps::findAbsoluteMaximum (x, numSamples) < 0.01f)
    {
        currentFrequency = 1.0f;
    }
    else
    {
        // Walk the lags until the autocorrelation, having risen above half its
        // zero-lag value, stops rising: the lag before is the period.
        const auto r0 = ferrox::VectorOps::innerProduct (x, x, numSamples);
        auto prev = r0;
        bool found = false;
        // With a period of 100 samples at 48 kHz the peak is passed at lag 101, giving 48000 / 100
        // = 480 Hz. found is tested before it is set, so the division happens at lag 2 or later
        // and never by zero. If no peak turns up, the previous frequency stays.
        for (int lag = 1; lag < numSamples; ++lag)
        {
            const auto r = ferrox::VectorOps::innerProduct (x, x + lag, numSamples - lag);
            if (found && r - prev <= 0.0f)
            {
                currentFrequency = sampleRate / (float) (lag - 1);
                break;
            }
            if (! found && r > 0.5f * r0 && r - prev > 0.0f)
                found = true;
            prev = r;
        }
    }

    publishedFrequency.store ((double) currentFrequency);
}

double TunerBackgroundTask::getNextDisplayFrequency()
{
    if (displayResetRequested.exchange (false))
    {
        displayFrequency.reset (3);
        displayFrequency.setCurrentAndTargetValue (1.0);
    }

    const auto published = publishedFrequency.load();
    if (published <= 0.0)
        return 0.0; // nothing analysed yet: no needle, and nothing to glide from

    // An unchanged target does not restart the glide. From 1 to 440 Hz the multiplicative steps
    // are about 7.6, 58 and 440.
    displayFrequency.setTargetValue (published);
    return displayFrequency.getNextValue();
}

std::pair<int, int> TunerBackgroundTask::getNoteAndCents (double f)
{
    // f must be above zero for the logarithm. 450 Hz lies 0.39 semitones above note 69, so the
    // result is 69 and 38 cents, cut from 38.9.
    const auto note = (int) std::nearbyint (12.0 * std::log2 (f / 440.0) + 69.0 + 1.5e-8);
    const auto noteFrequency = 440.0 * std::pow (2.0, (note - 69) / 12.0);
    const auto cents = (int) (1200.0 * std::log2 (f / noteFrequency));
    return { note, cents };
}

juce::String TunerBackgroundTask::getTunerText (double f)
{
    static const char* const noteNames[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

    const auto [note, cents] = getNoteAndCents (f);
    juce::String text;
    // Notes outside 0 to 127 get no name, which also keeps the table index from going negative.
    // Note 69 gives index 9 and octave 4, "A4".
    if (note >= 0 && note <= 127)
        text << noteNames[note % 12] << juce::String (note / 12 - 1);
    text << " (" << juce::String (cents) << ")" << " | " << juce::String (f, 1) << " Hz";
    return text;
}
