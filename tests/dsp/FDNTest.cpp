/*
 * Tests a twelve-line feedback delay network through its inner state as well as its output.
 * makeNetwork prepares a network from a seed, and the tests then set the delay time, and where
 * needed the decay times, before they run samples. Some read lineOutputs, the delay lengths or the
 * line buffers directly to check silence, length ranges and the energy of the mix. The decay tests
 * record an impulse response, split it into a low and a high band and fit the decay time of each.
 */
#include <thrum/dsp/DefaultFDNConfig.h>
#include <thrum/dsp/FDN.h>
#include <thrum/dsp/TPTStateVariableFilter.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace
{
using Network = ferrox::Reverb::FDN<ferrox::Reverb::DefaultFDNConfig<float, 12>>;
constexpr double sampleRate = 48000.0;

std::unique_ptr<Network> makeNetwork (std::uint32_t seed = 1)
{
    auto network = std::make_unique<Network>();
    std::mt19937 seeds { seed };
    network->prepare (sampleRate, seeds);
    return network;
}

/** The sum of the twelve mixed line values for numSamples samples after a unit impulse into every line. */
std::vector<float> impulseResponse (Network& network, int numSamples)
{
    std::vector<float> response ((size_t) numSamples);
    Network::LineValues input;
    input.fill (1.0f);
    for (auto& y : response)
    {
        network.processSample (input);
        // The input is cleared only after the first sample has been processed, which makes it a
        // single impulse; later passes clear it again without effect.
        input.fill (0.0f);
        float sum = 0.0f;
        for (const auto v : network.lineOutputs)
            sum += v;
        y = sum;
    }
    return response;
}

/** Filters the signal in place through a fourth-order Butterworth low-pass or high-pass. */
void bandLimit (std::vector<float>& x, float cutoffHz, bool highPass)
{
    // The two sections run in series with dampings 2 sin(pi/8) and 2 cos(pi/8), the pole pairs of
    // a fourth-order Butterworth filter.
    ferrox::TPTStateVariableFilter<float> sections[2];
    sections[0].k = 0.76536685f;
    sections[1].k = 1.8477591f;
    for (auto& section : sections)
    {
        section.prepare ({ sampleRate, 512, 1 });
        section.setCutoffFrequency (cutoffHz);
    }
    for (auto& v : x)
        for (auto& section : sections)
        {
            const auto out = section.processSample (0, v);
            v = highPass ? out.highpass : out.lowpass;
        }
}

/**
    T60 in ms from the Schroeder energy decay curve: a straight-line fit of
    the curve (in dB) between -5 and -35 dB, extrapolated to -60 dB.
*/
double t60FromDecayCurve (const std::vector<float>& x)
{
    std::vector<double> edc (x.size());
    double tail = 0.0;
    // Running backwards makes edc[i] the energy from sample i to the end in one pass. For x = { 2,
    // 1 } it gives { 5, 1 }, so the second point lies at 10 log10(1/5), about -7 dB.
    for (size_t i = x.size(); i-- > 0;)
    {
        tail += (double) x[i] * x[i];
        edc[i] = tail;
    }

    double sumT = 0, sumY = 0, sumTT = 0, sumTY = 0;
    int count = 0;
    for (size_t i = 0; i < edc.size(); ++i)
    {
        const auto dB = 10.0 * std::log10 (edc[i] / edc[0]);
        // The window leaves out the early part of the decay and the end, where the curve plunges
        // because the recording stops.
        if (dB > -5.0 || dB < -35.0)
            continue;
        const auto t = (double) i / sampleRate * 1000.0;
        sumT += t;
        sumY += dB;
        sumTT += t * t;
        sumTY += t * dB;
        ++count;
    }
    // This is the least-squares slope in dB per ms, and it needs at least two points in the
    // window. A slope of -0.04 gives a T60 of 1500 ms.
    const auto slope = (count * sumTY - sumT * sumY) / (count * sumTT - sumT * sumT);
    return -60.0 / slope;
}

TEST (FDN, SilenceGivesExactlyZero)
{
    auto network = makeNetwork();
    network->setDelayTime (80.0f);
    network->setDecayTimes (3000.0f, 1000.0f, 750.0f);

    const Network::LineValues silence {};
    // The longest line is at most 80 ms, or 3840 samples, so 20000 samples take whatever is stored
    // around the loop several times.
    for (int n = 0; n < 20000; ++n)
    {
        network->processSample (silence);
        for (const auto v : network->lineOutputs)
            ASSERT_EQ (v, 0.0f);
    }
}

TEST (FDN, EveryLineLengthLiesInItsRangeForManySeeds)
{
    auto network = std::make_unique<Network>();
    std::mt19937 seeds { 2024 };
    for (int trial = 0; trial < 300; ++trial)
    {
        network->prepare (sampleRate, seeds);
        for (int k = 0; k < Network::numLines; ++k)
        {
            const auto r = network->relativeDelay[(size_t) k];
            EXPECT_GE (r, (float) ((k + 1) / 13.0)) << "line " << k;
            EXPECT_LE (r, (float) ((k + 2) / 13.0)) << "line " << k;
        }
    }

    // Different seeds give different layouts; the same seeds the same one.
    std::mt19937 seedsA { 7 }, seedsB { 7 }, seedsC { 8 };
    auto a = std::make_unique<Network>();
    auto b = std::make_unique<Network>();
    auto c = std::make_unique<Network>();
    a->prepare (sampleRate, seedsA);
    b->prepare (sampleRate, seedsB);
    c->prepare (sampleRate, seedsC);
    EXPECT_EQ (a->relativeDelay, b->relativeDelay);
    EXPECT_NE (a->relativeDelay, c->relativeDelay);
}

TEST (FDN, LineLengthsFollowTheDelayTimeWithAtLeastOneSample)
{
    auto network = makeNetwork();
    network->setDelayTime (100.0f);
    for (size_t k = 0; k < 12; ++k)
        EXPECT_FLOAT_EQ (network->delaySamples[k], network->relativeDelay[k] * 100.0f * 48.0f);

    // A line shorter than a sample reads the sample written just before.
    network->setDelayTime (0.0f);
    Network::LineValues input {};
    input[3] = 1.0f;
    network->setDecayTimes (1000.0f, 1000.0f, 750.0f);
    network->processSample (input);
    input[3] = 0.0f;
    network->processSample (input);
    const auto gain = network->config.delayLineFilters[3].b0;
    EXPECT_FLOAT_EQ (gain, 1.0f); // zero length: no loss
    EXPECT_NEAR (network->lineOutputs[3], 1.0f - 2.0f / 12.0f, 1e-6f);
}

TEST (FDN, HouseholderMixKeepsTheEnergy)
{
    auto network = makeNetwork();
    std::mt19937 noise { 3 };
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
    for (auto& line : network->lines)
        for (auto& v : line)
            v = uniform (noise);

    network->setDelayTime (50.0f);
    const Network::LineValues silence {};
    for (int n = 0; n < 1000; ++n)
    {
        double energyIn = 0.0;
        Network::LineValues read;
        for (size_t k = 0; k < 12; ++k)
        {
            // The values have to be read before processSample moves on. With S as their sum,
            // subtracting S/6 from each changes the energy by -S*S/3 + 12*S*S/36, which is zero.
            read[k] = network->lines[k][(size_t) network->readPointer[k]];
            energyIn += (double) read[k] * read[k];
        }
        network->processSample (silence);

        double energyOut = 0.0;
        for (const auto v : network->lineOutputs)
            energyOut += (double) v * v;
        ASSERT_NEAR (energyOut, energyIn, 1e-5 * energyIn);
    }
}

struct DecayCase
{
    float lowT60Ms, highT60Ms;
};

class FDNDecay : public ::testing::TestWithParam<DecayCase>
{
};

TEST_P (FDNDecay, EnergyDecayMatchesTheSetT60InBothBands)
{
    const auto [lowT60, highT60] = GetParam();
    auto network = makeNetwork (11);
    network->setDelayTime (60.0f);
    network->setDecayTimes (lowT60, highT60, 750.0f);

    // 1.2 times the low T60 records about 72 dB of decay, so the cut-off end hardly bends the
    // curve above -35 dB. The length suits both bands as long as highT60 is not the longer one.
    const auto response = impulseResponse (*network, (int) (sampleRate * 1.2 * lowT60 / 1000.0));

    // Well below and well above the 750 Hz transition the shelves sit at their end gains.
    auto low = response;
    bandLimit (low, 60.0f, false);
    auto high = response;
    bandLimit (high, 12000.0f, true);

    // With a set T60 of 500 ms, results from 440 to 560 ms pass.
    constexpr double tolerance = 0.12;
    EXPECT_NEAR (t60FromDecayCurve (low), lowT60, tolerance * lowT60);
    EXPECT_NEAR (t60FromDecayCurve (high), highT60, tolerance * highT60);
}

INSTANTIATE_TEST_SUITE_P (Shelves,
                          FDNDecay,
                          ::testing::Values (DecayCase { 1500.0f, 1500.0f }, DecayCase { 2000.0f, 500.0f }, DecayCase { 3000.0f, 1000.0f }));
} // namespace
