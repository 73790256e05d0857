/*
 * Tests the SpringReverb tank directly: its rebuffer size, how controls map to coefficients, when
 * a shake fires, and how its output behaves over time. Tanks come prepared from makeTank, and
 * setControls runs before each processBlock, because both chaos jitter and shake edges advance
 * with the setParams calls. Several tests compare two tanks sample by sample, which works because
 * the seed and the input noise are fixed.
 */
#include <thrum/processors/other/SpringReverb.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;

// The defaults leave chaos and shake off, so a tank with them neither jitters nor knocks. A test
// changes only the fields it is about.
struct Controls
{
    float size = 0.5f, decay = 0.5f, reflect = 0.5f, spin = 0.5f, damping = 0.5f, chaos = 0.0f, shake = 0.0f;
};

// Prepares for stereo blocks of up to 512 samples, so callers must stay within that. The seed
// shows in the output only when chaos is above zero.
std::unique_ptr<SpringReverb> makeTank (juce::int64 seed, double rate = sampleRate)
{
    auto tank = std::make_unique<SpringReverb> (rate, seed);
    tank->prepareRebuffering ({ rate, 512, 2 });
    return tank;
}

void setControls (SpringReverb& tank, const Controls& c)
{
    tank.setParams (c.size, c.decay, c.reflect, c.spin, c.damping, c.chaos, c.shake);
}

/** Runs numBlocks host blocks of blockSize stereo noise (seeded) through the tank; returns channel 0. */
std::vector<float> runNoise (SpringReverb& tank, const Controls& c, int numBlocks, int blockSize = 256)
{
    // The generator restarts with the same seed on each call, so two calls with equal sizes feed
    // identical noise and any difference comes from the tanks.
    std::mt19937 rng (7);
    std::uniform_real_distribution<float> uniform (-0.5f, 0.5f);
    juce::AudioBuffer<float> block (2, blockSize);
    std::vector<float> out;
    for (int b = 0; b < numBlocks; ++b)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int n = 0; n < blockSize; ++n)
                block.setSample (ch, n, uniform (rng));
        setControls (tank, c);
        tank.processBlock (ferrox::BlockView { block });
        out.insert (out.end(), block.getReadPointer (0), block.getReadPointer (0) + blockSize);
    }
    return out;
}

TEST (SpringReverbTank, RebufferSizeIsTwiceTheRoundedMillisecond)
{
    for (const auto& [rate, expected] : { std::pair { 44100.0, 88 }, std::pair { 48000.0, 96 }, std::pair { 96000.0, 192 } })
    {
        auto tank = makeTank (1, rate);
        EXPECT_EQ (tank->getRebufferSize(), expected) << rate;
        EXPECT_EQ (tank->getInternalBlockSize(), expected / 2) << rate;
    }
}

TEST (SpringReverbTank, ParameterMapping)
{
    auto tank = makeTank (3);
    // The tank runs at half the host rate, 24000 Hz here, and delays are counted in those samples.
    const auto fsInt = (float) sampleRate / 2.0f;

    Controls c;
    c.size = 0.8f;
    c.chaos = 0.0f;
    // Repeated calls must give the same delay, 0.099 * 0.8 * 24000 + 1000 = 2900.8 samples, with
    // no drift and no smoothing towards it.
    for (int i = 0; i < 5; ++i)
    {
        setControls (*tank, c);
        EXPECT_FLOAT_EQ (tank->getReturnDelay(), 0.099f * 0.8f * fsInt + 1000.0f);
    }

    // 0.64 is the size squared. The exponent is 0.475 - 0.252 = 0.223, which gives about 1.63 s.
    // The return gain is then set so that repeated passes reach 0.001, or -60 dB, after half that
    // time: about 0.36 per pass of 2900.8 samples.
    const auto decaySeconds = std::pow (9.0f, 0.95f * 0.5f - 0.7f * (1.0f - 0.64f));
    EXPECT_NEAR (tank->getReturnGain(), std::pow (0.001f, tank->getReturnDelay() / (0.5f * decaySeconds * fsInt)), 1.0e-6f);

    // Chaos moves the return delay by at most 7 % of its base.
    c.chaos = 1.0f;
    // Each call may draw a new jitter, so 50 calls sample the range from 2900.8 to about 3103.9.
    // Jitter may only lengthen the delay.
    for (int i = 0; i < 50; ++i)
    {
        setControls (*tank, c);
        const auto base = 0.099f * 0.8f * fsInt + 1000.0f;
        EXPECT_GE (tank->getReturnDelay(), base);
        EXPECT_LE (tank->getReturnDelay(), base * 1.07f);
    }

    // The allpass coefficient falls as spin rises, from 0.5 down to 0.1.
    c.spin = 0.0f;
    setControls (*tank, c);
    EXPECT_FLOAT_EQ (tank->getAllpassCoefficient(), 0.5f);
    c.spin = 1.0f;
    setControls (*tank, c);
    EXPECT_NEAR (tank->getAllpassCoefficient(), 0.1f, 1.0e-6f);

    c.reflect = 0.0f;
    setControls (*tank, c);
    for (int k = 0; k < SpringReverb::numReflectionLines; ++k)
        EXPECT_EQ (tank->getReflectionGain (k), 0.0f);
}

// Both vectors are indexed by the same block number, so they must have the same length.
struct ShakeCase
{
    const char* name;
    std::vector<float> shake;       ///< shake value of each host block
    std::vector<bool> processAfter; ///< whether a full rebuffered block runs after that block's setParams
    int expectedPulses;
};

TEST (SpringReverbTank, ShakeFiresOncePerRisingEdge)
{
    // In the fourth case the first block starts a pulse, but nothing is processed, so the
    // countdown stays positive. The low second block therefore does not re-arm, and the later
    // highs add nothing: one pulse. In the second case 0.5 itself must not fire, because the value
    // has to be above half.
    const std::vector<ShakeCase> cases {
        { "held high", { 1, 1, 1, 1, 1 }, { true, true, true, true, true }, 1 },
        { "never above half", { 0, 0.5f, 0.5f, 0 }, { true, true, true, true }, 0 },
        { "high, low, high", { 1, 0, 1 }, { true, true, true }, 2 },
        { "low while the pulse plays does not re-arm", { 1, 0, 1, 1 }, { false, false, true, true }, 1 },
        { "low after it played re-arms", { 1, 1, 0, 1, 0, 1 }, { true, true, true, true, true, true }, 3 },
    };

    for (const auto& testCase : cases)
    {
        auto tank = makeTank (11);
        // One block is exactly one rebuffer, so each processBlock call makes the tank run and play
        // a waiting pulse.
        juce::AudioBuffer<float> block (2, tank->getRebufferSize());
        Controls c;
        int pulses = 0;
        for (size_t i = 0; i < testCase.shake.size(); ++i)
        {
            // A pulse counts only when the countdown goes from idle to positive. A countdown that
            // is still running belongs to an earlier pulse.
            const auto before = tank->getShakeCountdown();
            c.shake = testCase.shake[i];
            setControls (*tank, c);
            if (before <= 0 && tank->getShakeCountdown() > 0)
                ++pulses;
            if (testCase.processAfter[i])
            {
                block.clear();
                tank->processBlock (ferrox::BlockView { block });
            }
        }
        EXPECT_EQ (pulses, testCase.expectedPulses) << testCase.name;
    }
}

TEST (SpringReverbTank, AShakeKnocksASilentTank)
{
    auto quiet = makeTank (5);
    auto knocked = makeTank (5);
    Controls c;
    juce::AudioBuffer<float> a (2, 256), b (2, 256);
    double quietEnergy = 0.0, knockedEnergy = 0.0;
    for (int i = 0; i < 40; ++i)
    {
        a.clear();
        b.clear();
        setControls (*quiet, c);
        // Both tanks share one Controls, so shake goes up only after the quiet tank has its
        // settings and goes back down before the next round. The knocked tank still sees shake
        // held high and gets a single knock.
        c.shake = 1.0f;
        setControls (*knocked, c);
        c.shake = 0.0f;
        quiet->processBlock (ferrox::BlockView { a });
        knocked->processBlock (ferrox::BlockView { b });
        for (int n = 0; n < 256; ++n)
        {
            quietEnergy += a.getSample (0, n) * a.getSample (0, n);
            knockedEnergy += b.getSample (0, n) * b.getSample (0, n) + b.getSample (1, n) * b.getSample (1, n);
        }
    }
    // Exact zero: with silent input and no shake the tank must add no noise of its own.
    EXPECT_EQ (quietEnergy, 0.0);
    EXPECT_GT (knockedEnergy, 1.0e-3);
}

TEST (SpringReverbTank, ChaosZeroIsIndependentOfTheRandomSource)
{
    Controls still;
    auto a = makeTank (1);
    auto b = makeTank (987654321);
    const auto outA = runNoise (*a, still, 60);
    const auto outB = runNoise (*b, still, 60);
    EXPECT_EQ (outA, outB);

    Controls lively;
    lively.chaos = 1.0f;
    auto c = makeTank (1);
    auto d = makeTank (1);
    auto e = makeTank (2);
    const auto outC = runNoise (*c, lively, 60);
    EXPECT_EQ (outC, runNoise (*d, lively, 60)) << "same seed, same jitter";
    EXPECT_NE (outC, runNoise (*e, lively, 60)) << "another seed jitters the return otherwise";
}

TEST (SpringReverbTank, TailDecaysAndStaysBounded)
{
    auto tank = makeTank (4);
    Controls c;
    // Full decay and size give the longest tail, 9^0.95 or about 8.1 s in the decay formula, and
    // so the hardest case for stability.
    c.decay = 1.0f;
    c.size = 1.0f;
    const auto excited = runNoise (*tank, c, 50);
    double peak = 0.0;
    for (auto x : excited)
        peak = std::max (peak, (double) std::abs (x));
    // The input stays within 0.5, so the upper bound catches a feedback loop that runs away and
    // the lower one a tank that gives nothing.
    EXPECT_LT (peak, 4.0);
    EXPECT_GT (peak, 1.0e-2);

    // Silence afterwards: the tail rings, then falls away.
    juce::AudioBuffer<float> block (2, 480);
    auto rmsOfBlock = [&]
    {
        block.clear();
        setControls (*tank, c);
        tank->processBlock (ferrox::BlockView { block });
        return block.getRMSLevel (0, 0, 480);
    };
    const auto early = rmsOfBlock();
    // Each block is 10 ms. The return loop loses 60 dB in about 4 s at these settings, so 20 s
    // leaves a wide margin for the 40 dB drop checked below.
    for (int i = 0; i < 2000; ++i) // 20 s
        rmsOfBlock();
    // Without a real tail at the start, the ratio below would prove nothing.
    EXPECT_GT (early, 1.0e-4f);
    EXPECT_LT (rmsOfBlock(), early * 1.0e-2f);
}

TEST (SpringReverbTank, MonoRunsChannelZeroOnly)
{
    auto mono = makeTank (8);
    auto stereo = makeTank (8);
    Controls c;
    juce::AudioBuffer<float> m (1, 96), s (2, 96);
    std::mt19937 rng (3);
    std::uniform_real_distribution<float> uniform (-0.5f, 0.5f);
    for (int i = 0; i < 30; ++i)
    {
        for (int n = 0; n < 96; ++n)
        {
            // One draw serves both tanks, so their left inputs are identical. With a silent right
            // channel, the left output must then match the mono run bit for bit.
            const auto x = uniform (rng);
            m.setSample (0, n, x);
            s.setSample (0, n, x);
            s.setSample (1, n, 0.0f);
        }
        setControls (*mono, c);
        setControls (*stereo, c);
        mono->processBlock (ferrox::BlockView { m });
        stereo->processBlock (ferrox::BlockView { s });
        for (int n = 0; n < 96; ++n)
            ASSERT_EQ (m.getSample (0, n), s.getSample (0, n)) << i << ":" << n;
    }
}
} // namespace
