/*
 * Plays each channel through a small recurrent network whose weights are drawn from a seed,
 * between a fixed input drive and a tanh limiter. A seed change draws new weights, installs them
 * in both networks under networkLock and measures the gain that evens out their loudness. The
 * audio routine doesn't wait for that lock: a block that meets a rebuild passes dry. needsWarmUp
 * tells the next block that gets the lock to fade the new networks in, and prepare settles them on
 * silence first.
 */
#include "DEDU.h"

#include <thrum/graph/ProcessorStore.h>

#include <thrum/core/ParamUtils.h>
#include <thrum/processors/common/WarmUp.h>

#include <Eigen/Dense>
#include <xsimd/xsimd.hpp>

#include <cmath>

namespace
{
ParameterList createParameterLayout()
{
    ParameterList params;
    createOnOffParameter (params, true);
    ferrox::ParamUtils::createGainDBParameter (params, { "gain_db", 0 }, "Gain", -12.0f, 12.0f, 0.0f, -1000.0f);
    params.push_back (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "seed", 0 }, "Random Seed",
                                                              juce::StringArray { "1", "101", "2048", "5005", "9001" }, 0));
    return params;
}

constexpr float inputDriveDB = 25.0f;
constexpr float outputScale = 0.8f;
// A sample count, not a time: about 2.1 s of silence at 48 kHz and half that at 96 kHz.
constexpr int warmUpSamples = 100000;

/** One generator output as a float in [0, 1]: rounded to single precision first, so 1 itself can occur. */
float unitDraw (std::mt19937& generator) noexcept { return (float) generator() * 0x1p-32f; }

int seedAtIndex (float choiceIndex) noexcept
{
    return DEDU::seedTable[(size_t) juce::jlimit (0, (int) DEDU::seedTable.size() - 1, (int) choiceIndex)];
}
} // namespace

// The polar method: a random point inside the unit circle gives two independent normal values, one
// returned and one kept for the next call. Rejected points use up generator outputs too, so a
// change to the loop's condition shifts the weights drawn after it.
float DEDU::PolarGaussian::operator() (std::mt19937& generator) noexcept
{
    if (hasSpare)
    {
        hasSpare = false;
        return spare * deviation + mean;
    }

    float w1, w2, q;
    do
    {
        // Two statements, because the order of the two draws is part of the result for a seed.
        w1 = 2.0f * unitDraw (generator) - 1.0f;
        w2 = 2.0f * unitDraw (generator) - 1.0f;
        q = w1 * w1 + w2 * w2;
    } while (w1 == 0.0f || w2 == 0.0f || q >= 1.0f);

    float logQ;
    if (q <= 0.0001f)
    {
        // Tiny pairs: scale up before squaring so q keeps its precision, and take the scale out of the logarithm.
        const auto e = std::ilogb (std::max (std::abs (w1), std::abs (w2)));
        // After scaling, the larger value lies between 1 and 2 in size. For 0.005 and 0.001, e is
        // -8, the pair becomes 1.28 and 0.256 and q 1.704; -8 x 1.3862944 + ln 1.704 = -10.557,
        // which is ln 0.000026, the logarithm of the unscaled q.
        w1 = std::ldexp (w1, -e);
        w2 = std::ldexp (w2, -e);
        q = w1 * w1 + w2 * w2;
        logQ = (float) e * 1.3862944f + std::log (q);
    }
    else
    {
        logQ = std::log (q);
    }

    // Here q and the pair carry the same scale, so it cancels in w1 * f and w2 * f.
    const auto f = std::sqrt (-2.0f * logQ / q);
    spare = w2 * f;
    hasSpare = true;
    return w1 * f * deviation + mean;
}

float DEDU::Draws::uniform (float lo, float hi) noexcept { return lo + (hi - lo) * unitDraw (generator); }

ferrox::neural::WeightMatrix DEDU::randomNormalMatrix (Draws& draws, int rows, int cols)
{
    ferrox::neural::WeightMatrix matrix ((size_t) rows, ferrox::neural::WeightVector ((size_t) cols));
    for (auto& row : matrix)
        for (auto& value : row)
            value = draws.smallWeights (draws.generator);
    return matrix;
}

// Draws a full square matrix of the larger dimension, makes it orthogonal and keeps its top left
// part. An 8 x 24 result therefore uses 576 draws and has orthonormal rows; a 1 x 8 result is a
// row of unit length.
ferrox::neural::WeightMatrix DEDU::randomOrthogonalMatrix (Draws& draws, int rows, int cols)
{
    const auto n = std::max (rows, cols);
    Eigen::MatrixXd s (n, n);
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
            s (r, c) = (double) draws.orthogonalEntries (draws.generator);

    // The orthogonal matrix nearest to S; it does not depend on the signs or order of the eigenvectors.
    const Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> solver (s * s.transpose());
    const Eigen::MatrixXd q = solver.operatorInverseSqrt() * s;

    ferrox::neural::WeightMatrix result ((size_t) rows, ferrox::neural::WeightVector ((size_t) cols));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            result[(size_t) r][(size_t) c] = (float) q (r, c);
    return result;
}

// All draws come from one generator, so the order of these statements decides the weights as much
// as the seed does: moving one changes the sound of every stored seed.
DEDU::Weights DEDU::drawWeights (int seed)
{
    // Glorot-uniform bounds sqrt (6 / (fan-in + fan-out)): 8 x 3 + 4 x 3 for the convolution, 4 + 24 for the GRU input.
    constexpr float convolutionBound = 0.40824830f;
    constexpr float gruInputBound = 0.46291006f;

    Draws draws (seed);
    Weights w;
    w.inputWeights = randomNormalMatrix (draws, 8, 1);
    w.inputBias = randomNormalMatrix (draws, 1, 8)[0];

    w.convolution.assign (4, ferrox::neural::WeightMatrix (8, ferrox::neural::WeightVector (3)));
    for (auto& output : w.convolution)
        for (auto& input : output)
            for (auto& tap : input)
                tap = draws.uniform (-convolutionBound, convolutionBound);
    w.convolutionBias = randomNormalMatrix (draws, 1, 4)[0];

    w.gruKernel.assign (4, ferrox::neural::WeightVector (24));
    for (auto& row : w.gruKernel)
        for (auto& value : row)
            value = draws.uniform (-gruInputBound, gruInputBound);
    w.gruRecurrentKernel = randomOrthogonalMatrix (draws, 8, 24);
    w.gruBias = randomNormalMatrix (draws, 2, 24);

    w.outputWeights = randomOrthogonalMatrix (draws, 1, 8)[0];
    w.outputBias = draws.smallWeights (draws.generator);
    return w;
}

void DEDU::installWeights (ferrox::neural::DeduModel& network, const Weights& w)
{
    // The layer numbers follow the order of layers in DeduModel; layers 1 and 3 are given no
    // weights here.
    network.getLayer<0>().setWeights (w.inputWeights);
    network.getLayer<0>().setBias (w.inputBias);
    network.getLayer<2>().setWeights (w.convolution);
    network.getLayer<2>().setBias (w.convolutionBias);
    network.getLayer<4>().setKernel (w.gruKernel);
    network.getLayer<4>().setRecurrentKernel (w.gruRecurrentKernel);
    network.getLayer<4>().setBias (w.gruBias);
    network.getLayer<5>().setWeights ({ w.outputWeights });
    network.getLayer<5>().setBias ({ w.outputBias });
}

DEDU::DEDU (juce::UndoManager* undoManager)
    : BaseProcessor ("DEDU", createParameterLayout(), undoManager)
{
    gainDBParam = dynamic_cast<ferrox::FloatParameter*> (getVTS().getParameter ("gain_db"));
    jassert (gainDBParam != nullptr);

    getVTS().addParameterListener ("seed", this);
    // The listener reports later changes, so the initial seed is read and built here.
    buildNetwork (seedAtIndex (getVTS().getRawParameterValue ("seed")->load()));
    needsWarmUp = true;

    uiOptions.backgroundColour = juce::Colour (0xFFCD5C5C);
    uiOptions.powerColour = juce::Colour (0xFF00FFFF);
    uiOptions.description = "A Randomised Overdrive Neural Network, whose weights are drawn from a seed instead of being trained. "
                            "This implementation uses a convolutional recurrent neural net.";
    uiOptions.authors = juce::StringArray { "Ferrox Audio" };
}

DEDU::~DEDU() { getVTS().removeParameterListener ("seed", this); }

void DEDU::parameterChanged (const juce::String& parameterID, float newValue)
{
    if (parameterID != "seed")
        return;

    const auto seed = seedAtIndex (newValue);
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        buildNetwork (seed);
        needsWarmUp = true;
        return;
    }

    // Possibly the audio thread (host automation): drawing and the orthogonalisation allocate, so they run
    // on the message thread, and the audio passes dry until the new networks are in.
    rebuildPending = true;
    const auto queued = messageThreadAction.call (
        [this, seed]
        {
            // rebuildPending is cleared last, so that a block let through by it finds needsWarmUp
            // already set.
            buildNetwork (seed);
            needsWarmUp = true;
            rebuildPending = false;
        },
        true);
    if (! queued)
        rebuildPending = false; // keeps playing the old networks rather than going dry for good
}

void DEDU::buildNetwork (int seed)
{
    // Drawn before the lock is taken, which keeps the time the audio passes dry short.
    const auto weights = drawWeights (seed);

    auto normaliser = 1.0f;
    {
        const juce::SpinLock::ScopedLockType lock (networkLock);
        for (auto& network : networks)
        {
            installWeights (network, weights);
            // The probe must start from a cleared state to depend on the weights alone, and the
            // reset after it keeps its trace out of the audio. Both networks hold the same
            // weights, so one normaliser serves both: a probe of 0.25 gives a gain of 4.
            network.reset();
            auto probe = network.forward (1.0f);
            if (probeSeamForTesting)
                probe = probeSeamForTesting (seed, probe);
            normaliser = 1.0f / std::abs (probe);
            network.reset();
        }
    }

    if (! std::isfinite (normaliser))
    {
        // A probe of zero or NaN gives no usable gain, so the next seed is tried and builtSeed
        // records the one that worked. This must stay outside the locked scope above: the spin
        // lock is not re-entrant, and the nested call takes it again.
        buildNetwork (seed + 1);
        return;
    }

    builtSeed = seed;
    // The new gain reaches outputGain through fadeIn, not here.
    outputNormaliser = std::max (minimumOutputNormaliser, normaliser);
}

void DEDU::prepare (double sampleRate, int samplesPerBlock)
{
    // The warm-up runs fixed passes, which may be longer than the host's blocks.
    const auto internalBlockSize = juce::jmax (samplesPerBlock, ferrox::processors::warmUpBlockSize);

    inputGain.prepare ({ sampleRate, (juce::uint32) internalBlockSize, 2 });
    inputGain.setRampDurationSeconds (0.05);
    outputGain.prepare ({ sampleRate, (juce::uint32) internalBlockSize, 2 });

    for (auto& network : networks)
        network.reset();

    dcBlocker.prepare (sampleRate, internalBlockSize);

    preparedBlockSize = samplesPerBlock;
    // Comes last, as the silent passes run processAudio on everything prepared above.
    warmUp (true);
}

void DEDU::warmUp (bool runSilentPasses)
{
    // Cleared before the passes, so that the processAudio calls they make don't start a fade of
    // their own.
    needsWarmUp.exchange (false);

    // Sized and run here in prepare only: from the audio routine the lock is held, so the passes would
    // return at once, and only the fade-in is left to do.
    if (runSilentPasses)
        ferrox::processors::warmUpOnSilence (warmUpBuffer, warmUpSamples, [this] (juce::AudioBuffer<float>& pass) { processAudio (pass); });

    fadeIn();
}

void DEDU::fadeIn()
{
    // With no ramp the gain drops to zero at once; the ramp set afterwards applies to the rise
    // alone, 12000 samples at 48 kHz.
    outputGain.setRampDurationSeconds (0.0);
    outputGain.setGainLinear (0.0f);
    outputGain.setRampDurationSeconds (0.25);
    outputGain.setGainLinear (outputNormaliser.load());
}

void DEDU::processAudio (juce::AudioBuffer<float>& buffer)
{
    // The order matters: with a rebuild pending the lock is not tried, so this return leaves
    // nothing to release.
    if (rebuildPending.load() || ! networkLock.tryEnter())
        return; // a rebuild holds the networks: this block passes dry

    struct Release
    {
        juce::SpinLock& lock;
        ~Release() { lock.exit(); }
    } release { networkLock };

    if (needsWarmUp.load())
        warmUp (false);

    const auto numChannels = juce::jmin (2, buffer.getNumChannels());
    const auto numSamples = buffer.getNumSamples();
    auto block = juce::dsp::AudioBlock<float> (buffer).getSubsetChannelBlock (0, (size_t) numChannels);
    const juce::dsp::ProcessContextReplacing<float> context (block);

    // With the knob at 0 dB the network is driven by 25 dB, about 17.8 times.
    inputGain.setGainDecibels (gainDBParam->getCurrentValue() + inputDriveDB);
    inputGain.process (context);

    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto& network = networks[(size_t) ch];
        auto* x = buffer.getWritePointer (ch);
        // Each output depends on the network's state from earlier samples, so a channel runs in
        // order through its own network.
        for (int n = 0; n < numSamples; ++n)
            x[n] = network.forward (x[n]);
    }

    // The drawn biases can leave a constant offset; taken out before the gain and the tanh, it
    // can't push the limiter to one side.
    dcBlocker.processAudio (buffer);
    outputGain.process (context);

    using Batch = xsimd::batch<float, xsimd::sse2>;
    constexpr int lanes = (int) Batch::size;
    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* x = buffer.getWritePointer (ch);
        int n = 0;
        // Whole groups of four go through SSE2 and the rest one by one: 510 samples make 127
        // groups and 2 single ones.
        for (; n + lanes <= numSamples; n += lanes)
            xsimd::tanh (Batch::load_unaligned (x + n)).store_unaligned (x + n);
        for (; n < numSamples; ++n)
            x[n] = std::tanh (x[n]);
        // The tanh stays within -1 and 1, so the output stays within -0.8 and 0.8.
        juce::FloatVectorOperations::multiply (x, outputScale, numSamples);
    }
}

FERROX_PROCESSOR_FACTORY (DEDU);
