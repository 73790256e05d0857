/*
 * Models a spring tank at half the processor rate. The caller feeds blocks of the length that
 * prepare returns and calls setParams once per block before processRebufferedBlock, which
 * downsamples, runs processTank and upsamples in place. For each sample the tank subtracts the
 * spring's returning reflection, sends the result through a chain of allpass stages and passes it
 * to processReflections, which adds a small four-line network and the output filter. That output
 * goes through the same allpass chain one sample later and then into reflectionLine, closing the
 * loop.
 */
#include "SpringReverb.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float pi = 3.1415927f;
constexpr float butterworth2K = 1.4142135f;
// Line delays at full size; setParams scales them by size.
constexpr std::array<float, SpringReverb::numReflectionLines> reflectionSeconds { 0.07f, 0.17f, 0.23f, 0.29f };

int floorToInt (double x) noexcept { return (int) std::floor (x); }
} // namespace

// A random seed gives each instance its own chaos movement and knock lengths; the constructor
// below takes a seed for repeatable results.
SpringReverb::SpringReverb (double sampleRate)
    : SpringReverb (sampleRate, juce::Random::getSystemRandom().nextInt64())
{
}

// The delay capacities are counted at the processor rate, but the lines run at half of it, so they
// last twice as long: 2.25 * sampleRate samples hold 4.5 s.
SpringReverb::SpringReverb (double sampleRate, juce::int64 seed)
    : processorRate (sampleRate),
      fsInt ((float) (sampleRate / 2.0)),
      reflectionLine (floorToInt (0.1485 * sampleRate)),
      random (seed),
      networkLines { ReflectionLine { floorToInt (2.25 * sampleRate) }, ReflectionLine { floorToInt (2.25 * sampleRate) },
                     ReflectionLine { floorToInt (2.25 * sampleRate) }, ReflectionLine { floorToInt (2.25 * sampleRate) } }
{
    for (auto& stage : stages)
        stage = std::make_unique<AllpassStage> (floorToInt (0.0035 * sampleRate));

    inputHighPass.k = butterworth2K;
    outputLowPass.k = butterworth2K;
}

SpringReverb::~SpringReverb() = default;

// Ignores the spec and works from the rate given to the constructor. At 48 kHz blockSize is 48
// internal samples, or 2 ms, and the returned length is 96 samples at the processor rate. It is
// always even, so halving it loses no sample.
int SpringReverb::prepare (const juce::dsp::ProcessSpec&)
{
    const auto fs = processorRate;
    blockSize = std::max (1, (int) std::lround (0.001 * fs));
    fsInt = (float) (fs / 2.0);

    // Both anti-aliasing filters sit at 0.24875 of the processor rate.
    downsampler.prepare ({ fs, (juce::uint32) (2 * blockSize), 2 }, 2);
    upsampler.prepare ({ fs / 2.0, (juce::uint32) blockSize, 2 }, 2);
    internal.setMaxSize (2, blockSize);
    internal.clear();

    const juce::dsp::ProcessSpec internalSpec { (double) fsInt, (juce::uint32) blockSize, 2 };
    reflectionLine.prepare (internalSpec);
    inputHighPass.prepare (internalSpec);
    inputHighPass.setCutoffFrequency (40.0f);
    outputLowPass.prepare (internalSpec);
    for (auto& line : networkLines)
        line.prepare (internalSpec);

    for (auto& stage : stages)
    {
        // One channel is enough here, because both audio channels travel inside one four-lane
        // vector.
        stage->outer.prepare ({ (double) fsInt, 256, 1 });
        stage->inner.prepare ({ (double) fsInt, 256, 1 });
    }

    shelf.state.assign (2, { 0.0f, 0.0f });
    chaosSmoother.reset (floorToInt (0.05 * fsInt));
    chaosSmoother.setCurrentAndTargetValue (0.0f);
    previousOutput.fill (0.0f);

    // The countdown has three states: -1 is armed, above 0 a knock is playing, and 0 means it has
    // finished and waits for shake to fall.
    shakeCountdown = -1;
    shakeLength = 0;
    // Holds 3 ms of pulse plus one block. processTank copies a full block from any start inside
    // the knock, and the extra block keeps that copy in bounds; at 48 kHz this is 72 + 48 samples.
    shakePulse.assign ((size_t) (floorToInt (0.003 * fsInt) + blockSize), 0.0f);
    shakeInput.assign ((size_t) blockSize, 0.0f);
    shakeInputClear = true;

    return 2 * blockSize;
}

void SpringReverb::setParams (float size, float decay, float reflect, float spin, float damping, float chaos, float shake) noexcept
{
    // Shake: one knock per rise above 0.5, re-armed only once it has fallen
    // back and the knock has finished.
    if (shake > 0.5f && shakeCountdown < 0)
    {
        const auto r = std::min (random.nextFloat(), 0.9999999f);
        // The longest knock (1.5 ms) is far shorter than the pulse buffer sized in prepare.
        const auto capacity = (int) shakePulse.size() - blockSize;
        // At 48 kHz, size 0.5 and r 0.5 give 1.25 * 0.00075 * 24000 = 22.5, so 22 samples. The
        // inner max keeps the upper limit from falling below 1, which std::clamp requires.
        shakeLength = std::clamp ((int) ((0.5f * size + 1.0f) * (0.0005f * r + 0.0005f) * fsInt), 1, std::max (capacity, 1));
        shakeCountdown = shakeLength;
        // Silence after the knock matters, since whole blocks are copied from this buffer. The
        // knock itself is a half sine with a peak of 2.
        std::fill (shakePulse.begin(), shakePulse.end(), 0.0f);
        for (int i = 0; i < shakeLength; ++i)
            shakePulse[(size_t) i] = 2.0f * std::sin (pi * (float) i / (float) shakeLength);
    }
    else if (shake <= 0.5f && shakeCountdown == 0)
    {
        shakeCountdown = -1;
    }

    // At full size, decay 0 gives 1 s and decay 1 about 8.1 s. A smaller size shortens it: size 0
    // with decay 0 gives about 0.21 s.
    const auto decaySeconds = std::pow (9.0f, 0.95f * decay - 0.7f * (1.0f - size * size));

    // The spring's return path, jittered by chaos.
    const auto base = 0.099f * size * fsInt + 1000.0f;
    // Each call picks a new target of up to 7 % of the base and moves the smoother on by one
    // block, so the jitter speed depends on one call per block. The cube makes chaos gentle at
    // first: 0.5 applies an eighth of the jitter.
    chaosSmoother.setTargetValue (random.nextFloat() * base * 0.07f);
    const auto jitter = chaosSmoother.skip (blockSize);
    returnDelay = base + chaos * chaos * chaos * jitter;
    // The lines clamp their delays to their capacities; the gains use the unclamped lengths.
    reflectionLine.setDelay (returnDelay);
    // The loop falls by 60 dB in half of decaySeconds. For 1 s at an internal 24 kHz, a return of
    // 2188 samples gives 0.001^(2188 / 12000), about 0.28.
    reflectionGain = std::pow (0.001f, returnDelay / (0.5f * decaySeconds * fsInt));

    allpassCoefficient = 0.5f - 0.4f * spin;
    // Lanes 0 and 2 carry the current input of the two channels, lanes 1 and 3 their previous
    // output, which runs through the chain with the opposite sign. Spin 0 gives 0.5 and spin 1
    // gives 0.1.
    alignas (16) const float lanes[4] = { allpassCoefficient, -allpassCoefficient, allpassCoefficient, -allpassCoefficient };
    const auto coefficients = Vec::load_aligned (lanes);

    const auto stageDelay = fsInt * (3.0f * size + 0.35f) / 1000.0f;
    for (auto& stage : stages)
    {
        stage->innerCoefficient = coefficients;
        stage->outerCoefficient = coefficients;
        stage->outer.setDelay (stageDelay);
        stage->inner.setDelay (stageDelay);
    }

    // Damping moves the cutoff geometrically from topCutoff down to 4000 Hz. At an internal 24 kHz
    // the top is 11520 Hz, and damping 0.5 gives about 6788 Hz.
    const auto topCutoff = std::min (0.48f * fsInt, 18000.0f);
    outputLowPass.setCutoffFrequency (4000.0f * std::pow (topCutoff / 4000.0f, 1.0f - damping));

    // Reflect 0 makes rho and so every gain 0, which silences the network. Higher values raise the
    // level and also decayBase, so longer lines lose less.
    const auto rho = 0.95f * reflect * reflect;
    const auto levelScale = (0.735f + 0.235f * size) * 0.23f * rho;
    const auto decayBase = 0.001f * std::pow (10.0f, rho);
    for (size_t k = 0; k < networkLines.size(); ++k)
    {
        const auto dk = reflectionSeconds[k] * size * fsInt;
        networkLines[k].setDelay (dk);
        gains[k] = levelScale * std::pow (decayBase, dk / (0.5f * decaySeconds * fsInt));
    }

    // The gain above the shelf runs from -3 dB without damping to -12 dB at full damping.
    const auto gHigh = std::pow (10.0f, (-3.0f - 9.0f * damping) / 20.0f);
    shelf.setShelf (1.0f, gHigh, 1.0f / std::tan (pi * 800.0f / fsInt));
}

void SpringReverb::processRebufferedBlock (const ferrox::BlockView& block) noexcept
{
    // Only the first two channels are handled. A block with more than two skips the tank, so those
    // two are just resampled and the others stay as they were.
    const auto numChannels = std::min (block.numChannels, 2);
    const auto numInternal = block.numSamples / 2;
    internal.setCurrentSize (numChannels, numInternal);

    for (int ch = 0; ch < numChannels; ++ch)
        downsampler.process (block.getReadPointer (ch), internal.getWritePointer (ch), ch, block.numSamples);

    if (block.numChannels <= 2)
        processTank (numChannels);

    const auto upsampled = upsampler.process (ferrox::BlockView { internal });
    for (int ch = 0; ch < numChannels; ++ch)
        std::copy (upsampled.getReadPointer (ch), upsampled.getReadPointer (ch) + block.numSamples, block.getWritePointer (ch));
}

void SpringReverb::processTank (int numChannels) noexcept
{
    const auto numSamples = internal.getNumSamples();

    // The knock buffer is wiped once after a knock, and the flag spares silent blocks the work.
    if (! shakeInputClear)
    {
        std::fill (shakeInput.begin(), shakeInput.end(), 0.0f);
        shakeInputClear = true;
    }

    if (shakeCountdown > 0)
    {
        const auto start = (size_t) (shakeLength - shakeCountdown);
        std::copy (shakePulse.begin() + (std::ptrdiff_t) start, shakePulse.begin() + (std::ptrdiff_t) (start + (size_t) blockSize), shakeInput.begin());
        shakeCountdown = std::max (shakeCountdown - blockSize, 0);
        shakeInputClear = false;
    }

    float* x[2] = { internal.getWritePointer (0), numChannels > 1 ? internal.getWritePointer (1) : nullptr };

    for (int i = 0; i < numSamples; ++i)
    {
        const auto knock = i < blockSize ? shakeInput[(size_t) i] : 0.0f;
        float u[2] = { 0.0f, 0.0f };
        for (int ch = 0; ch < numChannels; ++ch)
        {
            // The reflection is read here and its next input is pushed in processReflections, so
            // each sample must do both in this order. tanh bounds what re-enters the loop, while
            // the knock is added after it and after the high-pass.
            const auto r = reflectionLine.popSample (ch);
            const auto clipped = std::tanh (x[ch][i] - reflectionGain * r);
            u[ch] = inputHighPass.processSample (ch, clipped).highpass + knock;
        }

        alignas (16) float lanes[4] = { u[0], previousOutput[0], u[1], previousOutput[1] };
        auto v = Vec::load_aligned (lanes);

        for (auto& stagePtr : stages)
        {
            // An allpass nested in the delay of another: the inner one filters what leaves the
            // outer line. Each uses the same coefficient forward and back, so all frequencies keep
            // their level and only their timing spreads. Both lines are read before either is
            // written.
            auto& stage = *stagePtr;
            const auto a = stage.outer.popSample (0);
            const auto o = stage.inner.popSample (0);
            const auto l = stage.innerCoefficient * o + a;
            stage.inner.pushSample (0, l);
            const auto o2 = o - stage.innerCoefficient * l;
            const auto q = stage.outerCoefficient * o2 + v;
            stage.outer.pushSample (0, q);
            v = o2 - stage.outerCoefficient * q;
        }

        v.store_aligned (lanes);
        for (int ch = 0; ch < numChannels; ++ch)
            x[ch][i] = processReflections (ch, lanes[2 * ch + 1], lanes[2 * ch]);
    }
}

float SpringReverb::processReflections (int channel, float dispersed, float current) noexcept
{
    reflectionLine.pushSample (channel, dispersed);

    std::array<float, numReflectionLines> n;
    for (size_t k = 0; k < networkLines.size(); ++k)
        n[k] = networkLines[k].popSample (channel);

    // Subtracting half the sum mixes the lines without changing their energy: (1, 0, 0, 0) becomes
    // (0.5, -0.5, -0.5, -0.5), whose squares still add up to 1. The gains then apply the decay.
    const auto half = 0.5f * (n[0] + n[1] + n[2] + n[3]);
    auto s = 0.0f;
    for (size_t k = 0; k < networkLines.size(); ++k)
        s += (n[k] - half) * gains[k];
    s *= 0.25f;

    const auto w = current - shelf.processSample (s, (size_t) channel);
    // All four lines store the same sample and differ only in delay and gain.
    for (auto& line : networkLines)
        line.pushSample (channel, w);

    const auto y = outputLowPass.processSample (channel, w).lowpass;
    // processTank puts this value into the channel's second lane on the next sample, so it must be
    // the filtered output.
    previousOutput[(size_t) channel] = y;
    return y;
}
