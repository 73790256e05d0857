// What every processor type of the registry must do, checked for each type
// the moment it registers: finite and bounded output at every rate, block
// size and channel count, no allocation on the audio path, bypass, state
// round trip, re-preparing, and every parameter at its extremes.
#include <thrum/core/Version.h>
#include <thrum/processors/ProcessorRegistry.h>

#include <support/ProcessorBench.h>
#include <support/RegisteredTypes.h>

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace ferrox::test;

constexpr double sampleRates[] = { 44100.0, 48000.0, 96000.0 };
constexpr int blockSizes[] = { 1, 64, 512, 2048 };
constexpr int channelCounts[] = { 1, 2 };

/** +18 dBFS: the plug-in's largest input gain on a full-scale input. */
constexpr float loudPeak = 8.0f;

/** Silence in must not come out louder than full scale. */
constexpr float defaultSilenceBound = 1.0f;

struct Layout
{
    double sampleRate;
    int blockSize;
    int numChannels;
};

std::vector<Layout> everyLayout()
{
    std::vector<Layout> layouts;
    for (const auto rate : sampleRates)
        for (const auto size : blockSizes)
            for (const auto channels : channelCounts)
                layouts.push_back ({ rate, size, channels });
    return layouts;
}

std::string describe (const Layout& layout)
{
    return std::to_string ((int) layout.sampleRate) + " Hz, blocks of " + std::to_string (layout.blockSize) + ", "
           + (layout.numChannels == 1 ? "mono" : "stereo");
}

/** Samples played per layout: a few blocks, and a thousand one-sample blocks. */
int runLength (int blockSize)
{
    return juce::jmax (2 * blockSize, 1024);
}

//==============================================================================
/**
    What the bypass routine publishes on every output port, for the inputs
    the bench fed: by the port types, an audio output is an exact copy of the
    first audio input (one silent channel without one); a modulation or level
    output is the channel average of the first input of its type, or one
    silent channel.
*/
Signals bypassByPortTypes (const BaseProcessor& proc, const Signals& inputs)
{
    const auto firstInputOfType = [&] (PortType type)
    {
        for (int port = 0; port < proc.getNumInputs(); ++port)
            if (proc.getInputPortType (port) == type)
                return port;
        return -1;
    };

    const auto numSamples = inputs.front().getNumSamples();
    Signals expected;
    for (int port = 0; port < proc.getNumOutputs(); ++port)
    {
        const auto type = proc.getOutputPortType (port);
        const auto source = firstInputOfType (type);
        auto& output = expected.emplace_back (1, numSamples);
        output.clear();
        if (source < 0)
            continue;

        const auto& input = inputs[(size_t) source];
        if (type == PortType::Audio)
        {
            output.makeCopyOf (input);
            continue;
        }
        for (int ch = 0; ch < input.getNumChannels(); ++ch)
            output.addFrom (0, 0, input, ch, 0, numSamples, 1.0f / (float) input.getNumChannels());
    }
    return expected;
}

/** Stereo Merger: its first connected input as a stereo pair (a mono input on both sides). */
Signals mergerBypass (const BaseProcessor&, const Signals& inputs)
{
    const auto& source = inputs[0];
    juce::AudioBuffer<float> output (2, source.getNumSamples());
    for (int ch = 0; ch < 2; ++ch)
        output.copyFrom (ch, 0, source, juce::jmin (ch, source.getNumChannels() - 1), 0, source.getNumSamples());
    return { output };
}

/** Stereo Splitter: left and right into two mono outputs, whatever the mode (a mono input into both). */
Signals splitterBypass (const BaseProcessor&, const Signals& inputs)
{
    const auto& source = inputs[0];
    Signals outputs;
    for (int ch = 0; ch < 2; ++ch)
    {
        auto& output = outputs.emplace_back (1, source.getNumSamples());
        output.copyFrom (0, 0, source, juce::jmin (ch, source.getNumChannels() - 1), 0, source.getNumSamples());
    }
    return outputs;
}

/** Phaser8: its audio input's channel average on both audio outputs, the modulation input's on the third. */
Signals phaser8Bypass (const BaseProcessor&, const Signals& inputs)
{
    Signals outputs;
    for (const auto source : { 0, 0, 1 })
    {
        const auto& input = inputs[(size_t) source];
        auto& output = outputs.emplace_back (1, input.getNumSamples());
        output.clear();
        for (int ch = 0; ch < input.getNumChannels(); ++ch)
            output.addFrom (0, 0, input, ch, 0, input.getNumSamples(), 1.0f / (float) input.getNumChannels());
    }
    return outputs;
}

/** Panner: its audio output is always a stereo pair (a mono input on both sides); the modulation output as the ports define it. */
Signals pannerBypass (const BaseProcessor& proc, const Signals& inputs)
{
    auto outputs = bypassByPortTypes (proc, inputs);
    outputs[0] = mergerBypass (proc, inputs)[0];
    return outputs;
}

/** Poly Octave: the input on the mix output, one silent channel on each voice output. */
Signals polyOctaveBypass (const BaseProcessor& proc, const Signals& inputs)
{
    Signals outputs { inputs[0] };
    for (int port = 1; port < proc.getNumOutputs(); ++port)
        outputs.emplace_back (1, inputs[0].getNumSamples()).clear();
    return outputs;
}

using BypassRule = Signals (*) (const BaseProcessor&, const Signals&);

/**
    A type that the contract cannot hold to as it stands: one row, one named
    exception with its reason; every other check still applies to the type.
*/
struct ContractException
{
    const char* storeName;
    const char* reason;
    /** The type's own bypass (a copy of the ports' signals in another order, or delayed by a latency), in place of bypassByPortTypes. */
    BypassRule bypass = nullptr;
    /** How loud a generator may be on silence, in place of defaultSilenceBound. */
    float silenceBound = defaultSilenceBound;
    /** A second prepare is documented to leave the type other than a fresh one: only a healthy output is asked of it then. */
    bool rePrepareDiffers = false;
};

const ContractException exceptions[] = {
    { "Stereo Merger", "bypassed, it makes a stereo pair of its first connected input", &mergerBypass },
    { "Stereo Splitter", "bypassed, it splits left and right into two mono outputs", &splitterBypass },
    { "Phaser8", "bypassed, both audio outputs carry the mono average of its input", &phaser8Bypass },
    { "Panner", "its audio output always has two channels, bypassed too: a mono input goes to both sides", &pannerBypass },
    { "Poly Octave", "bypassed, only the mix output carries the input; the three voices are silent", &polyOctaveBypass },
    { "DM Amp", "a second prepare evaluates the triodes' grid ports with the law they hold by then, so it sounds unlike a first",
      nullptr, defaultSilenceBound, true },
    { "Hollis", "a second prepare evaluates the first triode's grid port with the law it holds by then, so it sounds unlike a first",
      nullptr, defaultSilenceBound, true },
    { "Reruzor Ovada", "a second prepare evaluates the triodes' grid ports with the law they hold by then, so it sounds unlike a first",
      nullptr, defaultSilenceBound, true },
    { "Rirovuzur Izuvi", "a second prepare evaluates the triodes' grid ports with the law they hold by then, so it sounds unlike a first",
      nullptr, defaultSilenceBound, true },
    { "Zudirodav Trem.", "a second prepare settles its triode stage from the waves the stage kept, which prepare does not reset, so it sounds unlike a first",
      nullptr, defaultSilenceBound, true },
    { "Tweed", "a second prepare evaluates the triodes' grid ports with the law they hold by then, so it sounds unlike a first",
      nullptr, defaultSilenceBound, true },
    { "Trainer Rev.", "a second prepare evaluates the triodes' grid ports with the law they hold by then, so it sounds unlike a first",
      nullptr, defaultSilenceBound, true },
    { "Derivuv Ovud", "a second prepare evaluates the triode's grid port with the law it holds by then, so it sounds unlike a first",
      nullptr, defaultSilenceBound, true },
    { "Reroriz Uva", "its 50 uF cathode capacitors are still settling when the fixed warm-up ends, and the stages' last waves, which a prepare keeps, start that settling differently after a played run",
      nullptr, defaultSilenceBound, true },
    { "Shimmer Reverb", "every prepare draws new random line lengths from the operating system, so no two preparations sound alike",
      nullptr, defaultSilenceBound, true },
    { "Smooth Reverb", "every prepare draws new random line and diffuser lengths from the operating system, so no two preparations sound alike",
      nullptr, defaultSilenceBound, true },
};

const ContractException* findException (const juce::String& storeName)
{
    for (const auto& exception : exceptions)
        if (storeName == exception.storeName)
            return &exception;
    return nullptr;
}

//==============================================================================
/** What one output port gave over a whole play. */
struct PortReport
{
    bool arrivedEveryBlock = true;
    bool finite = true;
    float peak = 0.0f;
};

struct Played
{
    std::vector<PortReport> ports;
    int allocations = 0;
};

/** Plays whole signals block by block, counting what the graph allocates and watching every output port. */
Played play (ProcessorBench& bench, const Signals& inputs)
{
    Played played;
    played.ports.resize ((size_t) bench.getNumOutputs());
    const auto total = inputs.front().getNumSamples();
    for (int start = 0; start < total; start += bench.getBlockSize())
    {
        const auto numSamples = juce::jmin (bench.getBlockSize(), total - start);
        played.allocations += countAllocations ([&] { bench.process (inputs, start, numSamples); });

        for (int port = 0; port < bench.getNumOutputs(); ++port)
        {
            const auto& output = bench.getOutput (port);
            auto& report = played.ports[(size_t) port];
            if (output.getNumSamples() != numSamples)
            {
                report.arrivedEveryBlock = false;
                continue;
            }
            for (int ch = 0; ch < output.getNumChannels(); ++ch)
                for (int n = 0; n < numSamples; ++n)
                {
                    const auto x = output.getSample (ch, n);
                    report.finite = report.finite && std::isfinite (x);
                    if (std::isfinite (x))
                        report.peak = juce::jmax (report.peak, std::abs (x));
                }
        }
    }
    return played;
}

/** Every port gave every block, finite and (when a bound is given) no louder than it; nothing was allocated. */
void expectHealthy (const Played& played, float bound = -1.0f)
{
    EXPECT_EQ (played.allocations, 0) << "allocations while processing";
    for (size_t port = 0; port < played.ports.size(); ++port)
    {
        const auto& report = played.ports[port];
        EXPECT_TRUE (report.arrivedEveryBlock) << "output port " << port << " missed a block";
        EXPECT_TRUE (report.finite) << "output port " << port << " is not finite";
        if (bound >= 0.0f)
            EXPECT_LE (report.peak, bound) << "output port " << port;
    }
}

/** The largest difference of two equally shaped buffers, from sample start on. */
float maxDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int start = 0)
{
    auto difference = 0.0f;
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int n = start; n < a.getNumSamples(); ++n)
            difference = juce::jmax (difference, std::abs (a.getSample (ch, n) - b.getSample (ch, n)));
    return difference;
}

std::vector<juce::RangedAudioParameter*> rangedParameters (BaseProcessor& proc)
{
    std::vector<juce::RangedAudioParameter*> params;
    for (auto* param : proc.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
            params.push_back (ranged);
    return params;
}

//==============================================================================
class ProcessorContract : public ::testing::TestWithParam<std::string>
{
protected:
    juce::String storeName() const { return juce::String (GetParam()); }

    BypassRule bypassRule() const
    {
        const auto* exception = findException (storeName());
        return exception != nullptr && exception->bypass != nullptr ? exception->bypass : &bypassByPortTypes;
    }

    float silenceBound() const
    {
        const auto* exception = findException (storeName());
        return exception != nullptr ? exception->silenceBound : defaultSilenceBound;
    }
};

TEST_P (ProcessorContract, SilenceGivesFiniteBoundedOutputWithoutAllocating)
{
    ProcessorBench bench (storeName());
    for (const auto& layout : everyLayout())
    {
        SCOPED_TRACE (describe (layout));
        bench.prepare (layout.sampleRate, layout.blockSize);
        expectHealthy (play (bench, bench.makeInputs (TestSignal::Silence, layout.numChannels, runLength (layout.blockSize))),
                       silenceBound());
    }
}

TEST_P (ProcessorContract, LoudSineAndNoiseGiveFiniteOutputWithoutAllocating)
{
    ProcessorBench bench (storeName());
    for (const auto& layout : everyLayout())
    {
        SCOPED_TRACE (describe (layout));
        bench.prepare (layout.sampleRate, layout.blockSize);
        for (const auto shape : { TestSignal::Sine, TestSignal::Noise })
            expectHealthy (play (bench, bench.makeInputs (shape, layout.numChannels, runLength (layout.blockSize), loudPeak)));
    }
}

TEST_P (ProcessorContract, AtTheLargestOversamplingFactorItStaysHealthy)
{
    // The graph runs its processors at 16 times the host's rate and block
    // size when the largest oversampling is chosen.
    constexpr int factor = 16;
    ProcessorBench bench (storeName());
    for (const auto& layout : { Layout { factor * 44100.0, factor * 512, 2 }, Layout { factor * 96000.0, factor * 1024, 1 } })
    {
        SCOPED_TRACE (describe (layout));
        bench.prepare (layout.sampleRate, layout.blockSize);
        expectHealthy (play (bench, bench.makeInputs (TestSignal::Noise, layout.numChannels, 2 * layout.blockSize, loudPeak)));
    }
}

TEST_P (ProcessorContract, BypassedItPassesItsInputsAsItsPortsDefine)
{
    ProcessorBench bench (storeName());
    for (const auto& layout : everyLayout())
    {
        SCOPED_TRACE (describe (layout));
        bench.prepare (layout.sampleRate, layout.blockSize);
        const auto inputs = bench.makeInputs (TestSignal::Noise, layout.numChannels, runLength (layout.blockSize));

        // Switched off while running, so nothing left over from processing may leak out.
        bench.setBypassed (false);
        play (bench, inputs);
        bench.setBypassed (true);
        expectHealthy (play (bench, inputs));

        const auto outputs = bench.run (inputs);
        const auto expected = bypassRule() (bench.processor(), inputs);
        for (int port = 0; port < bench.getNumOutputs(); ++port)
        {
            const auto& output = outputs[(size_t) port];
            const auto& wanted = expected[(size_t) port];
            ASSERT_EQ (output.getNumSamples(), wanted.getNumSamples()) << "output port " << port;
            ASSERT_EQ (output.getNumChannels(), wanted.getNumChannels()) << "output port " << port;
            EXPECT_EQ (maxDifference (output, wanted), 0.0f) << "output port " << port;
        }
    }
}

TEST_P (ProcessorContract, StateRoundTripsIntoAFreshInstance)
{
    const auto& entry = getProcessorRegistry().at (storeName());
    const auto original = entry.factory (nullptr);
    juce::Random random (19);
    for (auto* param : rangedParameters (*original))
        param->setValueNotifyingHost (random.nextFloat());
    if (auto* netlist = original->getNetlist())
        for (auto& quantity : netlist->quantities)
            quantity.value.store (juce::jmap (random.nextFloat(), quantity.minValue, quantity.maxValue));
    original->setPosition ({ 123.0f, 45.0f });

    const auto xml = original->toXML();
    const auto restored = entry.factory (nullptr);
    restored->fromXML (xml.get(), ferrox::currentPluginVersion, true);

    const auto originalParams = rangedParameters (*original);
    const auto restoredParams = rangedParameters (*restored);
    ASSERT_EQ (originalParams.size(), restoredParams.size());
    for (size_t i = 0; i < originalParams.size(); ++i)
    {
        // A switch or a choice keeps its step, not the host's value between steps.
        const auto* param = originalParams[i];
        const auto stored = param->convertTo0to1 (param->convertFrom0to1 (param->getValue()));
        EXPECT_NEAR (restoredParams[i]->getValue(), stored, 1.0e-6f) << param->paramID;
    }

    ASSERT_EQ (restored->getNetlist() != nullptr, original->getNetlist() != nullptr);
    if (auto* netlist = original->getNetlist())
        for (size_t i = 0; i < netlist->quantities.size(); ++i)
            EXPECT_FLOAT_EQ (restored->getNetlist()->quantities[i].value.load(), netlist->quantities[i].value.load())
                << netlist->quantities[i].name;

    EXPECT_EQ (restored->getPosition(), original->getPosition());
    EXPECT_TRUE (restored->toXML()->isEquivalentTo (xml.get(), false)) << "saved again, the state differs";
}

TEST_P (ProcessorContract, PreparedAgainAtAnotherRateItSettlesAsAFreshInstance)
{
    // Ramps and fade-ins may start differently after a first and a second
    // prepare; once they are over, the re-prepared processor must play as a
    // fresh one at the new rate: nothing of the old rate may stay behind.
    constexpr double playedSeconds = 0.2;
    constexpr double comparedSeconds = 0.05;

    struct Change
    {
        Layout first, second;
    };
    for (const auto& change : { Change { { 48000.0, 512, 2 }, { 96000.0, 64, 2 } },
                                Change { { 96000.0, 2048, 1 }, { 44100.0, 1, 1 } } })
    {
        SCOPED_TRACE (describe (change.first) + " then " + describe (change.second));
        const auto& second = change.second;

        ProcessorBench again (storeName(), change.first.sampleRate, change.first.blockSize);
        expectHealthy (play (again, again.makeInputs (TestSignal::Noise, change.first.numChannels, runLength (change.first.blockSize))));
        again.prepare (second.sampleRate, second.blockSize);

        ProcessorBench fresh (storeName(), second.sampleRate, second.blockSize);

        const auto numSamples = (int) (playedSeconds * second.sampleRate);
        const auto compared = (int) (comparedSeconds * second.sampleRate);
        const auto inputs = fresh.makeInputs (TestSignal::Sine, second.numChannels, numSamples);
        const auto againOutputs = again.run (inputs);
        const auto freshOutputs = fresh.run (inputs);
        const auto* exception = findException (storeName());
        for (int port = 0; port < fresh.getNumOutputs() && (exception == nullptr || ! exception->rePrepareDiffers); ++port)
        {
            const auto& a = againOutputs[(size_t) port];
            const auto& f = freshOutputs[(size_t) port];
            ASSERT_EQ (a.getNumChannels(), f.getNumChannels()) << "output port " << port;
            ASSERT_EQ (a.getNumSamples(), numSamples) << "output port " << port;
            ASSERT_EQ (f.getNumSamples(), numSamples) << "output port " << port;
            const auto tail = numSamples - compared;
            EXPECT_LE (maxDifference (a, f, tail), 1.0e-3f * juce::jmax (1.0f, f.getMagnitude (tail, compared)))
                << "output port " << port;
        }
        expectHealthy (play (again, inputs));
    }
}

TEST_P (ProcessorContract, EveryParameterAtItsExtremesKeepsTheOutputFinite)
{
    ProcessorBench bench (storeName());
    const auto params = rangedParameters (bench.processor());
    juce::Random random (7);

    const auto playLoud = [&] (const Layout& layout)
    {
        bench.prepare (layout.sampleRate, layout.blockSize);
        expectHealthy (play (bench, bench.makeInputs (TestSignal::Noise, layout.numChannels, 2048, loudPeak)));
        expectHealthy (play (bench, bench.makeInputs (TestSignal::Sine, layout.numChannels, 2048, loudPeak)));
    };
    const auto setAll = [&] (auto&& valueFor)
    {
        for (auto* param : params)
            param->setValueNotifyingHost (valueFor (param));
    };
    const auto defaults = [] (juce::RangedAudioParameter* param) { return param->getDefaultValue(); };

    // One at a time, the others at their defaults: at 48 kHz in stereo.
    for (auto* param : params)
        for (const auto value : { 0.0f, 1.0f, random.nextFloat() })
        {
            SCOPED_TRACE (param->paramID + " at " + juce::String (value) + " of its range");
            setAll (defaults);
            param->setValueNotifyingHost (value);
            playLoud ({ 48000.0, 512, 2 });
        }

    // All together (switched on, so the processing runs), at the other rates and block sizes.
    struct Together
    {
        const char* what;
        Layout layout;
    };
    for (const auto& together : { Together { "minimum", { 44100.0, 64, 1 } },
                                  Together { "maximum", { 96000.0, 2048, 1 } },
                                  Together { "random", { 44100.0, 1, 2 } } })
    {
        const juce::String what (together.what);
        SCOPED_TRACE ("every parameter at a " + what + " value");
        setAll ([&] (juce::RangedAudioParameter*) { return what == "minimum" ? 0.0f : what == "maximum" ? 1.0f : random.nextFloat(); });
        bench.setBypassed (false);
        playLoud (together.layout);
    }
}

INSTANTIATE_TEST_SUITE_P (EveryRegisteredType, ProcessorContract, ::testing::ValuesIn (registeredNames()), registeredTypeTestName);

TEST (ProcessorContractTable, EveryExceptionNamesARegisteredType)
{
    for (const auto& exception : exceptions)
        EXPECT_NE (getProcessorRegistry().find (exception.storeName), getProcessorRegistry().end()) << exception.storeName;
}
} // namespace
