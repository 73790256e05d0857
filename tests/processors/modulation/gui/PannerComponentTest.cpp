#include <processors/modulation/ModulationTestSupport.h>

#include <thrum/processors/modulation/Panner.h>

#include <core/gui/HostContextTestHelpers.h>
#include <support/MessageLoop.h>

namespace
{
/** Panner's two combined pan controls in an editor with the plug-in's own host-context provider. */
struct PanSliderTest : ::testing::Test
{
    PanSliderTest()
    {
        editor.setHostContext (&host);
        EXPECT_TRUE (processor.getCustomComponents (components, provider)); // placed ahead of the knobs
        EXPECT_EQ (components.size(), 2);
        for (auto* c : components)
            panel.addChildComponent (c);
    }

    ~PanSliderTest() override
    {
        components.clear();
        plugin.unbindAll();
        editor.setHostContext (nullptr);
    }

    void setStereoMode (int index)
    {
        auto* mode = processor.getVTS().getParameter ("stereo_mode");
        mode->setValueNotifyingHost (mode->convertTo0to1 ((float) index));
    }

    /** Runs one block with an input of numChannels, which sets the stereo-input flag. */
    void runBlock (int numChannels)
    {
        bench.process (bench.makeInputs (ferrox::test::TestSignal::Sine, numChannels, 64));
    }

    /** The value of the one knob a control shows, or "" when it shows none or both. */
    static juce::String shownKnob (juce::Component& control)
    {
        juce::String shown;
        auto count = 0;
        for (auto* child : control.getChildren())
            if (auto* slider = dynamic_cast<juce::Slider*> (child); slider != nullptr && slider->isVisible())
            {
                ++count;
                shown = juce::String (slider->getValue());
            }
        return count == 1 ? shown : juce::String();
    }

    std::shared_ptr<ferrox::LNFAllocator> lookAndFeels = ferrox::getSharedLNFAllocator();
    ferrox::test::PluginWithForwarding plugin;
    ferrox::test::OverlayEditor editor { plugin };
    ferrox::test::FakeHostContext host;
    HostContextProvider provider { plugin, editor, plugin.vts, plugin.forwardingParameters };
    ferrox::test::ProcessorBench bench { "Panner", 48000.0, 64 };
    Panner& processor = bench.processorAs<Panner>();
    juce::Component panel;
    juce::OwnedArray<juce::Component> components;
};
} // namespace

TEST_F (PanSliderTest, StandForTheirParametersAndAreLabelledOnceShown)
{
    EXPECT_EQ (components[0]->getName(), "main_pan__left_pan__");
    EXPECT_EQ (components[1]->getName(), "stereo_width__right_pan__");

    for (auto* c : components)
        c->setVisible (true);
    EXPECT_EQ (components[0]->getName(), "Pan");
    EXPECT_EQ (components[1]->getName(), "Width");
    EXPECT_EQ (shownKnob (*components[0]), "0"); // "main_pan" at 0
    EXPECT_EQ (shownKnob (*components[1]), "1"); // "stereo_width" at 1
}

TEST_F (PanSliderTest, SwapWithTheStereoModeAndTheStereoInput)
{
    for (auto* c : components)
        c->setVisible (true);

    // Stereo input (the flag starts set): "Dual" shows left and right pan.
    setStereoMode (1);
    EXPECT_EQ (components[0]->getName(), "Left Pan");
    EXPECT_EQ (components[1]->getName(), "Right Pan");
    EXPECT_EQ (shownKnob (*components[0]), "-1");
    EXPECT_EQ (shownKnob (*components[1]), "1");

    setStereoMode (0);
    EXPECT_EQ (components[0]->getName(), "Pan");
    EXPECT_EQ (components[1]->getName(), "Width");

    // A mono input: the first control keeps "Pan" even in "Dual", the
    // second shows "Right Pan" but is disabled within its 100 ms poll.
    runBlock (1);
    EXPECT_FALSE (processor.getStereoInputFlag().load());
    setStereoMode (1);
    EXPECT_EQ (components[0]->getName(), "Pan");
    EXPECT_EQ (components[1]->getName(), "Right Pan");
    EXPECT_TRUE (ferrox::test::runMessageLoopUntil ([this] { return ! components[1]->isEnabled(); }, 2000));
    EXPECT_TRUE (components[0]->isEnabled());

    // Back to stereo: enabled again, and the first control follows once its rule runs.
    runBlock (2);
    EXPECT_TRUE (ferrox::test::runMessageLoopUntil ([this] { return components[1]->isEnabled(); }, 2000));
    components[0]->setVisible (false);
    components[0]->setVisible (true);
    EXPECT_EQ (components[0]->getName(), "Left Pan");
}
