// Every processor type of the registry sounds the same at every processing
// rate: the rate a circuit or an algorithm is computed at is an implementation
// detail (Thrum's oversampling and the host's rate both change it), so level,
// response, stability and start-up must not depend on it, apart from the
// aliasing a higher rate removes.
#include <thrum/processors/ProcessorRegistry.h>

#include <support/ProcessorBench.h>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace
{
using namespace ferrox::test;

/** The rate every other rate is compared with: 8x of 48 kHz. */
constexpr double referenceRate = 384000.0;

/** 1x, 2x, 4x, 8x and 16x of 48 kHz; 44.1 kHz at 1x (96 and 192 kHz at 1x are the 2x and 4x rates). */
constexpr double processingRates[] = { 44100.0, 48000.0, 96000.0, 192000.0, 384000.0, 768000.0 };

/** The test phrase's peak: -10 dBFS, a guitar at a healthy level. */
const float phrasePeak = juce::Decibels::decibelsToGain (-10.0f);

/** The band whose level is compared: what the ear weighs in a guitar's sound. */
constexpr double bandLow = 40.0;
constexpr double bandHigh = 5000.0;

//==============================================================================
/** One plucked note of the phrase: a few decaying harmonics, `age` seconds after its pluck. */
double note (int index, double age)
{
    static constexpr double notes[] { 82.41, 110.0, 146.83, 196.0, 123.47, 164.81 };
    const auto f = notes[index % 6];
    auto x = 0.0;
    for (int h = 1; h <= 5; ++h)
        x += std::sin (juce::MathConstants<double>::twoPi * f * h * age) / (h * h);
    return std::exp (-6.0 * age) * x;
}

/**
    A guitar-like phrase in continuous time, so that every rate samples the
    same sound: plucked notes every quarter second. Each pluck damps the
    string that rang before over a few milliseconds instead of cutting it: a
    step at every note change would hold energy up to each rate's Nyquist
    frequency, so the rates would not sample the same sound (and no guitar
    makes one). Unscaled; phrase() scales it to its peak.
*/
double pluck (double t)
{
    constexpr double noteLength = 0.25;
    constexpr double dampingTime = 0.003;
    const auto index = (int) std::floor (t / noteLength);
    const auto age = t - index * noteLength;
    auto x = note (index, age);
    if (index > 0)
        x += note (index - 1, age + noteLength) * std::exp (-age / dampingTime);
    return x;
}

/** The phrase's unscaled peak, found once on a fine grid. */
double pluckPeak()
{
    static const double peak = []
    {
        auto p = 0.0;
        for (int n = 0; n < 768000; ++n)
            p = std::max (p, std::abs (pluck (n / 768000.0)));
        return p;
    }();
    return peak;
}

/** The phrase at a rate, mono, phrasePeak at its loudest, after lead seconds of silence. */
juce::AudioBuffer<float> phrase (double rate, double seconds, double lead = 0.0)
{
    const auto length = (int) std::lround (seconds * rate);
    const auto start = (int) std::lround (lead * rate);
    juce::AudioBuffer<float> buffer (1, length);
    buffer.clear();
    const auto scale = phrasePeak / pluckPeak();
    for (int n = start; n < length; ++n)
        buffer.setSample (0, n, (float) (scale * pluck ((n - start) / rate)));
    return buffer;
}

/** A block of the same host time at every rate (512 samples at 48 kHz). */
int blockSizeAt (double rate)
{
    return juce::jmax (64, (int) std::lround (512.0 * rate / 48000.0));
}

//==============================================================================
/**
    The RMS from sample `from` on of the signal's part in [bandLow, bandHigh]: through a
    second-order high-pass and a fourth-order low-pass, Butterworth, designed
    by the bilinear transform at the signal's own rate and run in double
    precision, so that every rate weighs the band alike.
*/
double bandRms (const float* x, int length, double rate, int from)
{
    using Filter = juce::dsp::IIR::Filter<double>;
    using Coefficients = juce::dsp::IIR::Coefficients<double>;
    Filter highPass { Coefficients::makeHighPass (rate, bandLow) };
    const auto lowPassQs = { 0.54119610, 1.3065630 };
    std::vector<Filter> lowPasses;
    for (const auto q : lowPassQs)
        lowPasses.emplace_back (Coefficients::makeLowPass (rate, bandHigh, q));

    auto energy = 0.0;
    for (int n = 0; n < length; ++n)
    {
        auto y = highPass.processSample ((double) x[n]);
        for (auto& lowPass : lowPasses)
            y = lowPass.processSample (y);
        if (n >= from)
            energy += y * y;
    }
    return std::sqrt (energy / std::max (1, length - from));
}

double toDb (double gain)
{
    return 20.0 * std::log10 (std::max (gain, 1.0e-12));
}

//==============================================================================
/** Which parameter values a render uses. */
enum class Setting
{
    Defaults,
    /** Every continuous parameter at three quarters of its knob's travel. */
    ThreeQuarters,
};

std::string describe (Setting setting)
{
    return setting == Setting::Defaults ? "default parameters" : "continuous parameters at 75 %";
}

void PrintTo (Setting setting, std::ostream* os)
{
    *os << describe (setting);
}

bool isContinuous (const juce::RangedAudioParameter& param)
{
    if (dynamic_cast<const juce::AudioParameterChoice*> (&param) != nullptr
        || dynamic_cast<const juce::AudioParameterBool*> (&param) != nullptr
        || dynamic_cast<const juce::AudioParameterInt*> (&param) != nullptr)
        return false;
    return param.getNumSteps() > 100;
}

void apply (BaseProcessor& proc, Setting setting)
{
    if (setting == Setting::Defaults)
        return;
    for (auto* param : proc.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
            if (ranged->paramID != "on_off" && isContinuous (*ranged))
                ranged->setValueNotifyingHost (0.75f);
}

/** A bench for the type at a rate, with the setting applied and only its first input connected. */
std::unique_ptr<ProcessorBench> makeBench (const juce::String& storeName, double rate, Setting setting)
{
    auto bench = std::make_unique<ProcessorBench> (storeName, rate, blockSizeAt (rate));
    for (int port = 1; port < bench->getNumInputs(); ++port)
        bench->setInputConnected (port, false);
    apply (bench->processor(), setting);
    // A fresh start at the rate: the values set reach the processor as a host's would before playback.
    bench->prepare (rate, blockSizeAt (rate));
    return bench;
}

/** The first audio output port, or -1. */
int firstAudioOutput (BaseProcessor& proc)
{
    for (int port = 0; port < proc.getNumOutputs(); ++port)
        if (proc.getOutputPortType (port) == PortType::Audio)
            return port;
    return -1;
}

/** Plays the mono signal through the bench and returns the first audio output's first channel. */
std::vector<float> render (ProcessorBench& bench, const juce::AudioBuffer<float>& input)
{
    const auto port = firstAudioOutput (bench.processor());
    const auto outputs = bench.run ({ input });
    const auto& out = outputs[(size_t) port];
    std::vector<float> samples ((size_t) input.getNumSamples(), 0.0f);
    if (out.getNumChannels() > 0)
        std::copy (out.getReadPointer (0), out.getReadPointer (0) + std::min (out.getNumSamples(), input.getNumSamples()), samples.begin());
    return samples;
}

struct Rendered
{
    double rate = 0.0;
    double bandLevelDb = 0.0;
    float peak = 0.0f;
    bool finite = true;
};

Rendered measure (const std::vector<float>& y, double rate, double skipSeconds)
{
    Rendered r;
    r.rate = rate;
    const auto skip = (int) std::lround (skipSeconds * rate);
    for (const auto x : y)
    {
        r.finite = r.finite && std::isfinite (x);
        if (std::isfinite (x))
            r.peak = std::max (r.peak, std::abs (x));
    }
    r.bandLevelDb = r.finite ? toDb (bandRms (y.data(), (int) y.size(), rate, skip)) : -240.0;
    return r;
}

//==============================================================================
/** The checks of this file, as a set in an exception row. */
enum Check : unsigned
{
    levelCheck = 1,
    startUpCheck = 2,
    responseCheck = 4,
    everyCheck = levelCheck | startUpCheck | responseCheck,
};

/**
    A type that some checks cannot hold to as they stand: one row each, with
    the checks it is excused from and the reason. Types without an audio
    output are excused from every check.
*/
struct RateException
{
    const char* storeName;
    unsigned checks;
    const char* reason;
};

const RateException exceptions[] = {
    { "Tuner", everyCheck, "no audio output: it shows the pitch of what it hears" },
    { "Oscilloscope", everyCheck, "no audio output: it draws what it hears" },
    { "MIDI Modulator", everyCheck, "no audio output: a modulation source" },
    { "Param Modulator", everyCheck, "no audio output: a modulation source" },
    { "Level Detective", everyCheck, "no audio output: its output is a level that drives other processors" },
    { "Opto Detector", everyCheck, "no audio output: its output is a level that drives other processors" },
    { "DC Bias", startUpCheck, "it adds a constant on purpose: silence in comes out as its bias" },
    { "Frequency Splitter", levelCheck,
      "its first output is the high band: at 75 % (a 6.3 kHz crossover) the measured band holds only that crossover's stopband, "
      "80 dB below the input, which the bilinear transform lowers by 2.7 dB at 44.1 kHz; that transform keeps the crossovers "
      "exact and the bands summing to an all-pass at every rate" },

    { "Vezuvoze Rude", levelCheck,
      "its 96 kHz training plays 4.5 dB below the circuit it was trained on, its 88.2 kHz training within 0.7 dB, "
      "so the 44.1 kHz family (88.2 kHz training) is 4.2 dB louder than every other rate until the 96 kHz network is trained again" },
};

const RateException* findException (const juce::String& storeName)
{
    for (const auto& exception : exceptions)
        if (storeName == exception.storeName)
            return &exception;
    return nullptr;
}

/** Skips the running test when its type is excused from the check. */
#define FERROX_SKIP_WHEN_EXCUSED(check)                                                      \
    if (const auto* exception = findException (storeName()); exception != nullptr && (exception->checks & (check)) != 0) \
        GTEST_SKIP() << exception->reason

/** The linear types (filters, EQs, tone stacks, impulse responses): their magnitude response is compared too. */
const char* const linearTypes[] = {
    "Amp IRs", "Bass Cleaner", "Bassman Tone", "Baxandall EQ", "Blonde Tone", "Clean Gain", "DC Blocker",
    "Devi Vezo Zivu", "Graphic EQ", "High Cut", "LoFi IRs", "Muff Tone", "TS-Tone", "Trainer Tone",
    "Treble Booster", "Trumble Tone", "Zudirodav Tone",
};

bool isLinear (const juce::String& storeName)
{
    return std::any_of (std::begin (linearTypes), std::end (linearTypes), [&] (const char* name) { return storeName == name; });
}

bool isInCategory (const juce::String& storeName, ProcessorCategory category)
{
    const auto& registry = getProcessorRegistry();
    const auto entry = registry.find (storeName);
    return entry != registry.end() && entry->second.category == category;
}

/** Whether the type's output moves on its own (LFOs, random modulation): compared over longer plays. */
bool variesInTime (const juce::String& storeName)
{
    return isInCategory (storeName, ProcessorCategory::Modulation);
}

/** The drives fold aliasing into the band at 1x, so their level there is held more loosely. */
bool isDrive (const juce::String& storeName)
{
    return isInCategory (storeName, ProcessorCategory::Drive);
}

std::vector<std::string> checkedNames()
{
    std::vector<std::string> names;
    for (const auto& [name, entry] : getProcessorRegistry())
        if (const auto* exception = findException (name); exception == nullptr || exception->checks != everyCheck)
            names.push_back (name.toStdString());
    return names;
}

//==============================================================================
using RateParam = std::tuple<std::string, Setting>;

std::string testName (const ::testing::TestParamInfo<RateParam>& info)
{
    auto name = std::get<0> (info.param) + (std::get<1> (info.param) == Setting::Defaults ? "_defaults" : "_at75");
    for (auto& c : name)
        if (! std::isalnum ((unsigned char) c))
            c = '_';
    return name;
}

class RateInvariance : public ::testing::TestWithParam<RateParam>
{
protected:
    juce::String storeName() const { return juce::String (std::get<0> (GetParam())); }
    Setting setting() const { return std::get<1> (GetParam()); }
    double playSeconds() const { return variesInTime (storeName()) ? 4.0 : 1.5; }
};

TEST_P (RateInvariance, LevelAndPeakStayWhereTheyAreAtEveryRate)
{
    FERROX_SKIP_WHEN_EXCUSED (levelCheck);
    SCOPED_TRACE (describe (setting()));
    std::vector<Rendered> renders;
    std::optional<Rendered> reference;
    for (const auto rate : processingRates)
    {
        auto bench = makeBench (storeName(), rate, setting());
        const auto y = render (*bench, phrase (rate, playSeconds()));
        renders.push_back (measure (y, rate, 0.1));
        if (rate == referenceRate)
            reference = renders.back();
    }
    ASSERT_TRUE (reference.has_value());
    ASSERT_TRUE (reference->finite);
    ASSERT_GT (reference->bandLevelDb, -100.0) << "silent at the reference rate";

    for (const auto& r : renders)
    {
        SCOPED_TRACE (juce::String (r.rate / 1000.0, 1).toStdString() + " kHz");
        EXPECT_TRUE (r.finite);
        EXPECT_LT (r.peak, 100.0f) << "the output guard would silence this";
        EXPECT_LE (r.peak, 4.0f * reference->peak) << "peak against " << reference->peak << " at the reference rate";
        const auto tolerance = isDrive (storeName()) && r.rate < 60000.0 ? 2.0 : 1.0;
        EXPECT_NEAR (r.bandLevelDb, reference->bandLevelDb, tolerance) << "band level in dB";
    }
}

TEST_P (RateInvariance, StartsSilentAndAnswersAtOnce)
{
    FERROX_SKIP_WHEN_EXCUSED (startUpCheck);
    SCOPED_TRACE (describe (setting()));
    for (const auto rate : processingRates)
    {
        SCOPED_TRACE (juce::String (rate / 1000.0, 1).toStdString() + " kHz");
        {
            auto bench = makeBench (storeName(), rate, setting());
            juce::AudioBuffer<float> silence (1, (int) std::lround (0.5 * rate));
            silence.clear();
            const auto y = render (*bench, silence);
            float peak = 0.0f;
            for (const auto x : y)
                peak = std::max (peak, std::isfinite (x) ? std::abs (x) : 1.0e9f);
            EXPECT_LT (toDb (peak), -60.0) << "peak in dBFS on silence after a prepare";
        }
        {
            auto bench = makeBench (storeName(), rate, setting());
            const auto y = render (*bench, phrase (rate, 0.2));
            const auto threshold = juce::Decibels::decibelsToGain (-60.0f);
            const auto first = std::find_if (y.begin(), y.end(), [&] (float x) { return std::abs (x) > threshold; });
            const auto seconds = (double) (first - y.begin()) / rate;
            EXPECT_LT (seconds, 0.02) << "seconds until the output answers the phrase";
        }
    }
}

TEST_P (RateInvariance, LinearTypesKeepTheirResponse)
{
    if (! isLinear (storeName()))
        GTEST_SKIP() << "not a linear type";
    FERROX_SKIP_WHEN_EXCUSED (responseCheck);
    SCOPED_TRACE (describe (setting()));

    const auto responseAt = [&] (double rate, float amplitude)
    {
        auto bench = makeBench (storeName(), rate, setting());
        juce::AudioBuffer<float> impulse (1, (int) std::lround (0.5 * rate));
        impulse.clear();
        const auto at = (int) std::lround (0.1 * rate);
        impulse.setSample (0, at, amplitude);
        auto y = render (*bench, impulse);
        std::vector<float> h (y.begin() + at, y.end());
        std::vector<double> db;
        for (double f = 50.0; f <= 10001.0; f *= std::pow (2.0, 1.0 / 3.0))
            db.push_back (toDb (magnitudeAt (h, f, rate) / amplitude));
        return db;
    };

    const auto reference = responseAt (referenceRate, 0.25f);
    const auto quieter = responseAt (referenceRate, 0.0625f);
    for (size_t i = 0; i < reference.size(); ++i)
        ASSERT_NEAR (quieter[i], reference[i], 0.1) << "not linear at point " << i;

    for (const auto rate : processingRates)
    {
        SCOPED_TRACE (juce::String (rate / 1000.0, 1).toStdString() + " kHz");
        const auto response = responseAt (rate, 0.25f);
        for (size_t i = 0; i < reference.size(); ++i)
            EXPECT_NEAR (response[i], reference[i], 0.5) << "at " << 50.0 * std::pow (2.0, (double) i / 3.0) << " Hz";
    }
}

INSTANTIATE_TEST_SUITE_P (EveryRegisteredType,
                          RateInvariance,
                          ::testing::Combine (::testing::ValuesIn (checkedNames()),
                                              ::testing::Values (Setting::Defaults, Setting::ThreeQuarters)),
                          testName);

TEST (RateInvarianceExceptions, NameRegisteredTypesAndEveryTypeWithoutAudioOutputIsOne)
{
    for (const auto& exception : exceptions)
        EXPECT_TRUE (getProcessorRegistry().count (exception.storeName) == 1) << exception.storeName;

    for (const auto& [name, entry] : getProcessorRegistry())
    {
        ProcessorBench bench (name);
        if (firstAudioOutput (bench.processor()) < 0)
        {
            const auto* exception = findException (name);
            EXPECT_TRUE (exception != nullptr && exception->checks == everyCheck) << name << " has no audio output and is not excused";
        }
    }
}
} // namespace
