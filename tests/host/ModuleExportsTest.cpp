// What each bundle's shared object offers the dynamic linker, and two of our
// JUCE modules sharing one host process: with their symbols exported, the
// second module's code would bind to the first one's copy of JUCE.
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <cstdio>
#include <set>
#include <string>

namespace
{
// For a bundle at /x/Thrum.vst3 this gives /x/Thrum.vst3/Contents/x86_64-linux/Thrum.so, so the
// object must carry the bundle's base name.
juce::File sharedObjectOf (const char* bundlePath)
{
    const juce::File bundle (bundlePath);
    return bundle.getChildFile ("Contents/x86_64-linux").getChildFile (bundle.getFileNameWithoutExtension() + ".so");
}

/** The names the object defines in its dynamic symbol table, as the dynamic linker sees them. */
std::set<std::string> definedDynamicSymbols (const juce::File& object)
{
    std::set<std::string> names;
    // The posix format puts the name first on each line, as in "ModuleEntry T 1a40 2c", which is
    // why the loop below keeps the text up to the first space. The path is quoted because popen
    // hands the command to a shell.
    const auto command = "nm -D --defined-only --format=posix " + object.getFullPathName().quoted().toStdString();
    auto* pipe = popen (command.c_str(), "r");
    // The empty set can't pass for a good result: the caller compares it with a set that holds at
    // least the three entry points.
    if (pipe == nullptr)
        return names;
    char line[4096];
    while (std::fgets (line, sizeof (line), pipe) != nullptr)
    {
        std::string text (line);
        names.insert (text.substr (0, text.find (' ')));
    }
    // A non-zero exit status from nm is recorded as a failure here, but the names read so far are
    // still returned.
    EXPECT_EQ (pclose (pipe), 0) << command;
    return names;
}

struct ModuleExports
{
    const char* name;
    const char* bundle;
    // Left empty, the module may export nothing but the three entry points.
    std::set<std::string> moduleExports {}; // exported beside the VST3 entry points
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ModuleExports.
void PrintTo (const ModuleExports& module, std::ostream* os) { *os << module.name; }

class ModuleExportsTest : public ::testing::TestWithParam<ModuleExports>
{
};

// Returns null unless the bundle describes exactly one plug-in type. That case records no failure
// itself, so callers must check the pointer.
std::unique_ptr<juce::AudioPluginInstance> instantiate (juce::VST3PluginFormat& format, const char* bundle)
{
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, bundle);
    if (types.size() != 1)
        return nullptr;
    juce::String error;
    auto instance = format.createInstanceFromDescription (*types[0], 48000.0, 512, error);
    EXPECT_NE (instance, nullptr) << error;
    return instance;
}

// Returns the absolute peak over both channels, or NaN as soon as one output sample is not finite.
float playAndMeasure (juce::AudioPluginInstance& plugin, int blocks)
{
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    float peak = 0.0f;
    for (int b = 0; b < blocks; ++b)
    {
        // The buffer is processed in place, so the input is written anew for each block. The phase
        // runs on across blocks: block 1 starts at sample 512, where block 0 stopped.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (ch, i, 0.25f * std::sin (0.05f * (float) (b * 512 + i)));
        plugin.processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                const auto sample = buffer.getSample (ch, i);
                // Checked before the maximum is taken, because std::max (peak, NaN) returns peak
                // and would hide the bad sample.
                if (! std::isfinite (sample))
                    return std::numeric_limits<float>::quiet_NaN();
                peak = std::max (peak, std::abs (sample));
            }
    }
    return peak;
}
} // namespace

TEST_P (ModuleExportsTest, OnlyTheEntryPointsAreExported)
{
    const auto object = sharedObjectOf (GetParam().bundle);
    ASSERT_TRUE (object.existsAsFile()) << object.getFullPathName();
    std::set<std::string> entryPoints { "GetPluginFactory", "ModuleEntry", "ModuleExit" };
    entryPoints.insert (GetParam().moduleExports.begin(), GetParam().moduleExports.end());
    // Comparing whole sets catches a missing entry point as well as an extra symbol.
    EXPECT_EQ (definedDynamicSymbols (object), entryPoints);
}

INSTANTIATE_TEST_SUITE_P (Bundles,
                          ModuleExportsTest,
                          ::testing::Values (ModuleExports { "Thrum",
                                                             THRUM_BUNDLE,
                                                             { "krusher_runtime_init", "krusher_runtime_fini", "krusher_init_lofi_resample",
                                                               "krusher_bit_reduce_process_block", "krusher_process_lofi_downsample" } },
                                             ModuleExports { "Marrow", MARROW_BUNDLE },
                                             ModuleExports { "Tallow", TALLOW_BUNDLE }),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST (ModulesInOneProcess, ThrumAndMarrowLoadPlayAndUnloadSideBySide)
{
    juce::VST3PluginFormat format;
    auto thrum = instantiate (format, THRUM_BUNDLE);
    auto marrow = instantiate (format, MARROW_BUNDLE);
    ASSERT_NE (thrum, nullptr);
    ASSERT_NE (marrow, nullptr);

    for (auto* plugin : { thrum.get(), marrow.get() })
    {
        // Two channels and 512 samples match the buffer that playAndMeasure passes to
        // processBlock.
        plugin->setPlayConfigDetails (2, 2, 48000.0, 512);
        plugin->prepareToPlay (48000.0, 512);
    }

    // Interleaved, so that each module runs while the other one is live.
    for (int round = 0; round < 3; ++round)
    {
        // 20 blocks of 512 samples are 10240 samples, about 0.21 s at 48 kHz.
        const auto thrumPeak = playAndMeasure (*thrum, 20);
        const auto marrowPeak = playAndMeasure (*marrow, 20);
        EXPECT_TRUE (std::isfinite (thrumPeak));
        EXPECT_TRUE (std::isfinite (marrowPeak));
        EXPECT_GT (thrumPeak, 0.0f);
        EXPECT_GT (marrowPeak, 0.0f);
    }

    juce::MemoryBlock thrumState, marrowState;
    thrum->getStateInformation (thrumState);
    marrow->getStateInformation (marrowState);
    EXPECT_GT (thrumState.getSize(), 0u);
    EXPECT_GT (marrowState.getSize(), 0u);

    for (auto* plugin : { thrum.get(), marrow.get() })
        plugin->releaseResources();
    // Marrow is destroyed while Thrum still exists, and both go before the format that created
    // them.
    marrow.reset();
    thrum.reset();
}
