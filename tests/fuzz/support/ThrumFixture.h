#pragma once

// A Thrum instance for the fuzz targets of its state: in a home folder of
// its own (the plug-in writes settings and logs there), prepared, with the
// fuzzing thread as its message thread, so that a restore rebuilds the
// graph before it returns.
#include "FuzzCheck.h"
#include "FuzzSupport.h"

#include <thrum/core/state/StateXml.h>
#include <thrum/plugin/ThrumPlugin.h>
#include <thrum/graph/ProcessorChainStateHelper.h>
#include <thrum/graph/ProcessorStore.h>

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace ferrox::fuzz
{
/** Points HOME and XDG_CONFIG_HOME at a fresh folder of this process; returns it. */
inline juce::File useOwnHome()
{
    const juce::File home ("/tmp/ferrox-fuzz-home-" + juce::String ((int) ::getpid()));
    home.getChildFile (".config").createDirectory();
    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    ::setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
    return home;
}

struct ThrumFixture
{
    ThrumFixture() { plugin.prepareToPlay (48000.0, blockSize); }
    ~ThrumFixture() { home.deleteRecursively(); }

    /** One stereo block of the test signal through the plug-in; true when all it gives is finite. */
    bool runsFinite()
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        const auto block = testBlock (blockSize);
        for (int channel = 0; channel < 2; ++channel)
            buffer.copyFrom (channel, 0, block.data(), blockSize);
        juce::MidiBuffer midi;
        plugin.processBlock (buffer, midi);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < blockSize; ++i)
                if (! std::isfinite (buffer.getSample (channel, i)))
                    return false;
        return true;
    }

    /** Loads a "proc_chain" element the way a restore does, on this (the message) thread. */
    void loadGraph (const juce::XmlElement& graph)
    {
        plugin.getProcChain().getStateHelper().loadChainState (&graph, ferrox::currentPluginVersion, false);
    }

    /**
        The seed graph: the saved graph format's example (Input -> Clean Gain
        -> Stereo Splitter => Stereo Merger -> Output), with a drive pedal
        added after the merger when withDrive is set.
    */
    std::unique_ptr<juce::XmlElement> seedGraph (bool withDrive)
    {
        const auto text = readSeed ("thrum_proc_chain/small-graph.xml");
        auto graph = juce::parseXML (juce::String::fromUTF8 (text.data(), (int) text.size()));
        FERROX_FUZZ_CHECK (graph != nullptr);
        if (! withDrive)
            return graph;

        loadGraph (*graph);
        auto& chain = plugin.getProcChain();
        auto drive = chain.getProcStore().createProcByName ("Tube Screamer");
        FERROX_FUZZ_CHECK (drive != nullptr);
        auto* driveProcessor = drive.get();
        chain.addProcessor (std::move (drive));
        chain.addConnection ({ driveProcessor, 0, &chain.getOutputProcessor(), 0 });
        return chain.getStateHelper().saveChainState();
    }

    static constexpr int blockSize = 64;
    juce::File home = useOwnHome();
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    Thrum plugin;
};
} // namespace ferrox::fuzz
