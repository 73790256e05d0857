/*
 * Splits the input into narrow bands and multiplies the phase of each band to raise its pitch,
 * while a two-head delay line read at half speed lowers it. prepare designs two filter banks and
 * sizes the rings; processAudio then runs each channel through the shifter and both banks, applies
 * the ramped levels, mixes, and removes DC on each output. Bank 1 doubles the frequencies and bank
 * 2 triples them. Filter states, ring positions and level ramps carry over from block to block, so
 * blocks have to arrive in order and after prepare.
 */
#include "PolyOctave.h"

#include <thrum/graph/ProcessorStore.h>

#include <thrum/core/FloatParameter.h>
#include <thrum/core/ParamUtils.h>
#include <thrum/core/ProjectLinks.h>

#include <complex>

namespace
{
// The order must match LevelIndex: the constructor attaches levels[i] to levelIds[i], and
// processAudio picks the ramps by the enum.
constexpr std::array<const char*, 4> levelIds { "down_octave", "dry", "up_octave", "up2_octave" };
enum LevelIndex
{
    downLevel = 0,
    dryLevel,
    upLevel,
    up2Level
};

constexpr double levelRampSeconds = 0.05;
// Length of one shifter ring: at 48 kHz it comes to 2880 samples.
constexpr double shifterSeconds = 0.06;
constexpr double bankGain = 1.0 / 22.0;
constexpr double downOctaveGain = (double) 1.4125375747680664f; // +3 dB
constexpr double silenceThreshold = 2.220446049250313e-16; // squared magnitude below which a band gives 0
constexpr float dcBlockerHz = 20.0f;

ParameterList createParameterLayout()
{
    using namespace ferrox::ParamUtils;
    ParameterList params;
    createOnOffParameter (params, true);
    createPercentParameter (params, { "down_octave", 0 }, "-1 Oct", 0.0f);
    createPercentParameter (params, { "dry", 0 }, "+0 Oct", 0.5f);
    createPercentParameter (params, { "up_octave", 0 }, "+1 Oct", 0.0f);
    createPercentParameter (params, { "up2_octave", 0 }, "+2 Oct", 0.0f);
    return params;
}

/** cos (phi) for phi in -pi..pi, as a polynomial sine of pi/2 - |phi|. */
inline double fastCos (double phi) noexcept
{
    // For |phi| up to pi, x stays within -pi/2..pi/2, the span where the polynomial follows the
    // sine to about 0.001. At phi = pi/2 the result is exactly 0, at phi = 0 about 1.0007.
    const auto x = juce::MathConstants<double>::halfPi - std::abs (phi);
    const auto x2 = x * x;
    return x * (juce::MathConstants<double>::pi * juce::MathConstants<double>::pi - x2)
           * (0.101256629587 - 0.0065009616955 * x2 + 0.000139899314103 * x2 * x2);
}
} // namespace

PolyOctave::PolyOctave (juce::UndoManager* undoManager)
    : BaseProcessor ("Poly Octave", createParameterLayout(), PortTypeList {}, PortTypeList::uniform (numOutputPorts, PortType::Audio), undoManager)
{
    auto& tree = getVTS();
    for (size_t i = 0; i < levels.size(); ++i)
    {
        auto* param = dynamic_cast<ferrox::FloatParameter*> (tree.getParameter (levelIds[i]));
        jassert (param != nullptr);
        // Square law with a top gain of 2: a knob at 50% gives 0.5, at about 71% unity, and at
        // 100% 2.0, or +6 dB.
        levels[i].mapping = [] (double v) { return 2.0 * v * v; };
        levels[i].setRampLengthSeconds (levelRampSeconds);
        levels[i].attachParameter (param);
    }

    uiOptions.backgroundColour = juce::Colour { 0xFF9FA09D };
    uiOptions.powerColour = juce::Colour { 0xFFE70510 };
    uiOptions.description = "A \"polyphonic octave generator\" effect.";
    uiOptions.authors = juce::StringArray { "Ferrox Audio" };
    uiOptions.infoLink = ferrox::projectWebPage;
}

PolyOctave::~PolyOctave() = default;

juce::String PolyOctave::getPortName (int portIndex, bool isInput) const
{
    // Inputs and unknown output indices fall through to the base class's name.
    if (! isInput)
    {
        switch (portIndex)
        {
            case mixPort:
                return "Mix Output";
            case upTwoOctavesPort:
                return "+2 Octave Output";
            case upOctavePort:
                return "+1 Octave Output";
            case downOctavePort:
                return "-1 Octave Output";
            default:
                break;
        }
    }
    return BaseProcessor::getPortName (portIndex, isInput);
}

double PolyOctave::bandCentreHz (const BankTuning& tuning, int band) noexcept
{
    // Bands are evenly spaced on the ERB-number scale, so they lie further apart in Hz as they
    // rise. Moving up by spacingDivisor bands adds 4 to the number. A number of 0 maps to 0 Hz and
    // 21.3 to 228.7 * 9, about 2058 Hz.
    const auto erbNumber = tuning.firstErbNumber + 4.0 * (double) band / tuning.spacingDivisor;
    return 228.7 * (std::pow (10.0, erbNumber / 21.3) - 1.0);
}

// Designs every band as a complex filter, stored as a real and an imaginary filter with a shared
// denominator. The two outputs are the parts of one complex signal y, whose phase processBank can
// multiply. The filter histories are cleared too, so calling this while audio runs would interrupt
// the sound.
void PolyOctave::designBank (FilterBank& bank, const BankTuning& tuning, double sampleRate)
{
    const auto m = tuning.divisor;
    const auto v = tuning.spacingDivisor;

    // Coefficients per band: numerators of the real and imaginary parts, common denominator.
    std::array<std::array<double, 5>, numBands> realNum {}, imagNum {}, den {};
    for (int k = 0; k < numBands; ++k)
    {
        const auto fc = bandCentreHz (tuning, k);
        // The filter is tuned below the band's nominal centre because the phase multiplication
        // raises it again: with a divisor of 2, a 1000 Hz band listens at 500 Hz.
        const auto tunedHz = fc / m;
        if (tunedHz >= highestTuningRatio * sampleRate)
        {
            // All zero: the band stays silent (its squared magnitude is below the threshold).
            realNum[(size_t) k] = {};
            imagNum[(size_t) k] = {};
            den[(size_t) k] = { 1.0, 0.0, 0.0, 0.0, 0.0 };
            continue;
        }

        const auto wc = juce::MathConstants<double>::twoPi * tunedHz;
        // Bilinear transform constant, prewarped so that the digital filter peaks exactly at
        // tunedHz. The tangent's argument is pi * tunedHz / sampleRate, which reaches the pole at
        // pi/2 when tunedHz is half the sample rate; the check above has to stay below that.
        const auto K = wc / std::tan (wc / (2.0 * sampleRate));
        // beta is wc times the filter's Q, where Q is 0.5 * (24.7 + 0.108 * fc) / (v * m). Q
        // therefore grows with the band's centre.
        const auto beta = 0.5 * wc * (24.7 + 0.108 * fc) / (v * m);
        const auto A2 = (K / wc) * (K / wc);
        const auto A1 = K / beta;
        const auto n = 1.0 / (A2 + A1 + 1.0);
        const auto b0 = A1 * n, b1 = 0.0, b2 = -A1 * n;
        const auto a1 = 2.0 * (1.0 - A2) * n;
        const auto a2 = (A2 - A1 + 1.0) * n;

        // Roots of the section's denominator. For a resonant band the discriminant is negative, so
        // r is purely imaginary and the upper pole is pr + i * pi with pr = -a1 / 2. Here pi is
        // the pole's imaginary part, not the circle constant.
        const auto r = std::sqrt (std::complex<double> (a1 * a1 - 4.0 * a2, 0.0));
        const auto pr = (r.real() - a1) / 2.0;
        const auto pi = std::abs (r.imag()) / 2.0;
        const auto mag2 = pr * pr + pi * pi;
        const auto c2 = pr * pr - pi * pi;

        // The band is B(z) / (1 - p/z)^2, with p = pr + i * pi used twice and its conjugate left
        // out, which favours positive frequencies. Multiplying top and bottom by (1 - conj(p)/z)^2
        // makes the denominator real; the numerator's real and imaginary parts are these two rows.
        realNum[(size_t) k] = { b0, b1 - 2.0 * pr * b0, b2 - 2.0 * pr * b1 + c2 * b0, c2 * b1 - 2.0 * pr * b2, c2 * b2 };
        imagNum[(size_t) k] = { 0.0, 2.0 * pi * b0, 2.0 * pi * b1 - 2.0 * pr * pi * b0, 2.0 * pi * b2 - 2.0 * pr * pi * b1, -2.0 * pr * pi * b2 };
        // This is (1 - 2 * pr / z + mag2 / z^2) squared, written out.
        den[(size_t) k] = { 1.0, -4.0 * pr, 6.0 * pr * pr + 2.0 * pi * pi, -4.0 * pr * mag2, mag2 * mag2 };
    }

    for (int ch = 0; ch < maxChannels; ++ch)
    {
        for (int j = 0; j < numRecords; ++j)
        {
            // Each record holds two neighbouring bands, one per SIMD lane: record 3 carries bands
            // 6 and 7.
            const auto lo = (size_t) (2 * j), hi = (size_t) (2 * j + 1);
            auto& re = bank.real[(size_t) ch][(size_t) j];
            auto& im = bank.imag[(size_t) ch][(size_t) j];
            for (size_t c = 0; c < 5; ++c)
            {
                re.b[c] = ferrox::Omega::makePair (realNum[lo][c], realNum[hi][c]);
                im.b[c] = ferrox::Omega::makePair (imagNum[lo][c], imagNum[hi][c]);
                // Both filters get the same denominator, which lets processBank read only the real
                // record's copy.
                re.a[c] = im.a[c] = ferrox::Omega::makePair (den[lo][c], den[hi][c]);
            }
            re.z.fill (Pair (0.0));
            im.z.fill (Pair (0.0));
        }
    }
}

// Adds the phase-multiplied bands of one channel into lanes, which holds two doubles per sample,
// one per SIMD lane. The caller must zero lanes first, because every record accumulates into it.
template <int power>
void PolyOctave::processBank (FilterBank& bank, int channel, const double* x, double* lanes, int numSamples) noexcept
{
    const auto threshold = Pair (silenceThreshold);
    const auto zero = Pair (0.0);

    for (auto j = 0; j < numRecords; ++j)
    {
        auto& re = bank.real[(size_t) channel][(size_t) j];
        auto& im = bank.imag[(size_t) channel][(size_t) j];
        // Coefficients and states are worked on as local copies; the states are written back after
        // the loop so that the next block continues from them.
        const auto rb = re.b, ib = im.b, a = re.a;
        auto rz = re.z, iz = im.z;

        for (int n = 0; n < numSamples; ++n)
        {
            const auto xn = Pair (x[n]);

            // Transposed direct form II. The output comes first because each state update needs
            // it, and the states go in ascending order because each one reads its neighbour's old
            // value.
            const auto yr = rb[0] * xn + rz[0];
            rz[0] = rb[1] * xn + rz[1] - a[1] * yr;
            rz[1] = rb[2] * xn + rz[2] - a[2] * yr;
            rz[2] = rb[3] * xn + rz[3] - a[3] * yr;
            rz[3] = rb[4] * xn - a[4] * yr;

            // The imaginary numerator's first coefficient is 0 in every band, so the output is
            // just the stored state.
            const auto yi = iz[0];
            iz[0] = ib[1] * xn + iz[1] - a[1] * yi;
            iz[1] = ib[2] * xn + iz[2] - a[2] * yi;
            iz[2] = ib[3] * xn + iz[3] - a[3] * yi;
            iz[3] = ib[4] * xn - a[4] * yi;

            const auto yr2 = yr * yr, yi2 = yi * yi;
            const auto mag2 = yr2 + yi2;
            const auto audible = mag2 > threshold;

            Pair band;
            if constexpr (power == 2)
            {
                // Re (y^2) / |y|, with a single-precision estimate of 1 / |y| (relative error below 2^-11).
                const auto estimate = _mm_cvtps_pd (_mm_rsqrt_ps (_mm_cvtpd_ps (mag2)));
                // With y = |y| * e^(i * t) this equals |y| * cos (2t): the level is kept and a 100
                // Hz partial leaves at 200 Hz. For y = 0 the estimate is infinite and the product
                // NaN, which the select replaces with 0.
                band = xsimd::select (audible, (yr2 - yi2) * Pair (estimate), zero);
            }
            else
            {
                // Re (y^3) / |y|^2.
                const auto safe = xsimd::select (audible, mag2, Pair (1.0));
                // Equals |y| * cos (3t), so a 100 Hz partial leaves at 300 Hz. The divisor is
                // swapped for 1 in quiet lanes, which avoids 0 / 0.
                band = xsimd::select (audible, yr * (yr2 - Pair (3.0) * yi2) / safe, zero);
            }

            auto* lane = lanes + 2 * n;
            (Pair::load_unaligned (lane) + band).store_unaligned (lane);
        }

        re.z = rz;
        im.z = iz;
    }
}

// Halves the pitch by reading a ring at half the writing speed. The write position keeps
// overtaking each read head, so two heads half a ring apart fade in and out against each other,
// and each is silent when it is overtaken.
void PolyOctave::processOctaveDown (int channel, const double* x, double* y, int numSamples) noexcept
{
    auto& heads = shifter[(size_t) channel];
    for (int n = 0; n < numSamples; ++n)
    {
        double sum = 0.0;
        for (auto& head : heads)
        {
            // Every sample is stored twice, one ring length apart, so interpolation can read index
            // i + 1 without wrapping: for i = size - 1 it finds the copy of entry 0.
            head.ring[(size_t) head.writeIndex] = x[n];
            head.ring[(size_t) (head.writeIndex + head.size)] = x[n];

            const auto r = head.readPosition;
            const auto i = (int) r;
            const auto f = r - (double) i;
            const auto v0 = head.ring[(size_t) i];
            const auto v1 = head.ring[(size_t) i + 1];

            head.readPosition = std::fmod (r + head.speed, head.sizeD);
            head.writeIndex = (head.writeIndex + 1) % head.size;

            // Distance of the read head ahead of the write position, brought into 0..size. It
            // shrinks by half a sample per step, so one full fade cycle takes 2 * size samples, or
            // 120 ms.
            auto d = head.readPosition - (double) head.writeIndex;
            if (head.readPosition < (double) head.writeIndex)
                d += head.sizeD;
            auto phi = juce::MathConstants<double>::twoPi * d / head.sizeD;
            // fastCos accepts only -pi..pi, so the upper half of the circle is folded down.
            if (phi > juce::MathConstants<double>::pi)
                phi -= juce::MathConstants<double>::twoPi;
            // The weight is about 0 where the heads meet and about 1 half a ring away. The two
            // read heads are pi apart in phase, so their weights add up to 1.
            const auto weight = 0.5 * (1.0 - fastCos (phi));

            sum += weight * (v0 * (1.0 - f) + v1 * f);
        }
        y[n] = sum;
    }
}

void PolyOctave::reserve (int samplesPerBlock)
{
    reservedSamples = juce::jmax (samplesPerBlock, 1);
    dryBuffer.setMaxSize (maxChannels, reservedSamples);
    downBuffer.setMaxSize (maxChannels, reservedSamples);
    // The banks need twice the length because processBank writes two lanes per sample.
    bank1Buffer.setMaxSize (maxChannels, 2 * reservedSamples);
    bank2Buffer.setMaxSize (maxChannels, 2 * reservedSamples);
    for (auto& output : outputs)
        output.setSize (maxChannels, reservedSamples);
}

void PolyOctave::prepare (double sampleRate, int samplesPerBlock)
{
    for (auto& level : levels)
        level.prepare (sampleRate, samplesPerBlock); // jumps to the parameter's value

    reserve (samplesPerBlock);

    const auto size = juce::jmax (1, (int) (shifterSeconds * sampleRate));
    for (auto& heads : shifter)
    {
        for (size_t h = 0; h < heads.size(); ++h)
        {
            auto& head = heads[h];
            head.ring.resize ((size_t) (2 * size), 0.0);
            head.size = size;
            head.sizeD = (double) size;
            head.writeIndex = 0;
            head.speed = 0.5;
            // The second head starts half a ring away, and equal speeds keep that distance. The
            // crossfade in processOctaveDown depends on it.
            head.readPosition = h == 0 ? 0.0 : (double) size * 0.5;
        }
    }

    designBank (bank1, bank1Tuning, sampleRate);
    designBank (bank2, bank2Tuning, sampleRate);

    for (auto& blocker : dcBlockers)
    {
        blocker.setCorner (dcBlockerHz, (float) sampleRate);
        blocker.state.fill (0.0f);
    }
}

void PolyOctave::processAudio (juce::AudioBuffer<float>& buffer)
{
    // Filter, ring and DC blocker states exist for maxChannels channels, so further input channels
    // are ignored.
    const auto numChannels = juce::jmin (buffer.getNumChannels(), maxChannels);
    const auto numSamples = buffer.getNumSamples();
    if (numSamples > reservedSamples)
        reserve (numSamples); // the graph never sends more than prepared

    dryBuffer.setCurrentSize (numChannels, numSamples);
    downBuffer.setCurrentSize (numChannels, numSamples);
    bank1Buffer.setCurrentSize (numChannels, 2 * numSamples);
    bank2Buffer.setCurrentSize (numChannels, 2 * numSamples);

    for (int ch = 0; ch < numChannels; ++ch)
    {
        const auto* in = buffer.getReadPointer (ch);
        auto* dry = dryBuffer.getWritePointer (ch);
        for (int n = 0; n < numSamples; ++n)
            dry[n] = (double) in[n];

        processOctaveDown (ch, dry, downBuffer.getWritePointer (ch), numSamples);

        auto* lanes1 = bank1Buffer.getWritePointer (ch);
        auto* lanes2 = bank2Buffer.getWritePointer (ch);
        std::fill (lanes1, lanes1 + 2 * numSamples, 0.0);
        std::fill (lanes2, lanes2 + 2 * numSamples, 0.0);
        processBank<2> (bank1, ch, dry, lanes1, numSamples);
        processBank<3> (bank2, ch, dry, lanes2, numSamples);

        // Fold the two lanes of each sample into the first numSamples entries.
        for (int n = 0; n < numSamples; ++n)
        {
            // Folding in place works because entry n is written only after entries 2n and 2n + 1
            // have been read, and no later step needs it.
            lanes1[n] = (lanes1[2 * n] + lanes1[2 * n + 1]) * bankGain;
            lanes2[n] = (lanes2[2 * n] + lanes2[2 * n + 1]) * bankGain;
        }
    }

    // Advanced once per block, outside the channel loop, so all channels share the same gain ramp.
    for (auto& level : levels)
        level.process (numSamples);

    for (auto& output : outputs)
        output.setSize (numChannels, numSamples, false, false, true);

    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* dry = dryBuffer.getWritePointer (ch);
        auto* up1 = bank1Buffer.getWritePointer (ch);
        auto* up2 = bank2Buffer.getWritePointer (ch);
        auto* down = downBuffer.getWritePointer (ch);
        const auto* dryGain = levels[dryLevel].getBuffer();
        const auto* upGain = levels[upLevel].getBuffer();
        const auto* up2Gain = levels[up2Level].getBuffer();
        const auto* downGain = levels[downLevel].getBuffer();

        auto* mixOut = outputs[mixPort].getWritePointer (ch);
        auto* up2Out = outputs[upTwoOctavesPort].getWritePointer (ch);
        auto* upOut = outputs[upOctavePort].getWritePointer (ch);
        auto* downOut = outputs[downOctavePort].getWritePointer (ch);

        for (int n = 0; n < numSamples; ++n)
        {
            // The three shifted signals are scaled before the sum, so the mix and the separate
            // outputs carry the same levels. With the down knob at 100% the gain is 2 * 1.41,
            // about 2.83.
            up1[n] *= upGain[n];
            up2[n] *= up2Gain[n];
            down[n] *= downOctaveGain * downGain[n];
            dry[n] = dry[n] * dryGain[n] + up2[n] + up1[n] + down[n];

            mixOut[n] = (float) dry[n];
            up2Out[n] = (float) up2[n];
            upOut[n] = (float) up1[n];
            downOut[n] = (float) down[n];
        }
    }

    for (int port = 0; port < numOutputPorts; ++port)
    {
        auto& output = outputs[(size_t) port];
        // Each port has its own blocker with a state per channel, so the mix is filtered
        // separately from its parts.
        for (int ch = 0; ch < numChannels; ++ch)
            dcBlockers[(size_t) port].process (output.getWritePointer (ch), numSamples, ch);
        outputBufferSlot (port) = &output;
    }
}

void PolyOctave::processAudioBypassed (juce::AudioBuffer<float>& buffer)
{
    const auto numChannels = juce::jmin (buffer.getNumChannels(), maxChannels);
    const auto numSamples = buffer.getNumSamples();
    if (numSamples > reservedSamples)
        reserve (numSamples);

    // In bypass the mix port carries the plain input, without the dry level or the DC blocker.
    // Filters, rings and ramps are not advanced.
    auto& mix = outputs[mixPort];
    mix.setSize (numChannels, numSamples, false, false, true);
    for (int ch = 0; ch < numChannels; ++ch)
        mix.copyFrom (ch, 0, buffer, ch, 0, numSamples);
    outputBufferSlot (mixPort) = &mix;

    for (int port = mixPort + 1; port < numOutputPorts; ++port)
    {
        auto& output = outputs[(size_t) port];
        // The other ports get one silent channel of the block's length; processAudio sets the
        // channel count again on its next call.
        output.setSize (1, numSamples, false, false, true);
        output.clear();
        outputBufferSlot (port) = &output;
    }
}

FERROX_PROCESSOR_FACTORY (PolyOctave);
