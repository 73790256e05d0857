/*
 * Drives BaseProcessor through small test processors and checks what it does around their audio
 * routine: bypass, port metering, applying circuit edits, saving and restoring state, and building
 * the popup menu. Processing tests prepare a processor and then hand it blocks; the CallLog or the
 * recorded setter values show whether, and how often, something ran. State tests pass XML from
 * toXML, or built by hand, into fromXML and read the outcome back from the processor. The log and
 * the undo manager are declared before the processors that refer to them, so they outlive them.
 */
#include "GraphTestProcessor.h"

#include <limits>

using ferrox::test::CallLog;
using ferrox::test::TestProcessor;

namespace
{
/** A processor with a two-quantity circuit whose setters record what reached the circuit. */
class CircuitProcessor : public TestProcessor
{
public:
    explicit CircuitProcessor (CallLog& callLog) : TestProcessor ("Circuit", callLog)
    {
        netlist = std::make_unique<netlist::CircuitQuantityList>();
        // The numbers are default, minimum and maximum, as the restore tests rely on. The setters
        // capture this, so the processor must stay at its address while the netlist can call them.
        netlist->quantities.emplace_back (4.7e3f, 100.0f, 1.0e6f, netlist::CircuitQuantity::Type::Resistance, "R1",
                                          [this] (const netlist::CircuitQuantity& q) { appliedR1.push_back (q.value.load()); });
        netlist->quantities.emplace_back (47.0e-9f, 1.0e-9f, 1.0e-6f, netlist::CircuitQuantity::Type::Capacitance, "C1",
                                          [this] (const netlist::CircuitQuantity& q) { appliedC1.push_back (q.value.load()); });
    }

    // Indices follow the order of emplacement: 0 is R1 and 1 is C1. There is no range check.
    netlist::CircuitQuantity& quantity (int index) { return netlist->quantities[(size_t) index]; }

    // One entry per setter call, oldest first, so the size tells how often a value was applied and
    // back() gives the latest.
    std::vector<float> appliedR1, appliedC1;
};

/** A processor with popup-menu toggles, one of which an input port's signal replaces. */
class PopupProcessor : public BaseProcessor
{
public:
    PopupProcessor() : BaseProcessor ("Popup", makeLayout(), { PortType::Audio, PortType::Modulation }, { PortType::Audio }, nullptr)
    {
        addPopupMenuParameter ("shape");
        // A repeated ID must not give a second entry: the popup test expects "shape" once.
        addPopupMenuParameter ("shape");
        addPopupMenuParameter ("invert");
        // The key is the input port index; 1 is the Modulation input, whose cable greys the
        // "shape" items.
        disabledWhenConnected[1] = juce::StringArray { "shape" };
    }

    ProcessorCategory getCategory() const override { return ProcessorCategory::Utility; }
    void prepare (double, int) override {}
    void processAudio (juce::AudioBuffer<float>&) override {}

private:
    // Static because the result is an argument to the base constructor, before this object's own
    // part exists. "shape" starts at index 1, so "Square" is the current choice in the menu test.
    static ParameterList makeLayout()
    {
        ParameterList params;
        createOnOffParameter (params, true);
        params.push_back (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "shape", 0 }, "Shape", juce::StringArray { "Sine", "Square" }, 1));
        params.push_back (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "invert", 0 }, "Invert", false));
        return params;
    }
};

// Copies the top-level items, separators included, so they can be inspected apart from the menu.
// Submenus are not entered.
std::vector<juce::PopupMenu::Item> menuItems (const juce::PopupMenu& menu)
{
    std::vector<juce::PopupMenu::Item> items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        items.push_back (it.getItem());
    return items;
}

// Named apart from the BaseProcessor suite because googletest does not allow TEST and TEST_F to
// share one suite name.
class BaseProcessorTest : public ferrox::test::GraphTest
{
};
} // namespace

namespace
{
/** The threads of this process now. */
int countThreads()
{
    // Linux keeps one directory per thread here, so the count depends on procfs being available.
    return juce::File ("/proc/self/task").getNumberOfChildFiles (juce::File::findDirectories);
}

/** The thread count once it has settled at the expected one (an ended thread leaves a moment later), or the last one seen. */
int countThreadsSettlingAt (int expected)
{
    // Waits at most about a second (100 x 10 ms) and not at all if the count already matches.
    for (int tries = 0; tries < 100 && countThreads() != expected; ++tries)
        juce::Thread::sleep (10);
    return countThreads();
}
} // namespace

TEST (BaseProcessor, OnlyProcessorsThatConvolveShareTheLoaderThread)
{
    // A board of processors without a convolution (a host's throwaway
    // instance with the empty Default board) starts and stops no thread.
    CallLog log;
    // Taken before the processors exist; later counts are compared with it because the test
    // process may already run other threads.
    const auto before = countThreads();
    {
        TestProcessor first ("Effect", log), second ("Effect", log);
        EXPECT_EQ (countThreads(), before);

        // Processors that convolve share one queue, which lives while any of them does.
        auto& queue = first.getConvolutionMessageQueue();
        // Asking again, from either processor, must give the same queue and start no further
        // thread, hence exactly one more than before.
        EXPECT_EQ (&second.getConvolutionMessageQueue(), &queue);
        EXPECT_EQ (&first.getConvolutionMessageQueue(), &queue);
        EXPECT_EQ (countThreads(), before + 1);
    }
    // The inner scope has destroyed both processors, the queue's users, so its thread must end
    // too.
    EXPECT_EQ (countThreadsSettlingAt (before), before);
}

TEST (BaseProcessor, OnOffAtZeroOfEitherSignSelectsTheBypassWhichPassesTheBufferUnchanged)
{
    CallLog log;
    TestProcessor processor ("Effect", log);
    processor.prepareProcessing (48000.0, 8);
    // Storing into the raw value skips the parameter's own conversion, so negative zero and a
    // denormal reach the processor exactly as written.
    auto* onOff = processor.getVTS().getRawParameterValue ("on_off");

    juce::AudioBuffer<float> buffer (1, 8);
    // The two zeros compare equal but differ in their sign bit, so a test on the bits would take
    // -0.0f for "on".
    for (const auto value : { 0.0f, -0.0f })
    {
        buffer.clear();
        *onOff = value;
        processor.processAudioBlock (buffer);
        // Bypass shows in two ways: the audio routine was not logged, and its offset of 1.0 was
        // not added to the silent buffer.
        EXPECT_TRUE (log.empty());
        EXPECT_EQ (buffer.getMagnitude (0, 0, 8), 0.0f);
    }

    *onOff = std::numeric_limits<float>::denorm_min();
    // The smallest positive float is still not zero, so the routine must run once.
    processor.processAudioBlock (buffer);
    EXPECT_EQ (log.size(), 1u);
}

TEST (BaseProcessor, HasOneLevelEntryPerInputAndAlwaysAnOutputSlot)
{
    CallLog log;
    TestProcessor generator ("Generator", log, PortTypeList::none(), { PortType::Audio });
    TestProcessor analyser ("Analyser", log, { PortType::Audio, PortType::Level }, PortTypeList::none());

    EXPECT_EQ (generator.getNumInputs(), 0);
    EXPECT_EQ (analyser.getNumOutputs(), 0);
    // Asking for output 0 is allowed even without output ports; it gives null rather than reading
    // out of range.
    EXPECT_EQ (analyser.getOutputBuffer (0), nullptr);
    EXPECT_EQ (analyser.getPortName (1, true), "Level Input");
    EXPECT_EQ (generator.getPortName (0, false), "Audio Output");
    // A port index past the end gives an empty name.
    EXPECT_EQ (generator.getPortName (3, false), juce::String());
}

TEST (BaseProcessor, PortMetersFollowTheBlocksLevelWithTheirTimeConstants)
{
    CallLog log;
    TestProcessor processor ("Effect", log);
    // Without this the routine would add 1.0 to the reused buffer, and later blocks would no
    // longer be a constant 0.5.
    processor.readOnly = true;
    constexpr double sampleRate = 48000.0;
    processor.prepareProcessing (sampleRate, 480);
    EXPECT_EQ (processor.getInputLevelDB (0), -100.0f);

    processor.setPortMagnitudesOn (true);
    juce::AudioBuffer<float> buffer (2, 480);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.5f, 480);

    // A constant 0.5 is -6.02 dB. From the detector's 0 dB, rising, the first
    // step uses the 15 ms attack and the level then falls with the 150 ms release.
    processor.processAudioBlock (buffer);
    const auto target = 20.0 * std::log10 (0.5);
    const auto attack = 1.0 - std::exp (-1000.0 / (15.0 * sampleRate));
    const auto release = 1.0 - std::exp (-1000.0 / (150.0 * sampleRate));
    // The detector steps once per sample. The first step leaves it at target x attack, about
    // -0.008 dB; each later step closes the fraction "release" of the remaining gap. That gives
    // about -0.395 dB after 480 steps and -0.758 dB after 960.
    const auto levelAfter = [&] (double steps) { return (float) (target - (target - target * attack) * std::pow (1.0 - release, steps - 1.0)); };
    EXPECT_NEAR (processor.getInputLevelDB (0), levelAfter (480.0), 1.0e-3f);

    // Zero samples publish 0 dB and leave the detector as it was.
    juce::AudioBuffer<float> empty (2, 0);
    processor.processAudioBlock (empty);
    EXPECT_EQ (processor.getInputLevelDB (0), 0.0f);
    processor.processAudioBlock (buffer);
    // 960 steps are the two full blocks together; the empty block between them must add none.
    EXPECT_NEAR (processor.getInputLevelDB (0), levelAfter (960.0), 1.0e-3f);

    // Switched off, nothing is measured and the meter reads -100 dB.
    processor.setPortMagnitudesOn (false);
    processor.processAudioBlock (buffer);
    EXPECT_EQ (processor.getInputLevelDB (0), -100.0f);
}

TEST (BaseProcessor, AClearedOrSilentInputFallsTowardsTheFloor)
{
    CallLog log;
    TestProcessor processor ("Effect", log);
    processor.prepareProcessing (48000.0, 4800);
    processor.setPortMagnitudesOn (true);

    juce::AudioBuffer<float> buffer (1, 4800);
    buffer.clear();
    processor.processAudioBlock (buffer);

    // One attack step, then 100 ms of release towards -100 dB.
    const auto attack = 1.0 - std::exp (-1000.0 / (15.0 * 48000.0));
    const auto release = 1.0 - std::exp (-1000.0 / (150.0 * 48000.0));
    // Silence counts as -100 dB, not minus infinity. The first step reaches about -0.14 dB, and
    // the remaining 4799 shrink the gap to the floor to about 51.3 dB, so the meter reads about
    // -48.7 dB.
    const auto expected = (float) (-100.0 + (100.0 - 100.0 * attack) * std::pow (1.0 - release, 4799.0));
    EXPECT_NEAR (processor.getInputLevelDB (0), expected, 0.01f);
}

TEST (BaseProcessor, MultiInputProcessorsMeasureEachInputBuffer)
{
    CallLog log;
    TestProcessor mixer ("Mixer", log, { PortType::Audio, PortType::Audio }, { PortType::Audio });
    mixer.prepareProcessing (48000.0, 64);
    mixer.setPortMagnitudesOn (true);
    // Full scale is 0 dB, so this meter stays up while the silent input's falls. The block passed
    // in below is silent too, so a higher reading can come only from this input's own buffer.
    juce::FloatVectorOperations::fill (mixer.getInputBuffer (1).getWritePointer (0), 1.0f, 64);

    juce::AudioBuffer<float> block (2, 64);
    block.clear();
    mixer.processAudioBlock (block);

    EXPECT_LT (mixer.getInputLevelDB (0), mixer.getInputLevelDB (1));
}

TEST (BaseProcessor, AppliesPendingCircuitEditsBeforeTheBlock)
{
    CallLog log;
    CircuitProcessor processor (log);
    processor.prepareProcessing (48000.0, 8);
    juce::AudioBuffer<float> buffer (1, 8);

    processor.quantity (0).value = 10.0e3f;
    // The flag, not the changed value, requests the update, so it is set after the value is in
    // place.
    processor.quantity (0).needsUpdate = true;
    processor.processAudioBlock (buffer);
    // The second block finds the flag cleared and must not call the setter again, which is why one
    // entry is expected below.
    processor.processAudioBlock (buffer);

    EXPECT_EQ (processor.appliedR1, std::vector<float> { 10.0e3f });
    EXPECT_TRUE (processor.appliedC1.empty());
    EXPECT_FALSE (processor.quantity (0).needsUpdate.load());
}

TEST (BaseProcessor, StateRoundTripsParametersPositionSlotAndCircuitValues)
{
    CallLog log;
    CircuitProcessor source (log);
    source.setPosition ({ 12.5f, 40.0f });
    source.setForwardingParamsSlotIndex (3);
    // No update is flagged here: saving must take the quantity's current value, whether or not it
    // has reached the circuit.
    source.quantity (1).value = 100.0e-9f;
    source.getVTS().getParameter ("on_off")->setValueNotifyingHost (0.0f);

    const auto xml = source.toXML();
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "Parameters");
    ASSERT_NE (xml->getChildByName ("circuit_elements"), nullptr);

    CircuitProcessor restored (log);
    restored.fromXML (xml.get(), ferrox::currentPluginVersion, true);
    EXPECT_EQ (restored.getPosition(), (juce::Point<float> { 12.5f, 40.0f }));
    EXPECT_EQ (restored.getForwardingParamsSlotIndex(), 3);
    EXPECT_EQ (restored.getVTS().getRawParameterValue ("on_off")->load(), 0.0f);
    // Restoring calls the setters itself, without waiting for a block, and once per quantity, even
    // for R1 at its default. The exact comparison also needs the float to survive being written as
    // text and read back.
    EXPECT_EQ (restored.appliedC1, std::vector<float> { 100.0e-9f });
    EXPECT_EQ (restored.appliedR1, std::vector<float> { 4.7e3f });

    // Saved again, the state is the same: one circuit element, not one more per round trip.
    const auto again = restored.toXML();
    // The false makes attribute order count as well, so both saves must write their attributes in
    // the same sequence.
    EXPECT_TRUE (again->isEquivalentTo (xml.get(), false)) << again->toString();

    // Without loading the position the editor stays where it is.
    CircuitProcessor unmoved (log);
    unmoved.setPosition ({ 1.0f, 2.0f });
    unmoved.fromXML (xml.get(), ferrox::currentPluginVersion, false);
    EXPECT_EQ (unmoved.getPosition(), (juce::Point<float> { 1.0f, 2.0f }));
}

TEST (BaseProcessor, RestoredCircuitValuesAreClampedAndCheckedAndMissingOnesTakeTheDefault)
{
    CallLog log;
    CircuitProcessor processor (log);

    juce::XmlElement xml ("Parameters");
    auto* circuit = xml.createNewChildElement ("circuit_elements");
    // Below the 1 nF minimum, so it is clamped up to 1.0e-9; R1 is left out and takes its default
    // of 4.7e3.
    circuit->setAttribute ("C1", 0.0);
    processor.fromXML (&xml, ferrox::currentPluginVersion, true);
    EXPECT_EQ (processor.appliedC1, std::vector<float> { 1.0e-9f });
    EXPECT_EQ (processor.appliedR1, std::vector<float> { 4.7e3f });

    // NaN compares false with both limits, so clamping alone cannot be relied on to catch it; the
    // default of 47 nF is expected instead. R1 at 5.0e9 is an ordinary number and is clamped to
    // 1.0e6.
    circuit->setAttribute ("C1", "nan");
    circuit->setAttribute ("R1", 5.0e9);
    processor.fromXML (&xml, ferrox::currentPluginVersion, true);
    EXPECT_EQ (processor.appliedC1.back(), 47.0e-9f);
    EXPECT_EQ (processor.appliedR1.back(), 1.0e6f);

    // Without the circuit element every quantity goes back to its default.
    processor.quantity (0).value = 1.0e3f;
    juce::XmlElement bare ("Parameters");
    processor.fromXML (&bare, ferrox::currentPluginVersion, true);
    EXPECT_EQ (processor.appliedR1.back(), 4.7e3f);
    // A state without a slot attribute means no slot, which is -1.
    EXPECT_EQ (processor.getForwardingParamsSlotIndex(), -1);
}

TEST (BaseProcessor, RestoringAStateKeepsTheSharedUndoHistory)
{
    // Does nothing, but gives the undo history an entry that could be lost.
    struct Step : juce::UndoableAction
    {
        bool perform() override { return true; }
        bool undo() override { return true; }
    };

    CallLog log;
    juce::UndoManager undoManager;
    TestProcessor source ("Effect", log);
    source.getVTS().getParameter ("on_off")->setValueNotifyingHost (0.0f);
    const auto xml = source.toXML();

    TestProcessor restored ("Effect", log, { PortType::Audio }, { PortType::Audio }, ProcessorCategory::Other, &undoManager);
    // The manager takes ownership of the action. It must be performed before the restore, so that
    // canUndo() afterwards proves the history was kept.
    undoManager.perform (new Step());
    restored.fromXML (xml.get(), ferrox::currentPluginVersion, true);

    EXPECT_TRUE (undoManager.canUndo());
    EXPECT_EQ (restored.getVTS().getRawParameterValue ("on_off")->load(), 0.0f);
}

TEST (BaseProcessor, IgnoresStateWithAnotherTag)
{
    CallLog log;
    CircuitProcessor processor (log);
    processor.setPosition ({ 5.0f, 6.0f });

    juce::XmlElement other ("Other");
    // Would move the processor to x = 100 if the tag were not checked.
    other.setAttribute ("x_pos", 100.0);
    processor.fromXML (&other, ferrox::currentPluginVersion, true);
    processor.fromXML (nullptr, ferrox::currentPluginVersion, true);
    processor.loadPositionFromXML (&other);

    EXPECT_EQ (processor.getPosition(), (juce::Point<float> { 5.0f, 6.0f }));
    // Not even defaults were applied, unlike a "Parameters" element without circuit values, which
    // resets each quantity.
    EXPECT_TRUE (processor.appliedR1.empty());
}

TEST (BaseProcessor, WithoutACircuitWritesNoCircuitElement)
{
    CallLog log;
    TestProcessor processor ("Effect", log);
    const auto xml = processor.toXML();
    EXPECT_EQ (xml->getChildByName ("circuit_elements"), nullptr);
    // getIntAttribute returns 0 for a missing attribute, so -1 also proves that the slot is
    // written when none is set.
    EXPECT_EQ (xml->getIntAttribute ("forwarding_params_slot_index"), -1);
}

TEST_F (BaseProcessorTest, PopupMenuParametersAreTogglesGreyedWhileTheirInputIsConnected)
{
    auto popup = std::make_unique<PopupProcessor>();
    // Taken before the move; the chain owns the processor from then on.
    auto* processor = popup.get();
    chain.addProcessor (std::move (popup));

    EXPECT_EQ (processor->getPopupMenuParams(), (juce::StringArray { "shape", "invert" }));
    EXPECT_EQ (processor->getUIOptions().paramIDsToSkip, (juce::StringArray { "shape", "invert" }));

    // A missing item is reported as a failure, so the false returned here cannot pass for a greyed
    // item.
    const auto enabledOf = [] (const std::vector<juce::PopupMenu::Item>& items, const juce::String& text)
    {
        for (const auto& item : items)
            if (item.text == text)
                return item.isEnabled;
        ADD_FAILURE() << "no item " << text;
        return false;
    };

    juce::PopupMenu unconnected;
    processor->addToPopupMenu (unconnected);
    auto items = menuItems (unconnected);
    EXPECT_TRUE (enabledOf (items, "Square"));
    EXPECT_TRUE (enabledOf (items, "Invert"));

    // Feeds input 1, the port keyed in disabledWhenConnected. The items are copies from an earlier
    // build, so the menu is built afresh to see the change.
    chain.addConnection ({ &chain.getInputProcessor(), 0, processor, 1 });
    juce::PopupMenu connected;
    processor->addToPopupMenu (connected);
    items = menuItems (connected);
    EXPECT_FALSE (enabledOf (items, "Sine"));
    EXPECT_FALSE (enabledOf (items, "Square"));
    EXPECT_TRUE (enabledOf (items, "Invert"));

    // The current choice is drawn in the power colour; picking an item sets the parameter.
    for (const auto& item : items)
    {
        if (item.text == "Square")
        {
            EXPECT_EQ (item.colour, processor->getUIOptions().powerColour);
        }
        if (item.text == "Invert")
        {
            EXPECT_EQ (item.colour, juce::Colours::white);
            // Runs what a click would run; "invert" starts off, so it must end at 1.
            item.action();
        }
    }
    EXPECT_EQ (processor->getVTS().getRawParameterValue ("invert")->load(), 1.0f);
}

TEST (BaseProcessor, ACircuitProcessorOffersItsNetlistInThePopupMenu)
{
    CallLog log;
    CircuitProcessor processor (log);
    juce::PopupMenu menu;
    processor.addToPopupMenu (menu);

    const auto items = menuItems (menu);
    // Stops the test on a mismatch, since the items are indexed below.
    ASSERT_EQ (items.size(), 2u);
    EXPECT_EQ (items[0].text, "Show netlist");
    EXPECT_EQ (items[0].itemID, 99091);
    EXPECT_TRUE (items[0].isEnabled);
    EXPECT_TRUE (items[1].isSeparator);

    // Without an editor on the board there is nowhere to show it.
    items[0].action();
    EXPECT_EQ (processor.netlistWindow, nullptr);

    TestProcessor plain ("Plain", log);
    juce::PopupMenu plainMenu;
    plain.addToPopupMenu (plainMenu);
    // Without a netlist neither the item nor its separator is added.
    EXPECT_TRUE (menuItems (plainMenu).empty());
}
