// A host that saves and restores from a thread of its own while holding its
// message-manager lock, as JUCE's own hosting does around these calls, with
// Thrum's editor open. An open editor makes the host's message thread the
// plug-in's too (the plug-in's events then run in the host's loop), so the
// calling thread holds the very thread the plug-in hands its work to; and the
// plug-in's copy of JUCE cannot see the host's lock. Loads the bundle given
// on the command line through JUCE's VST3 hosting. Exits 0 when every call
// came back promptly with the state last restored, 77 without a display.
#include <host/HostedState.h>
#include <support/MessageLoop.h>
#include <support/ProcessSandbox.h>
#include <support/X11Window.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <iostream>
#include <thread>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

/** A call that waits on the message thread it holds waits the plug-in's 5 s; one that does not comes back within this. */
constexpr double promptCallMs = 200.0;

int failures = 0;

void check (bool condition, const juce::String& what)
{
    if (condition)
        return;
    std::cerr << what << "\n";
    ++failures;
}

/** Three graphs, told apart by their processors, cables and positions. */
const std::array<const char*, 3> graphs {
    "<proc_chain>"
    "<Clean_Gain><Parameters x_pos=\"0.3\" y_pos=\"0.4\"/><port_0 connection_0=\"-1\" connection_end_0=\"0\"/></Clean_Gain>"
    "<Input><Parameters x_pos=\"0.05\" y_pos=\"0.5\"/><port_0 connection_0=\"0\" connection_end_0=\"0\"/></Input>"
    "<Output><Parameters x_pos=\"0.95\" y_pos=\"0.5\"/></Output></proc_chain>",

    "<proc_chain>"
    "<DC_Blocker><Parameters x_pos=\"0.25\" y_pos=\"0.3\"/><port_0 connection_0=\"1\" connection_end_0=\"0\"/></DC_Blocker>"
    "<Clean_Gain><Parameters x_pos=\"0.6\" y_pos=\"0.7\"/><port_0 connection_0=\"-1\" connection_end_0=\"0\"/></Clean_Gain>"
    "<Input><Parameters x_pos=\"0.1\" y_pos=\"0.2\"/><port_0 connection_0=\"0\" connection_end_0=\"0\"/></Input>"
    "<Output><Parameters x_pos=\"0.9\" y_pos=\"0.8\"/></Output></proc_chain>",

    "<proc_chain>"
    "<Stereo_Splitter><Parameters x_pos=\"0.3\" y_pos=\"0.5\"/>"
    "<port_0 connection_0=\"1\" connection_end_0=\"0\"/><port_1 connection_0=\"1\" connection_end_0=\"1\"/></Stereo_Splitter>"
    "<Stereo_Merger><Parameters x_pos=\"0.7\" y_pos=\"0.5\"/><port_0 connection_0=\"-1\" connection_end_0=\"0\"/></Stereo_Merger>"
    "<Input><Parameters x_pos=\"0.05\" y_pos=\"0.45\"/><port_0 connection_0=\"0\" connection_end_0=\"0\"/></Input>"
    "<Output><Parameters x_pos=\"0.95\" y_pos=\"0.55\"/></Output></proc_chain>",
};

/**
    The graph of a hosted state as one line: each processor's tag and
    position (as the single-precision position it is kept as), then its
    cables. Empty when the state holds no graph.
*/
juce::String graphOf (const juce::MemoryBlock& hostedState)
{
    const auto state = ferrox::test::thrumStateOf (hostedState);
    const auto* graph = state != nullptr ? state->getChildByName ("proc_chain") : nullptr;
    if (graph == nullptr)
        return {};

    juce::String line;
    for (const auto* processor : graph->getChildIterator())
    {
        line << processor->getTagName();
        if (const auto* parameters = processor->getFirstChildElement())
            line << " @" << juce::String (parameters->getDoubleAttribute ("x_pos"), 3) << ","
                 << juce::String (parameters->getDoubleAttribute ("y_pos"), 3);
        for (const auto* port : processor->getChildIterator())
            if (port->getTagName().startsWith ("port_"))
                for (int i = 0; i < port->getNumAttributes(); ++i)
                    line << " " << port->getTagName() << "." << port->getAttributeName (i) << "=" << port->getAttributeValue (i);
        line << "; ";
    }
    return line;
}

/** The board's dark grey shows on the editor's window: the plug-in's view is attached and painting. */
bool boardIsShown (unsigned long window)
{
    const auto image = ferrox::test::captureWindow (window);
    if (image.width < 600 || image.height < 200)
        return false;
    const auto p = image.at (500, 100);
    return std::abs (p.red - 0x2a) <= 3 && std::abs (p.green - 0x2a) <= 3 && std::abs (p.blue - 0x2a) <= 3;
}

struct Call
{
    double milliseconds = 0.0;
    juce::String graphRead;
};

/** Restores each state and reads one back, from a thread of the host's that holds the message-manager lock throughout. */
std::vector<std::pair<Call, Call>> restoreAndReadWhileHoldingTheLock (juce::AudioPluginInstance& plugin,
                                                                      const std::vector<juce::MemoryBlock>& states)
{
    std::vector<std::pair<Call, Call>> calls;
    std::atomic<bool> done { false };
    std::thread host ([&] {
        const juce::MessageManagerLock lock;
        for (const auto& state : states)
        {
            Call restore, read;
            auto start = juce::Time::getMillisecondCounterHiRes();
            plugin.setStateInformation (state.getData(), (int) state.getSize());
            restore.milliseconds = juce::Time::getMillisecondCounterHiRes() - start;

            juce::MemoryBlock saved;
            start = juce::Time::getMillisecondCounterHiRes();
            plugin.getStateInformation (saved);
            read.milliseconds = juce::Time::getMillisecondCounterHiRes() - start;
            read.graphRead = graphOf (saved);
            calls.emplace_back (restore, read);
        }
        done = true;
    });
    ferrox::test::runMessageLoopUntil ([&] { return done.load(); }, 60000);
    host.join();
    return calls;
}
} // namespace

int main (int argc, char* argv[])
{
    const ferrox::test::ProcessSandbox sandbox;
    if (argc != 2)
    {
        std::cerr << "usage: " << argv[0] << " <Thrum.vst3>\n";
        return 2;
    }
    if (ferrox::test::screenSize().width == 0)
    {
        std::cout << "no display: skipped\n";
        return 77;
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, juce::String::fromUTF8 (argv[1]));
    if (types.size() != 1)
    {
        std::cerr << "the bundle does not load\n";
        return 1;
    }
    juce::String error;
    auto plugin = format.createInstanceFromDescription (*types[0], sampleRate, blockSize, error);
    if (plugin == nullptr)
    {
        std::cerr << "no instance: " << error << "\n";
        return 1;
    }
    plugin->prepareToPlay (sampleRate, blockSize);

    juce::MemoryBlock initial;
    plugin->getStateInformation (initial);
    std::vector<juce::MemoryBlock> states;
    for (const auto* graph : graphs)
        states.push_back (ferrox::test::withGraph (initial, graph));
    // Twice over: the second round restores each graph over another one again.
    for (const auto* graph : graphs)
        states.push_back (ferrox::test::withGraph (initial, graph));
    for (const auto& state : states)
        check (graphOf (state).isNotEmpty(), "a test state holds no graph");

    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    check (editor != nullptr, "no editor");
    if (editor == nullptr)
        return 1;
    editor->setTopLeftPosition (0, 0);
    editor->addToDesktop (0);
    editor->setVisible (true);
    const auto window = (unsigned long) (juce::pointer_sized_uint) editor->getPeer()->getNativeHandle();
    check (ferrox::test::runMessageLoopUntil ([&] { return boardIsShown (window); }, 10000), "the editor does not show the board");

    const auto calls = restoreAndReadWhileHoldingTheLock (*plugin, states);
    for (size_t i = 0; i < calls.size(); ++i)
    {
        const auto& [restore, read] = calls[i];
        const auto expected = graphOf (states[i]);
        std::cout << "state " << i << ": restore " << juce::String (restore.milliseconds, 1) << " ms, read "
                  << juce::String (read.milliseconds, 1) << " ms, " << (read.graphRead == expected ? "matches" : "differs") << "\n";
        check (restore.milliseconds < promptCallMs, "restore " + juce::String ((int) i) + " took " + juce::String (restore.milliseconds, 1) + " ms");
        check (read.milliseconds < promptCallMs, "read " + juce::String ((int) i) + " took " + juce::String (read.milliseconds, 1) + " ms");
        check (read.graphRead == expected, "read " + juce::String ((int) i) + " gives\n  " + read.graphRead + "\nnot what was restored:\n  " + expected);
    }

    // Once the host lets go, the plug-in's own graph is the last one restored,
    // as its message thread reads it (and the board still shows).
    juce::MemoryBlock afterwards;
    plugin->getStateInformation (afterwards);
    check (graphOf (afterwards) == graphOf (states.back()),
           "once the lock is released the plug-in holds\n  " + graphOf (afterwards) + "\nnot the last state restored:\n  " + graphOf (states.back()));
    check (ferrox::test::runMessageLoopUntil ([&] { return boardIsShown (window); }, 10000), "the editor no longer shows the board");

    editor.reset();
    plugin->releaseResources();
    plugin.reset();
    std::cout << (failures == 0 ? "passed" : "FAILED") << "\n";
    return failures == 0 ? 0 : 1;
}
