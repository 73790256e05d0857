/*
 * Checks how a processor editor turns parameters, options and ports into controls, geometry,
 * colours and menu items. The tests share one pattern: shape a processor in the chain, open its
 * editor at a fixed size, act on the processor, the editor or the chain, and compare what the
 * editor shows with exact values. Setup has to come before the editor is constructed, since the
 * knob panel is inspected straight afterwards. Ports are also painted on their own into images,
 * and the settings menu is walked as data, so neither has to appear on screen.
 */
#include "EditorTestFixture.h"

#include <thrum/core/gui/ProcessorLNF.h>

using ferrox::test::EditorTest;
using ferrox::test::EditorTestProcessor;

namespace
{
using Rect = juce::Rectangle<int>;

/** The editor of a processor, at the default board size (its knob panel is 262 x 146). */
struct EditorUnderTest
{
    EditorUnderTest (BaseProcessor& processor, ProcessorChain& chain, ferrox::HostContextProvider& host)
        : editor (processor, chain, host)
    {
        // Sizing a component runs its layout at once, so bounds can be read as soon as this
        // constructor returns. The panel leaves margins of 4 at the left, right and bottom and 30
        // at the top: 4 + 262 + 4 = 270 and 30 + 146 + 4 = 180.
        editor.setSize (270, 180);
    }

    ProcessorEditor editor;
};

// Controls made by the board carry the parameter ID as component ID, while those made by a test
// factory here have just a name. Falling back to the name lets one list show both kinds in order.
juce::StringArray componentIDs (const auto& controls)
{
    juce::StringArray ids;
    for (auto* control : controls)
        ids.add (control->getComponentID().isNotEmpty() ? control->getComponentID() : control->getName());
    return ids;
}
} // namespace

TEST_F (EditorTest, EveryParameterKindGetsItsControl)
{
    struct Case
    {
        const char* layout;
        int sliders, boxes, buttons;
    };
    // "fcbf" mixes the kinds with a float at both ends, so controls must be sorted by kind and not
    // by position. The "" case still has the "on_off" parameter, which must not add to the counts.
    for (const auto& c : { Case { "", 0, 0, 0 }, Case { "f", 1, 0, 0 }, Case { "c", 0, 1, 0 }, Case { "b", 0, 0, 1 },
                           Case { "fcbf", 2, 1, 1 }, Case { "ffffffb", 6, 0, 1 } })
    {
        SCOPED_TRACE (c.layout);
        // Processors pile up in the chain from case to case under the same name. That does no harm
        // here, because the checks look at the editor of the newest one, which is destroyed at the
        // end of its round.
        auto* processor = add ("Proc", c.layout);
        EditorUnderTest e (*processor, chain, hostContext);
        auto& knobs = e.editor.getKnobs();

        EXPECT_EQ (knobs.getSliders().size(), c.sliders);
        EXPECT_EQ (knobs.getBoxes().size(), c.boxes);
        EXPECT_EQ (knobs.getButtons().size(), c.buttons);

        // "on_off" has the power button, never a control.
        for (auto* child : knobs.getChildren())
            EXPECT_NE (child->getComponentID(), "on_off");

        for (auto* slider : knobs.getSliders())
        {
            EXPECT_TRUE (slider->getName().startsWith ("Param "));
            EXPECT_EQ (slider->getTextBoxPosition(), juce::Slider::TextBoxBelow);
            EXPECT_NE (dynamic_cast<ModulatableSlider*> (slider), nullptr);
        }
        for (auto* box : knobs.getBoxes())
        {
            EXPECT_EQ (box->getNumItems(), 3);
            // JUCE keeps item ID 0 for "nothing selected", so IDs start at 1 while item indices
            // start at 0: "Three" has index 2 and ID 3.
            EXPECT_EQ (box->getItemId (0), 1);
            EXPECT_EQ (box->getItemText (2), "Three");
        }
        for (auto* button : knobs.getButtons())
        {
            EXPECT_TRUE (button->getClickingTogglesState());
            EXPECT_TRUE (button->getButtonText().startsWith ("Param "));
        }
    }
}

TEST_F (EditorTest, SkippedAndTakenOverParametersGetNoControl)
{
    auto* processor = add ("Proc", "ffff");
    processor->ui().paramIDsToSkip.add ("p0");
    // The factory is set before the editor exists, because the components it supplies decide which
    // controls the panel makes. The strings are component names: "p1__" inside a name claims "p1",
    // whereas "p2" without the two underscores claims nothing.
    processor->customFactory = [] (juce::OwnedArray<juce::Component>& components)
    {
        components.add (std::make_unique<juce::Component> ("takes p1__ over"));
        components.add (std::make_unique<juce::Component> ("mentions p2 only"));
        return false;
    };

    EditorUnderTest e (*processor, chain, hostContext);
    auto& knobs = e.editor.getKnobs();
    EXPECT_EQ (componentIDs (knobs.getSliders()), juce::StringArray ({ "p2", "p3" }));
    EXPECT_EQ (knobs.getCustomComponents().size(), 2);
    // The two remaining knobs, "p2" and "p3", plus the two custom components. Skipped and claimed
    // parameters do not count.
    EXPECT_EQ (knobs.getNumControls(), 4);
}

TEST_F (EditorTest, CustomSlidersAndBoxesJoinInFrontInOrderOrBehindReversed)
{
    for (const bool inFront : { true, false })
    {
        SCOPED_TRACE (inFront ? "in front" : "behind");
        auto* processor = add ("Proc", "f");
        // The flag is captured by value, so the factory does not depend on the loop variable. Its
        // return value tells the panel on which side of the parameter knobs the custom ones go.
        processor->customFactory = [inFront] (juce::OwnedArray<juce::Component>& components)
        {
            components.add (std::make_unique<juce::Slider> ("customA"));
            components.add (std::make_unique<juce::ComboBox> ("boxA"));
            components.add (std::make_unique<juce::Slider> ("customB"));
            // A label is neither a slider nor a combo box, so it must stay behind in the custom
            // component list when the other three have moved to the knob and box lists.
            components.add (std::make_unique<juce::Label> ("label", "text"));
            return inFront;
        };

        EditorUnderTest e (*processor, chain, hostContext);
        auto& knobs = e.editor.getKnobs();
        const auto sliders = componentIDs (knobs.getSliders());
        const auto boxes = componentIDs (knobs.getBoxes());
        if (inFront)
        {
            EXPECT_EQ (sliders, juce::StringArray ({ "customA", "customB", "p0" }));
            EXPECT_EQ (boxes, juce::StringArray ({ "boxA" }));
        }
        else
        {
            // Behind means the custom sliders are taken from last to first, so "customB" precedes
            // "customA". The one box shows no such reversal.
            EXPECT_EQ (sliders, juce::StringArray ({ "p0", "customB", "customA" }));
            EXPECT_EQ (boxes, juce::StringArray ({ "boxA" }));
        }
        // In front, the first slider is "customA", so this proves that the panel styles sliders it
        // did not make. Behind, it is the board's own "p0".
        EXPECT_EQ (knobs.getSliders()[0]->getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
        ASSERT_EQ (knobs.getCustomComponents().size(), 1);
        EXPECT_EQ (knobs.getCustomComponents()[0]->getName(), "label");
    }
}

TEST_F (EditorTest, KnobPanelLayoutFollowsTheNumberOfControls)
{
    struct Case
    {
        const char* layout;
        std::vector<Rect> sliders;
        std::vector<Rect> boxes;
        std::vector<Rect> buttons;
        int textBoxWidth, textBoxHeight;
    };

    // Rectangles are x, y, width, height inside the panel, listed per kind in parameter order. In
    // "fbf" the places follow each other without gaps: the first knob ends at 5 + 84 = 89, where
    // the second starts, and that one ends at 89 + 84 = 173, where the button starts. With six
    // sliders the knobs become columns 32 wide at steps of 36. A box list of one empty rectangle
    // expects a box with empty bounds, unlike an empty list, which expects no box.
    const std::vector<Case> cases {
        { "f", { { 66, 16, 124, 124 } }, {}, {}, 103, 20 },
        { "c", {}, { { 16, 58, 231, 31 } }, {}, 0, 0 },
        { "b", {}, {}, { { 66, 65, 124, 31 } }, 0, 0 },
        { "cf", { { 5, 16, 126, 126 } }, { { 131, 65, 121, 31 } }, {}, 100, 20 },
        { "fbf", { { 5, 31, 84, 84 }, { 89, 31, 84, 84 } }, {}, { { 173, 64, 79, 31 } }, 67, 20 },
        { "bcff", { { 0, 21, 81, 81 }, { 61, 42, 81, 81 } }, { { 117, 83, 81, 31 } }, { { 183, 93, 81, 31 } }, 66, 18 },
        { "fffff", { { 3, 36, 56, 56 }, { 55, 88, 56, 56 }, { 147, 88, 56, 56 }, { 196, 36, 56, 56 }, { 102, 16, 56, 56 } }, {}, {}, 46, 18 },
        { "ffffc", { { 0, 68, 75, 75 }, { 58, 16, 75, 75 }, { 116, 68, 75, 75 }, { 181, 68, 75, 75 } }, { { 146, 26, 91, 25 } }, {}, 65, 18 },
        { "ffffffc",
          { { 7, 16, 32, 130 }, { 43, 16, 32, 130 }, { 79, 16, 32, 130 }, { 115, 16, 32, 130 }, { 151, 16, 32, 130 }, { 187, 16, 32, 130 } },
          { {} },
          {},
          34,
          16 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.layout);
        auto* processor = add ("Proc", c.layout);
        EditorUnderTest e (*processor, chain, hostContext);
        auto& knobs = e.editor.getKnobs();
        // The expected positions hold for this panel size alone, so a different panel ends the
        // test here instead of failing at every control.
        ASSERT_EQ (knobs.getBounds(), Rect (4, 30, 262, 146));

        // The counts are asserted, not just expected, because the loops index the panel's lists by
        // the length of the expected ones.
        ASSERT_EQ ((size_t) knobs.getSliders().size(), c.sliders.size());
        for (size_t i = 0; i < c.sliders.size(); ++i)
        {
            auto* slider = knobs.getSliders()[(int) i];
            EXPECT_EQ (slider->getBounds(), c.sliders[i]) << "slider " << i;
            EXPECT_EQ (slider->getTextBoxWidth(), c.textBoxWidth);
            EXPECT_EQ (slider->getTextBoxHeight(), c.textBoxHeight);
            // Six sliders is the turning point: five in "fffff" are still rotary, six in "ffffffc"
            // are vertical faders.
            EXPECT_EQ (slider->getSliderStyle(), c.sliders.size() >= 6 ? juce::Slider::LinearVertical : juce::Slider::RotaryHorizontalVerticalDrag);
        }
        ASSERT_EQ ((size_t) knobs.getBoxes().size(), c.boxes.size());
        for (size_t i = 0; i < c.boxes.size(); ++i)
            EXPECT_EQ (knobs.getBoxes()[(int) i]->getBounds(), c.boxes[i]) << "box " << i; // 6+: boxes stay unplaced
        ASSERT_EQ ((size_t) knobs.getButtons().size(), c.buttons.size());
        for (size_t i = 0; i < c.buttons.size(); ++i)
            EXPECT_EQ (knobs.getButtons()[(int) i]->getBounds(), c.buttons[i]) << "button " << i;
    }
}

TEST_F (EditorTest, EmptyPanelPlacesAndDrawsNothing)
{
    auto* processor = add ("Proc");
    EditorUnderTest e (*processor, chain, hostContext);
    EXPECT_EQ (e.editor.getKnobs().getNumControls(), 0);
    EXPECT_EQ (e.editor.getKnobs().getNumChildComponents(), 0);

    // The panel paints no label: its snapshot stays fully transparent.
    const auto image = e.editor.getKnobs().createComponentSnapshot (e.editor.getKnobs().getLocalBounds(), false);
    // Sampling every third pixel both ways keeps this quick while still catching text or a filled
    // area. The assertion stops at the first painted pixel, which avoids a flood of failures.
    for (int y = 0; y < image.getHeight(); y += 3)
        for (int x = 0; x < image.getWidth(); x += 3)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0);
}

TEST_F (EditorTest, EditorLayoutPlacesButtonsOnlyForOrdinaryProcessors)
{
    // Two inputs and one output show the vertical spacing: on a height of 180 the port tops lie at
    // 45 and 135 for two ports and at 90 for one. Horizontally the ports straddle the edges, at
    // -15 on the left and 270 - 15 = 255 on the right.
    auto* processor = add ("Proc", "f", { PortType::Audio, PortType::Modulation }, { PortType::Level });
    EditorUnderTest e (*processor, chain, hostContext);
    EXPECT_EQ (e.editor.getSettingsButton().getBounds(), Rect (192, 3, 21, 21));
    EXPECT_EQ (e.editor.getPowerButton().getBounds(), Rect (216, 0, 27, 27));
    EXPECT_EQ (e.editor.getXButton().getBounds(), Rect (247, 4, 19, 19));
    EXPECT_EQ (e.editor.getInputPort (0)->getBounds(), Rect (-15, 45, 31, 31));
    EXPECT_EQ (e.editor.getInputPort (1)->getBounds(), Rect (-15, 135, 31, 31));
    EXPECT_EQ (e.editor.getOutputPort (0)->getBounds(), Rect (255, 90, 31, 31));
    // A port's location is its centre, given in editor coordinates: (270, 105), which lies exactly
    // on the right edge. The second argument selects the output side.
    EXPECT_EQ (e.editor.getPortLocation (0, false), juce::Point<int> (255 + 15, 90 + 15));
    EXPECT_EQ (e.editor.getInputPort (1)->getPortType(), PortType::Modulation);
    EXPECT_EQ (e.editor.getInputPort (0)->getName(), "Port");
    EXPECT_TRUE (e.editor.getSettingsButton().isVisible());

    // The casts give both pointers one type, which the braced list needs for its element type to
    // be deduced.
    for (auto* io : { static_cast<BaseProcessor*> (&chain.getInputProcessor()), static_cast<BaseProcessor*> (&chain.getOutputProcessor()) })
    {
        EditorUnderTest ioEditor (*io, chain, hostContext);
        EXPECT_TRUE (ioEditor.editor.getSettingsButton().getBounds().isEmpty());
        EXPECT_TRUE (ioEditor.editor.getPowerButton().getBounds().isEmpty());
        EXPECT_TRUE (ioEditor.editor.getXButton().getBounds().isEmpty());
        EXPECT_FALSE (ioEditor.editor.getSettingsButton().isVisible());
        // The graph's input processor feeds the chain, so its port is an output, and the output
        // processor has the opposite. The ports still need real bounds although the buttons have
        // none.
        const auto& ports = io == &chain.getInputProcessor() ? ioEditor.editor.getOutputPorts() : ioEditor.editor.getInputPorts();
        ASSERT_FALSE (ports.isEmpty());
        EXPECT_FALSE (ports[0]->getBounds().isEmpty());
    }
}

TEST_F (EditorTest, ContrastColourFollowsPerceivedBrightness)
{
    // Grey g has brightness g/255 exactly, since the weights add up to 1.
    struct Case
    {
        juce::Colour background;
        juce::Colour expected;
    };
    // The greys are neighbours on either side of one half, 128/255 and 127/255, so a small shift
    // of the threshold fails one of them. Pure red comes close too, at about 0.49, and still
    // counts as dark.
    for (const auto& c : { Case { juce::Colour (0xff808080), juce::Colours::black },  // 0.502
                           Case { juce::Colour (0xff7f7f7f), juce::Colours::white },  // 0.498
                           Case { juce::Colour (0xffffff00), juce::Colours::black },
                           Case { juce::Colour (0xff0000ff), juce::Colours::white },
                           Case { juce::Colour (0xffff0000), juce::Colours::white } }) // sqrt (0.241) < 0.5
        EXPECT_EQ (ProcessorEditor::getContrastColour (c.background), c.expected) << c.background.toString();
}

TEST_F (EditorTest, UIOptionsChangeRecolours)
{
    auto* processor = add ("Proc", "f");
    processor->ui().backgroundColour = juce::Colours::black;
    EditorUnderTest e (*processor, chain, hostContext);
    EXPECT_EQ (e.editor.getContrastColour(), juce::Colours::white);

    processor->ui().backgroundColour = juce::Colours::white;
    processor->ui().powerColour = juce::Colours::green;
    // The checks follow without running the message loop, so the recolouring has to be finished
    // when this call returns.
    processor->uiOptionsChanged();
    EXPECT_EQ (e.editor.getContrastColour(), juce::Colours::black);
    auto* slider = e.editor.getKnobs().getSliders()[0];
    EXPECT_EQ (slider->findColour (juce::Slider::thumbColourId), juce::Colours::green);
    EXPECT_EQ (slider->findColour (juce::Slider::textBoxTextColourId), juce::Colours::black);
    EXPECT_EQ (slider->findColour (juce::Slider::textBoxHighlightColourId), juce::Colours::green.withAlpha ((juce::uint8) 140));
}

TEST_F (EditorTest, PowerButtonEnablesTheKnobPanel)
{
    auto* processor = add ("Proc", "f");
    EditorUnderTest e (*processor, chain, hostContext);
    EXPECT_TRUE (e.editor.getKnobs().isEnabled());

    auto* onOff = processor->getVTS().getParameter ("on_off");
    onOff->setValueNotifyingHost (0.0f);
    // The change may reach the panel through the message loop, so the test pumps it until the
    // panel reacts or the wait runs out. The wait does not report a timeout here, which is why the
    // state is checked again below.
    ferrox::test::runMessageLoopUntil ([&] { return ! e.editor.getKnobs().isEnabled(); }, 10000);
    EXPECT_FALSE (e.editor.getPowerButton().getButton().getToggleState());
    EXPECT_FALSE (e.editor.getKnobs().isEnabled());

    onOff->setValueNotifyingHost (1.0f);
    ferrox::test::runMessageLoopUntil ([&] { return e.editor.getKnobs().isEnabled(); }, 10000);
    EXPECT_TRUE (e.editor.getKnobs().isEnabled());

    // The inner button sits centred at 60 % of the smaller side.
    EXPECT_EQ (e.editor.getPowerButton().getButton().getBounds(), Rect (27 / 2 - 8, 27 / 2 - 8, 16, 16));
}

TEST_F (EditorTest, PortTiedControlsFollowTheirInputs)
{
    auto* processor = add ("Proc", "ffb", { PortType::Audio, PortType::Modulation });
    // The three parameters cover the three relations to port 1: "p0" is replaced by it, "p2" needs
    // it, and "p1" has no tie and must stay enabled. The maps are filled before the editor is
    // built so that its resting state reflects them.
    processor->modulatedBy()[1] = { "p0" };
    processor->needsPort()[1] = { "p2" };
    EditorUnderTest e (*processor, chain, hostContext);
    auto& knobs = e.editor.getKnobs();
    const auto enabled = [&] (const juce::String& id)
    {
        for (auto* child : knobs.getChildren())
            if (child->getComponentID() == id)
                return child->isEnabled();
        // Returning false alone would let a missing control pass the checks that expect a greyed
        // one, so the lookup also records a failure.
        ADD_FAILURE() << "no control " << id;
        return false;
    };

    // At rest: what the port would replace is live, what needs the port is greyed.
    EXPECT_TRUE (enabled ("p0"));
    EXPECT_FALSE (enabled ("p2"));

    // Called directly, without a cable in the chain, so this covers the switching of controls and
    // not how connections are noticed.
    e.editor.toggleParamsForInputPort (1, true);
    EXPECT_FALSE (enabled ("p0"));
    EXPECT_TRUE (enabled ("p1"));
    EXPECT_TRUE (enabled ("p2"));

    // A port without an entry changes nothing.
    e.editor.toggleParamsForInputPort (0, false);
    EXPECT_FALSE (enabled ("p0"));

    e.editor.toggleParamsForInputPort (1, false);
    EXPECT_TRUE (enabled ("p0"));
    EXPECT_FALSE (enabled ("p2"));
}

TEST_F (EditorTest, OutputPortStaysConnectedWhileAnotherCableLeavesIt)
{
    auto* source = add ("Source");
    auto* a = add ("A");
    auto* b = add ("B");
    EditorUnderTest sourceEditor (*source, chain, hostContext);
    EditorUnderTest aEditor (*a, chain, hostContext);

    // Two cables leave the same output port of the source, each going to the first input of its
    // own target.
    const ConnectionInfo toA { source, 0, a, 0 }, toB { source, 0, b, 0 };
    chain.addConnection (toA);
    chain.addConnection (toB);
    ProcessorEditor::setConnectionStatus (&sourceEditor.editor, &aEditor.editor, toA, true);
    EXPECT_TRUE (sourceEditor.editor.getOutputPort (0)->getConnectionStatus());
    EXPECT_TRUE (aEditor.editor.getInputPort (0)->getConnectionStatus());

    chain.removeConnection (toA);
    // The chain is updated first, and the order matters: the output port may go dark just when no
    // cable is left on it, and here the cable to B still is. The input of A had one cable and goes
    // dark at once.
    ProcessorEditor::setConnectionStatus (&sourceEditor.editor, &aEditor.editor, toA, false);
    EXPECT_TRUE (sourceEditor.editor.getOutputPort (0)->getConnectionStatus());
    EXPECT_FALSE (aEditor.editor.getInputPort (0)->getConnectionStatus());

    chain.removeConnection (toB);
    // B has no editor in this test, so the end editor is null and the source's side must still be
    // updated.
    ProcessorEditor::setConnectionStatus (&sourceEditor.editor, nullptr, toB, false);
    EXPECT_FALSE (sourceEditor.editor.getOutputPort (0)->getConnectionStatus());
}

TEST_F (EditorTest, PortColoursByType)
{
    EXPECT_EQ (Port::getPortTypeColour (PortType::Modulation, true), juce::Colour (0xff663399));
    EXPECT_EQ (Port::getPortTypeColour (PortType::Level, false), juce::Colour (0xffff4500));
    EXPECT_EQ (Port::getPortTypeColour (PortType::Audio, true), juce::Colour (0xff000000));
    EXPECT_EQ (Port::getPortTypeColour (PortType::Audio, false), juce::Colour (0xff555555));

    // Painted: an unconnected port is a disc of its type colour, ringed in light grey.
    const juce::Colour background (0xff20a0f0);
    // The last argument marks an input. The port is painted into an image with no editor or window
    // around it, and its size of 31 puts the centre pixel at (15, 15).
    Port port (background, PortType::Modulation, true);
    port.setSize (31, 31);
    auto image = port.createComponentSnapshot (port.getLocalBounds(), false);
    EXPECT_EQ (image.getPixelAt (15, 15), juce::Colour (0xff663399));

    // Connected: the crescent lies on the half that shows on the editor (the
    // right half of an input, which sticks out past the editor's left edge),
    // the processor colour on the other half.
    port.setConnectionStatus (true);
    // The earlier image is a copy of the unconnected look, so a new one is taken after the status
    // change. Pixels 27 and 4 lie well inside the right and left halves, about 12 from the centre.
    image = port.createComponentSnapshot (port.getLocalBounds(), false);
    EXPECT_EQ (image.getPixelAt (27, 15), juce::Colour (0xff663399));
    EXPECT_EQ (image.getPixelAt (4, 15), background);

    // An output sticks out past the right edge, so the halves swap: the type colour is expected at
    // x = 4 and the processor colour at x = 27.
    Port output (background, PortType::Level, false);
    output.setSize (31, 31);
    output.setConnectionStatus (true);
    image = output.createComponentSnapshot (output.getLocalBounds(), false);
    EXPECT_EQ (image.getPixelAt (4, 15), juce::Colour (0xffff4500));
    EXPECT_EQ (image.getPixelAt (27, 15), background);
}

namespace
{
struct MenuEntry
{
    juce::String path;
    bool enabled;
    int id;
};

// Flattens a menu depth first into paths such as "Replace/Drive/Alpha". Submenus contribute their
// contents and no entry of their own, so an empty submenu leaves no trace in the list.
void collect (const juce::PopupMenu& menu, const juce::String& prefix, std::vector<MenuEntry>& entries)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSeparator || item.isSectionHeader)
            continue;
        const auto path = prefix + item.text;
        if (item.subMenu != nullptr)
            collect (*item.subMenu, path + "/", entries);
        else
            entries.push_back ({ path, item.isEnabled, item.itemID });
    }
}
} // namespace

TEST_F (EditorTest, ReplaceMenuListsTypesWithTheSamePortCounts)
{
    // The last two arguments are input and output counts. "Delta", with one input and two outputs,
    // matches none of the cases and so must not be offered. "Proc" shares its name with the
    // processor under test, which is how its own type is recognised.
    registerType ("Alpha", ProcessorCategory::Drive, 1, 1);
    registerType ("Beta", ProcessorCategory::Drive, 1, 1);
    registerType ("Gamma", ProcessorCategory::Tone, 2, 1);
    registerType ("Delta", ProcessorCategory::Utility, 1, 2);
    registerType ("Proc", ProcessorCategory::Other, 1, 1);
    registerType ("Zeta", ProcessorCategory::Other, 1, 1);

    struct Case
    {
        PortTypeList inputs, outputs;
        std::vector<juce::String> expectedReplace;
    };
    // "Nothing" is expected just for the processor with one input and one output. With three
    // inputs no registered type fits, so the expected list is empty.
    const std::vector<Case> cases {
        { { PortType::Audio }, { PortType::Audio }, { "Replace/Nothing", "Replace/Drive/Alpha", "Replace/Drive/Beta", "Replace/Other/Proc", "Replace/Other/Zeta" } },
        { PortTypeList::uniform (2, PortType::Audio), { PortType::Audio }, { "Replace/Tone/Gamma" } },
        { PortTypeList::uniform (3, PortType::Audio), { PortType::Audio }, {} },
    };

    for (const auto& c : cases)
    {
        auto* processor = add ("Proc", "f", c.inputs, c.outputs);
        EditorUnderTest e (*processor, chain, hostContext);
        juce::PopupMenu menu;
        juce::PopupMenu::Options options;
        e.editor.processorSettingsCallback (menu, options);
        EXPECT_EQ (options.getStandardItemHeight(), 27);

        std::vector<MenuEntry> entries;
        collect (menu, {}, entries);
        std::vector<juce::String> replace, others;
        // The conditional picks one of the two vectors by reference, so each path lands in exactly
        // one list and an unexpected item outside the submenu shows up in the second.
        for (const auto& entry : entries)
            (entry.path.startsWith ("Replace/") ? replace : others).push_back (entry.path);

        EXPECT_EQ (replace, c.expectedReplace);
        EXPECT_EQ (others, (std::vector<juce::String> { "Reset", "Duplicate", "Info" }));

        for (const auto& entry : entries)
        {
            if (entry.path == "Replace/Other/Proc")
                EXPECT_FALSE (entry.enabled); // its own type
            else
                EXPECT_TRUE (entry.enabled) << entry.path;
            if (entry.path == "Replace/Nothing")
                EXPECT_EQ (entry.id, 101);
        }
    }
}

TEST_F (EditorTest, MenuItemsResetReplaceDuplicateAndInfo)
{
    registerType ("Alpha", ProcessorCategory::Drive, 1, 1);
    auto* processor = add ("Proc", "fb");
    // This cable gives the replacement at the end something to take over.
    chain.addConnection ({ &chain.getInputProcessor(), 0, processor, 0 });
    EditorUnderTest e (*processor, chain, hostContext);

    juce::PopupMenu menu;
    juce::PopupMenu::Options options;
    e.editor.processorSettingsCallback (menu, options);

    int duplicates = 0, infos = 0;
    // Adding the comparison counts a signal only when it carries this very editor, so a wrong
    // sender leaves the count at 0. The next handler does the same for the processor.
    e.editor.duplicateRequest.connect ([&] (const ProcessorEditor& editor) { duplicates += &editor == &e.editor; });
    e.editor.showInfoRequest.connect ([&] (const BaseProcessor& p) { infos += &p == processor; });

    // Finds an item by its path and calls its action directly, so no menu has to be opened and no
    // choice awaited. The same menu serves all the calls below.
    const auto run = [&menu] (const juce::String& path)
    {
        // A lambda cannot name itself while its type is being deduced, so the recursion goes
        // through a std::function captured by reference.
        std::function<bool (const juce::PopupMenu&, const juce::String&)> find = [&] (const juce::PopupMenu& m, const juce::String& prefix)
        {
            for (juce::PopupMenu::MenuItemIterator it (m); it.next();)
            {
                auto& item = it.getItem();
                if (item.subMenu != nullptr && find (*item.subMenu, prefix + item.text + "/"))
                    return true;
                if (prefix + item.text == path && item.action != nullptr)
                {
                    item.action();
                    return true;
                }
            }
            return false;
        };
        // A failed assertion returns from this helper and not from the test, so the steps after it
        // still run.
        ASSERT_TRUE (find (menu, {})) << path;
    };

    auto& vts = processor->getVTS();
    // These values are normalised to 0..1, and each differs from its default, so a reset that does
    // nothing would be noticed.
    vts.getParameter ("p0")->setValueNotifyingHost (0.9f);
    vts.getParameter ("p1")->setValueNotifyingHost (1.0f);
    vts.getParameter ("on_off")->setValueNotifyingHost (0.0f);
    run ("Reset");
    EXPECT_FLOAT_EQ (vts.getParameter ("p0")->getValue(), vts.getParameter ("p0")->getDefaultValue());
    EXPECT_EQ (vts.getParameter ("p1")->getValue(), 0.0f);
    EXPECT_EQ (vts.getParameter ("on_off")->getValue(), 0.0f); // the power switch keeps its state

    run ("Duplicate");
    run ("Info");
    EXPECT_EQ (duplicates, 1);
    EXPECT_EQ (infos, 1);

    // Replacing moves the cable to the new processor, in one undo step.
    run ("Replace/Drive/Alpha");
    // Replacement runs last because it takes the original processor out of the chain, so from here
    // on the checks go through the chain. The count of 1 also shows that the graph's own input and
    // output processors are not in this list.
    ASSERT_EQ (chain.getProcessors().size(), 1u);
    auto* replacement = chain.getProcessors()[0].get();
    EXPECT_EQ (replacement->getName(), "Alpha");
    EXPECT_TRUE (replacement->isInputConnected (0));
}
