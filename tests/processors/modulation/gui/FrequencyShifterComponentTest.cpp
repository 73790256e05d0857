#include <processors/modulation/ModulationTestSupport.h>

#include <thrum/processors/modulation/FrequencyShifter.h>

#include <core/gui/HostContextTestHelpers.h>

using namespace modulation_test;

namespace
{
/** Laser Trem's spread knob in an editor with the plug-in's own host-context provider, as the board builds it. */
struct SpreadControlTest : ::testing::Test
{
    SpreadControlTest()
    {
        editor.setHostContext (&host);
        EXPECT_FALSE (processor.getCustomComponents (components, provider));
        EXPECT_EQ (components.size(), 1);
        control = dynamic_cast<SpreadControl*> (components.getFirst());
        if (control == nullptr)
            throw std::runtime_error ("expected a SpreadControl");
        panel.addChildComponent (control);
    }

    ~SpreadControlTest() override
    {
        components.clear();
        plugin.unbindAll();
        editor.setHostContext (nullptr);
    }

    void setMode (int index)
    {
        auto* mode = processor.getVTS().getParameter ("mode");
        mode->setValueNotifyingHost (mode->convertTo0to1 ((float) index));
    }

    std::shared_ptr<ferrox::LNFAllocator> lookAndFeels = ferrox::getSharedLNFAllocator();
    ferrox::test::PluginWithForwarding plugin;
    ferrox::test::OverlayEditor editor { plugin };
    ferrox::test::FakeHostContext host;
    HostContextProvider provider { plugin, editor, plugin.vts, plugin.forwardingParameters };
    juce::UndoManager undoManager;
    FrequencyShifter processor { &undoManager };
    juce::Component panel;
    juce::OwnedArray<juce::Component> components;
    SpreadControl* control = nullptr;
};
} // namespace

TEST_F (SpreadControlTest, StandsForTheSpreadKnobAndIsLabelledOnceShown)
{
    // The board leaves out the standard knob of "spread" for it...
    EXPECT_EQ (control->getName(), "spread__");
    EXPECT_EQ (control->getValue(), 0.5);

    // ...and once placed it carries the parameter's name as its label.
    control->setVisible (true);
    EXPECT_EQ (control->getName(), "Spread");
}

TEST_F (SpreadControlTest, WorksOnlyInSpreadMode)
{
    control->setVisible (true);
    EXPECT_FALSE (control->isEnabled()); // Plain by default: visible, greyed

    for (const auto& [mode, enabled] : { std::pair { 2, true }, std::pair { 1, false }, std::pair { 2, true }, std::pair { 0, false } })
    {
        SCOPED_TRACE (mode);
        setMode (mode);
        EXPECT_EQ (control->isEnabled(), enabled);
        EXPECT_TRUE (control->isVisible());
    }

    // A mode set while the editor was closed is picked up when the control is shown.
    control->setVisible (false);
    setMode (2);
    control->setVisible (true);
    EXPECT_TRUE (control->isEnabled());

    // Turning the knob moves the parameter.
    control->setValue (-0.25, juce::sendNotificationSync);
    EXPECT_NEAR (processor.getVTS().getParameter ("spread")->convertFrom0to1 (processor.getVTS().getParameter ("spread")->getValue()), -0.25f, 1.0e-6f);
}
