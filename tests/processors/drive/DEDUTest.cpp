/*
 * Checks the drive processor DEDU against a second, separately written draw of its seeded network
 * weights, then checks how it behaves on audio. ReferenceDraws turns a seed into random values,
 * referenceWeights takes them in a fixed order to fill a weight set, and referenceNormaliser runs
 * a network with those weights to get the expected output scale. The audio tests set parameters by
 * plain value, so "seed" takes an index into the seed table, not the seed itself. They process
 * buffers in place and cover the 0.8 output bound, the fade after a seed change, and dry blocks
 * while a network is being replaced.
 */
#include <gtest/gtest.h>

#include <thrum/processors/drive/DEDU.h>

#include <support/MessageLoop.h>
#include <support/ProcessorBench.h>

#include <Eigen/Dense>

#include <atomic>
#include <cmath>
#include <random>
#include <thread>

namespace
{
using ferrox::test::setParameter;
using Matrix = std::vector<std::vector<float>>;

/**
    The seeded initialisation written out again, independently of the
    processor: one std::mt19937, two polar-method Gaussians that each keep the
    second value of a pair, single-precision uniform draws, and the nearest
    orthogonal matrix (S S^T)^(-1/2) S.
*/
struct ReferenceDraws
{
    explicit ReferenceDraws (int seed) : mt ((unsigned) seed) {}

    // Each distribution holds its own spare value, but all of them pull from the one generator, so
    // the order of calls across distributions decides every later number.
    struct Gaussian
    {
        float mean, deviation;
        bool held = false;
        float heldValue = 0.0f;
    };

    // Converting to float can round the largest generator values up to 2^32, so the result ranges
    // over 0 to 1 with 1 included.
    float unit() { return (float) mt() * (1.0f / 4294967296.0f); }

    // Polar method: a point (a, b) inside the unit circle yields two independent Gaussians. The
    // first is returned, the second is held for the next call on the same g. Mean and deviation
    // are applied as a value is handed out, so the held one is stored unscaled.
    float gaussian (Gaussian& g)
    {
        if (g.held)
        {
            g.held = false;
            return g.heldValue * g.deviation + g.mean;
        }
        for (;;)
        {
            auto a = 2.0f * unit() - 1.0f;
            auto b = 2.0f * unit() - 1.0f;
            auto q = a * a + b * b;
            // Points outside the circle or on either axis are drawn again. This keeps log (q) away
            // from zero and also drops a draw of exactly 1. Each retry uses two more generator
            // values, so a different rejection rule would shift everything drawn afterwards.
            if (a == 0.0f || b == 0.0f || q >= 1.0f)
                continue;
            auto lnQ = std::log (q);
            if (q <= 0.0001f)
            {
                // For a tiny q both coordinates are scaled by a power of two, which is exact, and
                // the logarithm is corrected by 2 e ln 2. With a = 0.005 and b = 0.003, e is -8,
                // the pair becomes 1.28 and 0.768, q becomes 2.228, and lnQ = -11.090 + 0.801 =
                // -10.289, the logarithm of the original 0.000034. The ratio a / sqrt (q) does not
                // change with the scaling.
                const int e = std::ilogb (std::abs (a) > std::abs (b) ? a : b);
                a = std::scalbn (a, -e);
                b = std::scalbn (b, -e);
                q = a * a + b * b;
                lnQ = (float) e * 1.3862944f + std::log (q);
            }
            const auto f = std::sqrt (-2.0f * lnQ / q);
            g.held = true;
            g.heldValue = b * f;
            return a * f * g.deviation + g.mean;
        }
    }

    float small() { return gaussian (smallGaussian); }
    float uniform (float bound) { return -bound + (2.0f * bound) * unit(); }

    // Fills row by row, so normals (8, 1) and normals (1, 8) use the same eight draws and differ
    // only in shape.
    Matrix normals (int rows, int cols)
    {
        Matrix m ((size_t) rows);
        for (auto& row : m)
            for (int c = 0; c < cols; ++c)
                row.push_back (small());
        return m;
    }

    // Draws a full square of the larger dimension, then keeps the top left part. For 8 x 24 that
    // is 576 Gaussians, for 1 x 8 it is 64, and the generator moves on by the whole square. With
    // rows <= cols the kept rows are whole rows of an orthogonal matrix, so they have unit length
    // and are perpendicular to each other. The matrix work is in double and only the result is
    // rounded to float.
    Matrix orthogonal (int rows, int cols)
    {
        const int n = std::max (rows, cols);
        Eigen::MatrixXd s (n, n);
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < n; ++c)
                s (r, c) = gaussian (unitGaussian);
        Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> eig (s * s.transpose());
        const Eigen::MatrixXd q = eig.operatorInverseSqrt() * s;
        Matrix m ((size_t) rows, std::vector<float> ((size_t) cols));
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c)
                m[(size_t) r][(size_t) c] = (float) q (r, c);
        return m;
    }

    std::mt19937 mt;
    Gaussian smallGaussian { 0.0f, 0.05f };
    Gaussian unitGaussian { 0.0f, 1.0f };
};

// The order of these statements is what is being compared: moving one changes every weight drawn
// after it. Each group of small Gaussians before the output bias has an even count (8, 8, 4, 48),
// so no held value crosses from one group to the next.
DEDU::Weights referenceWeights (int seed)
{
    ReferenceDraws d (seed);
    DEDU::Weights w;
    w.inputWeights = d.normals (8, 1);
    w.inputBias = d.normals (1, 8)[0];
    w.convolution.assign (4, Matrix (8, std::vector<float> (3)));
    // The bound is the Glorot form sqrt (6 / (fan in + fan out)): 36 is 3 * (8 + 4), giving about
    // 0.408. For the GRU kernel below, 28 is 4 + 24, giving about 0.463.
    for (int o = 0; o < 4; ++o)
        for (int i = 0; i < 8; ++i)
            for (int k = 0; k < 3; ++k)
                w.convolution[(size_t) o][(size_t) i][(size_t) k] = d.uniform ((float) std::sqrt (6.0 / 36.0));
    w.convolutionBias = d.normals (1, 4)[0];
    w.gruKernel.assign (4, std::vector<float> (24));
    for (auto& row : w.gruKernel)
        for (auto& v : row)
            v = d.uniform ((float) std::sqrt (6.0 / 28.0));
    w.gruRecurrentKernel = d.orthogonal (8, 24);
    w.gruBias = d.normals (2, 24);
    w.outputWeights = d.orthogonal (1, 8)[0];
    w.outputBias = d.small();
    return w;
}

// Probes the network with one sample of 1.0 straight after a reset and takes the reciprocal of the
// magnitude, floored at 30. An output of 0.01 gives 100, while 0.05 would give 20 and is raised to
// 30.
float referenceNormaliser (int seed)
{
    ferrox::neural::DeduModel network;
    DEDU::installWeights (network, referenceWeights (seed));
    network.reset();
    return std::max (30.0f, 1.0f / std::abs (network.forward (1.0f)));
}

// Exact comparison without a tolerance. EXPECT rather than ASSERT lets one run report every field
// that differs, which shows where in the draw order two sets part.
void expectSameWeights (const DEDU::Weights& a, const DEDU::Weights& b)
{
    EXPECT_EQ (a.inputWeights, b.inputWeights);
    EXPECT_EQ (a.inputBias, b.inputBias);
    EXPECT_EQ (a.convolution, b.convolution);
    EXPECT_EQ (a.convolutionBias, b.convolutionBias);
    EXPECT_EQ (a.gruKernel, b.gruKernel);
    EXPECT_EQ (a.gruRecurrentKernel, b.gruRecurrentKernel);
    EXPECT_EQ (a.gruBias, b.gruBias);
    EXPECT_EQ (a.outputWeights, b.outputWeights);
    EXPECT_EQ (a.outputBias, b.outputBias);
}

TEST (DEDU, IdentityAndParameters)
{
    DEDU proc;
    EXPECT_EQ (proc.getName(), "DEDU");
    EXPECT_EQ (proc.getCategory(), ProcessorCategory::Drive);
    EXPECT_EQ (proc.getUIOptions().backgroundColour.getARGB(), 0xFFCD5C5Cu);
    EXPECT_EQ (proc.getUIOptions().powerColour.getARGB(), 0xFF00FFFFu);
    EXPECT_TRUE (proc.getUIOptions().description.endsWith ("This implementation uses a convolutional recurrent neural net."));

    auto* seed = dynamic_cast<juce::AudioParameterChoice*> (proc.getVTS().getParameter ("seed"));
    ASSERT_NE (seed, nullptr);
    EXPECT_EQ (seed->choices, (juce::StringArray { "1", "101", "2048", "5005", "9001" }));
    EXPECT_EQ (seed->getIndex(), 0);
    auto* gain = proc.getVTS().getParameter ("gain_db");
    EXPECT_FLOAT_EQ (gain->convertFrom0to1 (0.0f), -12.0f);
    EXPECT_FLOAT_EQ (gain->convertFrom0to1 (1.0f), 12.0f);
    EXPECT_NEAR (gain->convertFrom0to1 (0.5f), 0.0f, 1.0e-5f);
    // A network already exists after construction, before any call to prepareProcessing.
    EXPECT_EQ (proc.getBuiltSeed(), 1);
}

TEST (DEDU, EverySeedDrawsTheWeightsOfTheReferenceBitForBit)
{
    // Backwards, so that each build follows others: no drawing state may carry over.
    for (auto seed = DEDU::seedTable.rbegin(); seed != DEDU::seedTable.rend(); ++seed)
    {
        SCOPED_TRACE (*seed);
        const auto drawn = DEDU::drawWeights (*seed);
        expectSameWeights (drawn, referenceWeights (*seed));
        // Drawing the same seed a second time must not depend on the draw before it.
        expectSameWeights (drawn, DEDU::drawWeights (*seed));
    }

    // The orthogonal draws are orthonormal rows, and the small weights have the deviation asked for.
    const auto w = DEDU::drawWeights (1);
    for (size_t a = 0; a < 8; ++a)
        for (size_t b = 0; b < 8; ++b)
        {
            double dot = 0.0;
            for (size_t c = 0; c < 24; ++c)
                dot += (double) w.gruRecurrentKernel[a][c] * w.gruRecurrentKernel[b][c];
            EXPECT_NEAR (dot, a == b ? 1.0 : 0.0, 1.0e-5);
        }
    double sumSquares = 0.0;
    for (const auto& row : w.gruBias)
        for (const auto v : row)
            sumSquares += (double) v * v;
    // Over 48 samples the estimate of the deviation has a standard error of about 0.05 / sqrt (96)
    // = 0.005, so the tolerance is about three of them.
    EXPECT_NEAR (std::sqrt (sumSquares / 48.0), 0.05, 0.015);
}

/**
    Weights recorded from a build, one from each step of the draw that
    depends only on the generator and the polar method: another compiler or
    standard library must give the same networks (the orthogonalised
    matrices are left out, their last bits being Eigen's).
*/
TEST (DEDU, SeedsGiveTheRecordedWeightsOnEveryBuild)
{
    // Later fields also guard the steps before them: the last GRU bias and the output bias come
    // after the orthogonal draws, so they move if those use a different number of generator
    // values. The hexadecimal literals state the floats exactly, with no decimal rounding.
    struct Recorded
    {
        int seed;
        float firstInputWeight, lastConvolutionWeight, lastGruKernelWeight, lastGruBias, outputBias;
    };
    const Recorded table[] = {
        { 1, 0x1.ff6564p-8f, -0x1.8faffap-3f, 0x1.8543cp-5f, -0x1.e36556p-9f, 0x1.f99216p-5f },
        { 101, 0x1.6a8eacp-5f, 0x1.445a88p-3f, 0x1.c2e95p-2f, -0x1.49c89ap-5f, -0x1.a33c6p-5f },
        { 2048, 0x1.ea509ap-5f, 0x1.61f8ap-3f, -0x1.34737cp-3f, -0x1.17dcf6p-5f, -0x1.9f1b7ap-7f },
        { 5005, 0x1.1ae65ep-7f, 0x1.973f98p-3f, 0x1.b94794p-2f, 0x1.695332p-6f, -0x1.183966p-8f },
        { 9001, -0x1.6d3412p-5f, 0x1.69c26p-3f, -0x1.78ce4ap-2f, 0x1.929c94p-4f, 0x1.f90a0ep-8f },
    };
    for (const auto& r : table)
    {
        SCOPED_TRACE (r.seed);
        const auto w = DEDU::drawWeights (r.seed);
        EXPECT_EQ (w.inputWeights[0][0], r.firstInputWeight);
        EXPECT_EQ (w.convolution[3][7][2], r.lastConvolutionWeight);
        EXPECT_EQ (w.gruKernel[3][23], r.lastGruKernelWeight);
        EXPECT_EQ (w.gruBias[1][23], r.lastGruBias);
        EXPECT_EQ (w.outputBias, r.outputBias);
    }
}

TEST (DEDU, EverySeedChoiceBuildsItsNetworkWithTheFlooredNormaliser)
{
    DEDU proc;
    for (int index = 0; index < 5; ++index)
    {
        setParameter (proc, "seed", (float) index);
        // The build has finished by the time setParameter returns, because this test changes the
        // seed on the message thread.
        EXPECT_EQ (proc.getBuiltSeed(), DEDU::seedTable[(size_t) index]);
        EXPECT_EQ (proc.getOutputNormaliser(), referenceNormaliser (DEDU::seedTable[(size_t) index]));
        EXPECT_GE (proc.getOutputNormaliser(), DEDU::minimumOutputNormaliser);
    }
}

TEST (DEDU, ANonFiniteProbeMovesToTheNextSeed)
{
    DEDU proc;
    // The hook replaces the probe result and must be set before the parameter change that triggers
    // the build. Index 4 selects 9001; a probe of 0 makes the reciprocal infinite, so the build
    // goes on to 9002, which fails the same way, and then to 9003, whose probe passes unchanged.
    proc.probeSeamForTesting = [] (int seed, float probe) { return seed == 9001 || seed == 9002 ? 0.0f : probe; };
    setParameter (proc, "seed", 4.0f);
    EXPECT_EQ (proc.getBuiltSeed(), 9003);
    EXPECT_EQ (proc.getOutputNormaliser(), referenceNormaliser (9003));
}

// The blocks refer to the signal's own storage, so the signal is overwritten with the output. The
// last block may be shorter: 24000 samples in blocks of 256 end with one of 192. Only channel 0 is
// returned; blockSize must be above zero or the loop does not end.
std::vector<float> runStereo (DEDU& proc, juce::AudioBuffer<float>& signal, int blockSize)
{
    for (int start = 0; start < signal.getNumSamples(); start += blockSize)
    {
        juce::AudioBuffer<float> block (signal.getArrayOfWritePointers(), signal.getNumChannels(), start,
                                        juce::jmin (blockSize, signal.getNumSamples() - start));
        proc.processAudio (block);
    }
    return { signal.getReadPointer (0), signal.getReadPointer (0) + signal.getNumSamples() };
}

// The fixed default seed makes equal calls return equal samples, while the two channels of one
// buffer get different noise.
juce::AudioBuffer<float> noise (int channels, int numSamples, float peak, int seed = 3)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> buffer (channels, numSamples);
    for (int ch = 0; ch < channels; ++ch)
        for (int n = 0; n < numSamples; ++n)
            buffer.setSample (ch, n, peak * (2.0f * random.nextFloat() - 1.0f));
    return buffer;
}

TEST (DEDU, SameSeedGivesBitIdenticalOutputAcrossInstances)
{
    std::vector<std::vector<float>> outputs;
    for (int instance = 0; instance < 2; ++instance)
    {
        DEDU proc;
        setParameter (proc, "seed", 2.0f);
        proc.prepareProcessing (48000.0, 256);
        auto signal = noise (2, 24000, 0.5f);
        outputs.push_back (runStereo (proc, signal, 256));
    }
    EXPECT_EQ (outputs[0], outputs[1]);
}

TEST (DEDU, OutputNeverExceedsPointEight)
{
    struct Torture
    {
        const char* name;
        float gainDB;
        std::function<float (int)> signal;
    };
    const Torture table[] = {
        { "silence", 12.0f, [] (int) { return 0.0f; } },
        { "full-scale square", 12.0f, [] (int n) { return (n / 50) % 2 == 0 ? 1.0f : -1.0f; } },
        { "huge sine", 12.0f, [] (int n) { return 1000.0f * std::sin (0.01f * (float) n); } },
        { "impulses", -12.0f, [] (int n) { return n % 4800 == 0 ? 100.0f : 0.0f; } },
        { "DC step", 0.0f, [] (int n) { return n > 1000 ? 10.0f : 0.0f; } },
        { "tiny values", 12.0f, [] (int n) { return (n % 2 == 0 ? 1.0f : -1.0f) * 1.0e-30f; } },
    };
    // One processor per seed runs the signals back to back, so each starts from the state the last one left.
    for (int index = 0; index < 5; ++index)
    {
        DEDU proc;
        setParameter (proc, "seed", (float) index);
        proc.prepareProcessing (48000.0, 512);
        for (const auto& t : table)
        {
            SCOPED_TRACE (std::string (t.name) + ", seed index " + std::to_string (index));
            setParameter (proc, "gain_db", t.gainDB);
            juce::AudioBuffer<float> signal (2, 12000);
            // The right channel gets the inverted signal, so both polarities of each shape meet
            // the bound.
            for (int n = 0; n < signal.getNumSamples(); ++n)
                signal.setSample (0, n, t.signal (n)), signal.setSample (1, n, -t.signal (n));
            runStereo (proc, signal, 512);
            for (int ch = 0; ch < 2; ++ch)
                for (int n = 0; n < signal.getNumSamples(); ++n)
                    ASSERT_LE (std::abs (signal.getSample (ch, n)), 0.8f) << "sample " << n;
        }
    }
}

TEST (DEDU, HeldLockPassesTheBlockDry)
{
    DEDU proc;
    proc.prepareProcessing (48000.0, 512);
    auto block = noise (2, 512, 0.5f);
    const auto input = block;
    {
        // The lock is held by the same thread that calls processAudio, and a SpinLock is not
        // re-entrant, so a processor that waited for it would hang here. The inner scope releases
        // it before the second call.
        const juce::SpinLock::ScopedLockType rebuilding (proc.getNetworkLockForTesting());
        proc.processAudio (block);
    }
    for (int ch = 0; ch < 2; ++ch)
        for (int n = 0; n < 512; ++n)
            ASSERT_EQ (block.getSample (ch, n), input.getSample (ch, n));

    proc.processAudio (block);
    EXPECT_NE (block.getSample (0, 100), input.getSample (0, 100));
}

double rmsOf (const std::vector<float>& x, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += (double) x[i] * x[i];
    return std::sqrt (sum / (double) (to - from));
}

/** After a seed change the next block fades the output in from silence over 0.25 s. */
TEST (DEDU, SeedChangeFadesTheOutputIn)
{
    constexpr double rate = 48000.0;
    DEDU proc;
    proc.prepareProcessing (rate, 480);
    // One second of audio lets any earlier fade finish, so a quiet start afterwards can only come
    // from the seed change.
    auto before = noise (2, 48000, 0.3f);
    runStereo (proc, before, 480);

    setParameter (proc, "seed", 3.0f);
    auto after = noise (2, 24000, 0.3f, 7);
    const auto out = runStereo (proc, after, 480);

    // At 48 samples per millisecond the fade ends at ms (250) = 12000. The early and middle
    // windows lie inside it, and the settled one, samples 14400 to 24000, lies wholly after it.
    const auto ms = [] (int m) { return (size_t) (m * 48); };
    EXPECT_LT (std::abs (out[0]), 1.0e-3f);
    const auto early = rmsOf (out, 0, ms (25));
    const auto middle = rmsOf (out, ms (100), ms (150));
    const auto settled = rmsOf (out, ms (300), ms (500));
    EXPECT_LT (early, 0.5 * middle);
    EXPECT_LT (middle, settled);
    EXPECT_GT (settled, 0.05);
}

/**
    A seed change that arrives off the message thread (host automation)
    does not build there: the build waits for the message thread, and the
    audio passes dry until the new networks are in.
*/
TEST (DEDU, SeedAutomationOffTheMessageThreadBuildsOnTheMessageThread)
{
    DEDU proc;
    proc.prepareProcessing (48000.0, 512);
    std::thread automation ([&proc] { setParameter (proc, "seed", 1.0f); });
    automation.join();
    // The change is only pending here: the message loop has not run since the other thread made
    // it.
    EXPECT_EQ (proc.getBuiltSeed(), 1);

    auto block = noise (2, 512, 0.5f);
    const auto input = block;
    proc.processAudio (block);
    for (int n = 0; n < 512; ++n)
        ASSERT_EQ (block.getSample (0, n), input.getSample (0, n));

    ASSERT_TRUE (ferrox::test::runMessageLoopUntil ([&proc] { return proc.getBuiltSeed() == 101; }));
    // The block came back dry above, so it still equals input and can be compared with it again.
    proc.processAudio (block);
    EXPECT_NE (block.getSample (0, 100), input.getSample (0, 100));
}

/** Seeds changed on the message thread while audio runs: every block is either dry or processed, and bounded. */
TEST (DEDU, SeedChangesWhileAudioRunsGiveBoundedBlocks)
{
    DEDU proc;
    proc.prepareProcessing (48000.0, 128);
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::atomic<float> worst { 0.0f };
    std::thread audio ([&]
                       {
                           juce::AudioBuffer<float> block (2, 128);
                           while (! stop)
                           {
                               block.clear();
                               block.setSample (0, 0, 0.25f); // dry, the peak is 0.25; processed, at most 0.8
                               proc.processAudio (block);
                               for (int ch = 0; ch < 2; ++ch)
                               {
                                   const auto peak = block.getMagnitude (ch, 0, 128);
                                   // Only the audio thread writes worst, so loading and storing in
                                   // two steps loses nothing. A non-finite peak becomes a huge
                                   // number, because std::max would otherwise drop a NaN and keep
                                   // the old value.
                                   worst = std::max (worst.load(), std::isfinite (peak) ? peak : 1.0e9f);
                               }
                               ++blocks;
                           }
                       });
    for (int change = 0; change < 20; ++change)
    {
        setParameter (proc, "seed", (float) (change % 5));
        // Waiting for five more blocks makes each seed meet running audio, and pumping the message
        // loop meanwhile lets posted work run. The limit of 2000 stops a stalled audio thread from
        // blocking the loop forever.
        const auto until = blocks.load() + 5;
        ferrox::test::runMessageLoopUntil ([&] { return blocks.load() >= until; }, 2000);
    }
    stop = true;
    audio.join();
    EXPECT_LE (worst.load(), 0.8f);
    EXPECT_GT (blocks.load(), 100);
}

TEST (DEDU, WarmUpSettlesSilenceAndEndsForABlockSizeOfZero)
{
    DEDU proc;
    // This call only has to return. The second prepare then sets the block size that is used
    // below.
    proc.prepareProcessing (48000.0, 0);
    proc.prepareProcessing (48000.0, 64);
    juce::AudioBuffer<float> silence (1, 64);
    float peak = 0.0f;
    // 750 blocks of 64 samples are 48000, one second. The buffer is cleared each time because the
    // output replaces it, and the peak spans the whole run, so a transient while the fade opens
    // counts too.
    for (int b = 0; b < 750; ++b) // the fade-in's 0.25 s and then some
    {
        silence.clear();
        proc.processAudio (silence);
        peak = std::max (peak, silence.getMagnitude (0, 64));
    }
    EXPECT_LT (peak, 1.0e-3f);
}
} // namespace
