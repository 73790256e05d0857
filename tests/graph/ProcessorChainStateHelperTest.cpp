/*
 * Checks how a processor chain is written to XML and rebuilt from it: round trips, undo steps,
 * malformed input, the scope that holds back forwarding notifications, and calls from other
 * threads. A saved cable sits with its source: port_N holds pairs of connection_K, the target's
 * index among the stored processors, and connection_end_K, the target's port, with -1 as the index
 * of the output. A load called on the message thread is finished when it returns, so those tests
 * compare at once; called elsewhere it is posted, and the message loop must run before the graph
 * changes.
 */
#include "GraphEditTestFixture.h"

#include <support/MessageLoop.h>

#include <atomic>
#include <future>
#include <thread>

using ferrox::test::GraphEditTest;

namespace
{
const ferrox::Version thisVersion = ferrox::currentPluginVersion;

std::unique_ptr<juce::XmlElement> parse (const juce::String& text)
{
    // The assertion only speaks up in a debug build; otherwise a typo in the XML comes back as
    // null.
    auto xml = juce::parseXML (text);
    jassert (xml != nullptr);
    return xml;
}

juce::String toText (const juce::XmlElement& xml)
{
    // toString() ends its lines with "\r\n" by default, while the raw string literal it is
    // compared with has "\n".
    return xml.toString (juce::XmlElement::TextFormat().withoutHeader()).replace ("\r\n", "\n");
}

// A parameter holds its value normalised to 0..1, and convertFrom0to1() maps it to the range in
// which the XML states it. The id has to name an existing ranged parameter, as the result of the
// cast is used directly.
float plainValue (BaseProcessor& processor, const juce::String& id)
{
    auto* param = dynamic_cast<juce::RangedAudioParameter*> (processor.getVTS().getParameter (id));
    return param->convertFrom0to1 (param->getValue());
}

// Takes the value in the parameter's own range, such as 6 for "gain", and normalises it, because
// setValueNotifyingHost() expects 0..1.
void setPlainValue (BaseProcessor& processor, const juce::String& id, float value)
{
    auto* param = dynamic_cast<juce::RangedAudioParameter*> (processor.getVTS().getParameter (id));
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

/** Input -> Clean Gain -> Stereo Splitter =(both outputs)=> Stereo Merger -> Output, as saved in a project. */
constexpr const char* goldenSmallGraph = R"(
<proc_chain>
  <Clean_Gain>
    <Parameters x_pos="10.0" y_pos="20.0" forwarding_params_slot_index="3">
      <PARAM id="extend" value="0.0"/>
      <PARAM id="gain" value="6.0"/>
      <PARAM id="gain_extended" value="0.0"/>
      <PARAM id="invert" value="0.0"/>
      <PARAM id="on_off" value="1.0"/>
    </Parameters>
    <port_0 connection_0="1" connection_end_0="0"/>
  </Clean_Gain>
  <Stereo_Splitter>
    <Parameters x_pos="110.5" y_pos="20.0" forwarding_params_slot_index="-1">
      <PARAM id="mode" value="0.0"/>
      <PARAM id="on_off" value="1.0"/>
    </Parameters>
    <port_0 connection_0="2" connection_end_0="0"/>
    <port_1 connection_0="2" connection_end_0="1"/>
  </Stereo_Splitter>
  <Stereo_Merger>
    <Parameters x_pos="210.0" y_pos="30.25" forwarding_params_slot_index="-1">
      <PARAM id="mode" value="0.0"/>
      <PARAM id="on_off" value="1.0"/>
    </Parameters>
    <port_0 connection_0="-1" connection_end_0="0"/>
  </Stereo_Merger>
  <Input>
    <Parameters x_pos="0.0" y_pos="0.0" forwarding_params_slot_index="-1">
      <PARAM id="on_off" value="1.0"/>
    </Parameters>
    <port_0 connection_0="0" connection_end_0="0"/>
  </Input>
  <Output>
    <Parameters x_pos="0.0" y_pos="0.0" forwarding_params_slot_index="-1">
      <PARAM id="on_off" value="1.0"/>
    </Parameters>
  </Output>
</proc_chain>)";

class ProcessorChainStateHelperTest : public GraphEditTest
{
protected:
    // Builds the processor by its registry name and adds it as an undoable action at the end of
    // the chain's list. The indices in the expected texts follow from the order of these calls.
    BaseProcessor* addByName (const juce::String& name)
    {
        return addUndoable (store.createProcByName (name));
    }

    /** Input -> Clean Gain -> Stereo Splitter, both outputs -> Stereo Merger -> Output. */
    void buildSmallGraph()
    {
        // The order of these three calls fixes the stored indices that the golden text relies on:
        // gain 0, splitter 1, merger 2.
        auto* gain = addByName ("Clean Gain");
        auto* splitter = addByName ("Stereo Splitter");
        auto* merger = addByName ("Stereo Merger");
        gain->setPosition ({ 10.0f, 20.0f });
        splitter->setPosition ({ 110.5f, 20.0f });
        merger->setPosition ({ 210.0f, 30.25f });
        setPlainValue (*gain, "gain", 6.0f);
        gain->setForwardingParamsSlotIndex (3);
        connect (input(), 0, gain, 0);
        connect (gain, 0, splitter, 0);
        // The two splitter outputs are stored as port_0 and port_1 of the splitter, both with
        // connection_0="2" for the merger and with end ports 0 and 1.
        connect (splitter, 0, merger, 0);
        connect (splitter, 1, merger, 1);
        connect (merger, 0, output(), 0);
    }

    // Called on the message thread, so the graph is rebuilt on return. With preset set, the load
    // joins the caller's transaction and leaves the input's parameters alone.
    void load (const juce::XmlElement& xml, bool preset = false)
    {
        chain.getStateHelper().loadChainState (&xml, thisVersion, preset);
    }

    std::unique_ptr<juce::XmlElement> save (bool preset = false)
    {
        return chain.getStateHelper().saveChainState (preset);
    }
};
} // namespace

TEST_F (ProcessorChainStateHelperTest, WritesTheSmallGraphAsExpected)
{
    buildSmallGraph();
    // trim() removes the line break that opens the raw string and one that may end the written
    // text. Input and Output are written after the processors, so they do not shift the indices 0
    // to 2.
    EXPECT_EQ (toText (*save()).trim(), juce::String (goldenSmallGraph).trim());
}

TEST_F (ProcessorChainStateHelperTest, PresetsLeaveOutTheForwardingSlotAndProjectStatesKeepIt)
{
    buildSmallGraph();
    const auto countSlots = [] (const juce::XmlElement& xml)
    {
        auto n = 0;
        // The state is the first child of each saved element. Three processors plus Input and
        // Output make the 5 expected below.
        for (const auto* element : xml.getChildIterator())
            n += element->getFirstChildElement()->hasAttribute ("forwarding_params_slot_index") ? 1 : 0;
        return n;
    };
    EXPECT_EQ (countSlots (*save (false)), 5);
    EXPECT_EQ (countSlots (*save (true)), 0);
}

TEST_F (ProcessorChainStateHelperTest, ARoundTripRestoresProcessorsCablesPositionsAndValues)
{
    // Mixer gets index 0 and feeds the DC Blocker at 4, while the gains at 2 and 3 feed Mixer.
    // Cables thus run both up and down the list, and a loader needs the processors in place before
    // it connects them.
    auto* mixer = addByName ("Mixer");
    auto* split = addByName ("Frequency Splitter");
    auto* gainA = addByName ("Clean Gain");
    auto* gainB = addByName ("Clean Gain");
    auto* blocker = addByName ("DC Blocker");
    connect (input(), 0, split, 0);
    connect (split, 0, gainB, 0);
    connect (split, 0, gainA, 0); // two cables on one port, in this order
    connect (split, 2, mixer, 3);
    connect (gainA, 0, mixer, 0);
    connect (gainB, 0, mixer, 1);
    connect (mixer, 0, blocker, 0);
    connect (blocker, 0, output(), 0);
    connect (input(), 0, mixer, 2);
    setPlainValue (*gainA, "gain", -4.5f);
    setPlainValue (*gainB, "invert", 1.0f);
    gainB->setPosition ({ -12.0f, 300.75f });
    input()->setPosition ({ 5.0f, 6.0f });

    const auto graph = describeGraph();
    const auto saved = save();

    // Into a different graph first, so that everything has to come back.
    chain.getStateHelper().loadChainStateNow (juce::XmlElement ("proc_chain"), thisVersion, false, nullptr);
    addByName ("DC Blocker");
    // Neither the extra DC Blocker nor this cleared position may survive the load.
    input()->setPosition ({});
    load (*saved);

    EXPECT_EQ (describeGraph(), graph);
    EXPECT_EQ (describeGraph(), "Mixer,Frequency Splitter,Clean Gain,Clean Gain,DC Blocker | "
                                "In:0>1:0 In:0>0:2 0:0>4:0 1:0>3:0 1:0>2:0 1:2>0:3 2:0>0:0 3:0>0:1 4:0>Out:0");
    const auto& procs = chain.getProcessors();
    // Index 2 is gainA and index 3 is gainB, in the order they were added. Different parameters
    // were changed on the two, so a mix-up would show.
    EXPECT_FLOAT_EQ (plainValue (*procs[2], "gain"), -4.5f);
    EXPECT_FLOAT_EQ (plainValue (*procs[3], "invert"), 1.0f);
    EXPECT_EQ (procs[3]->getPosition(), (juce::Point<float> { -12.0f, 300.75f }));
    EXPECT_EQ (input()->getPosition(), (juce::Point<float> { 5.0f, 6.0f }));
    // Passing false makes the order of attributes count as well, so the second save has to match
    // the first in sequence and not just in content.
    EXPECT_TRUE (save()->isEquivalentTo (saved.get(), false));
    EXPECT_TRUE (runBlock());
}

TEST_F (ProcessorChainStateHelperTest, AProjectLoadIsOneUndoStepAndAPresetLoadJoinsItsCallersTransaction)
{
    buildSmallGraph();
    const auto small = describeGraph();
    // The Input element's index 0 means the first stored processor, here the DC Blocker.
    const auto one = parse ("<proc_chain><DC_Blocker><Parameters/></DC_Blocker>"
                            "<Input><Parameters/><port_0 connection_0='0' connection_end_0='0'/></Input></proc_chain>");

    load (*one);
    EXPECT_EQ (describeGraph(), "DC Blocker | In:0>0:0");
    // A project load begins a transaction of its own, so one undo brings back the whole graph that
    // was there before.
    ASSERT_TRUE (undoManager.undo());
    EXPECT_EQ (describeGraph(), small); // the old processors come back in their order

    // The caller's own action and the whole load are one step.
    undoManager.beginNewTransaction();
    // Clean before the step, so that the last check can tell whether the undo brings the flag back
    // too.
    presets->setIsDirty (false);
    // Joins the transaction begun above. If the preset load began another, the undo below would
    // stop halfway, with the small graph back but this cable still in it.
    connect (input(), 0, output(), 0);
    load (*one, true);
    EXPECT_EQ (describeGraph(), "DC Blocker | In:0>0:0");
    ASSERT_TRUE (undoManager.undo());
    EXPECT_EQ (describeGraph(), small);
    EXPECT_FALSE (presets->getIsDirty());
}

TEST_F (ProcessorChainStateHelperTest, APresetMovesTheInputButLeavesItsParametersAndAProjectSetsThem)
{
    const auto stored = parse ("<proc_chain><Input><Parameters x_pos='40' y_pos='50'><PARAM id='on_off' value='0.0'/></Parameters></Input></proc_chain>");

    load (*stored, true);
    EXPECT_EQ (input()->getPosition(), (juce::Point<float> { 40.0f, 50.0f }));
    // The preset stores 0, yet the parameter keeps its 1; the project load below does take the 0.
    EXPECT_FLOAT_EQ (plainValue (*input(), "on_off"), 1.0f);

    // Moves the input away from where the preset put it, so that the next position check depends
    // on the second load.
    input()->setPosition ({});
    load (*stored, false);
    EXPECT_EQ (input()->getPosition(), (juce::Point<float> { 40.0f, 50.0f }));
    EXPECT_FLOAT_EQ (plainValue (*input(), "on_off"), 0.0f);
}

TEST_F (ProcessorChainStateHelperTest, MalformedElementsLoadTheValidPartOfTheGraph)
{
    struct Case
    {
        const char* name;
        const char* xml;
        const char* expected;
    };

    // Stored indices count the processor elements, unknown ones included. In the second case
    // Clean_Gain is 0, Fuzz_Unknown 1 and DC_Blocker 2. Clean_Gain's cable to 2 survives and reads
    // 0:0>1:0, as DC Blocker is the second processor really built; cables to 1 and those of
    // Fuzz_Unknown itself are dropped. Attributes are read in pairs: three of them make one pair,
    // and 'abc' with an unrelated attribute makes one whose index and port both read 0. In the
    // loop case the closing cable goes and those read before it stay.
    const Case cases[] {
        { "empty", "<proc_chain/>", " | " },
        { "an unknown processor keeps the cables between its neighbours",
          "<proc_chain><Clean_Gain><Parameters/><port_0 connection_0='2' connection_end_0='0'/></Clean_Gain>"
          "<Fuzz_Unknown><Parameters/><port_0 connection_0='2' connection_end_0='0'/></Fuzz_Unknown>"
          "<DC_Blocker><Parameters/><port_0 connection_0='-1' connection_end_0='0' connection_1='1' connection_end_1='0'/></DC_Blocker>"
          "<Input><Parameters/><port_0 connection_0='1' connection_end_0='0' connection_1='0' connection_end_1='0'/></Input></proc_chain>",
          "Clean Gain,DC Blocker | In:0>0:0 0:0>1:0 1:0>Out:0" },
        { "a negative end index ends at the output",
          "<proc_chain><Clean_Gain><Parameters/><port_0 connection_0='-5' connection_end_0='0'/></Clean_Gain></proc_chain>",
          "Clean Gain | 0:0>Out:0" },
        { "negative and too large end ports are dropped",
          "<proc_chain><Mixer><Parameters/></Mixer>"
          "<Input><Parameters/><port_0 connection_0='0' connection_end_0='-1' connection_1='0' connection_end_1='4' connection_2='0' connection_end_2='3'/></Input></proc_chain>",
          "Mixer | In:0>0:3" },
        { "a cable into its own processor is dropped",
          "<proc_chain><Clean_Gain><Parameters/><port_0 connection_0='0' connection_end_0='0' connection_1='-1' connection_end_1='0'/></Clean_Gain></proc_chain>",
          "Clean Gain | 0:0>Out:0" },
        { "a cable that closes a loop is dropped",
          "<proc_chain><Clean_Gain><Parameters/><port_0 connection_0='1' connection_end_0='0'/></Clean_Gain>"
          "<Mixer><Parameters/><port_0 connection_0='2' connection_end_0='0'/></Mixer>"
          "<DC_Blocker><Parameters/><port_0 connection_0='0' connection_end_0='0' connection_1='-1' connection_end_1='0'/></DC_Blocker>"
          "<Input><Parameters/><port_0 connection_0='0' connection_end_0='0'/></Input></proc_chain>",
          "Clean Gain,Mixer,DC Blocker | In:0>0:0 0:0>1:0 1:0>2:0 2:0>Out:0" },
        { "only complete attribute pairs are read",
          "<proc_chain><Clean_Gain><Parameters/><port_0 connection_0='-1' connection_end_0='0' connection_1='-1'/></Clean_Gain></proc_chain>",
          "Clean Gain | 0:0>Out:0" },
        { "missing or unreadable attributes read as 0",
          "<proc_chain><Mixer><Parameters/></Mixer><Input><Parameters/><port_0 connection_0='abc' other='1'/></Input></proc_chain>",
          "Mixer | In:0>0:0" },
        { "an end index past the processors is dropped",
          "<proc_chain><Clean_Gain><Parameters/><port_0 connection_0='7' connection_end_0='0'/></Clean_Gain></proc_chain>",
          "Clean Gain | " },
        { "a port the processor does not have is ignored",
          "<proc_chain><Clean_Gain><Parameters/><port_3 connection_0='-1' connection_end_0='0'/></Clean_Gain></proc_chain>",
          "Clean Gain | " },
        { "a processor without children gets its defaults and no cables",
          "<proc_chain><Clean_Gain/><Input><Parameters/><port_0 connection_0='0' connection_end_0='0'/></Input></proc_chain>",
          "Clean Gain | In:0>0:0" },
        { "a processor without its state still reads its cables",
          "<proc_chain><Stereo_Splitter><port_1 connection_0='-1' connection_end_0='0'/></Stereo_Splitter></proc_chain>",
          "Stereo Splitter | 0:1>Out:0" },
        { "a second input element keeps the first one's cables",
          "<proc_chain><Clean_Gain><Parameters/></Clean_Gain><Input><Parameters/><port_0 connection_0='0' connection_end_0='0'/></Input>"
          "<Input><Parameters/><port_0 connection_0='-1' connection_end_0='0'/></Input></proc_chain>",
          "Clean Gain | In:0>0:0" },
        { "an output element with ports reads none",
          "<proc_chain><Clean_Gain><Parameters/></Clean_Gain><Output><Parameters/><port_0 connection_0='0' connection_end_0='0'/></Output></proc_chain>",
          "Clean Gain | " },
        { "names differ by case or blanks from the registry's",
          "<proc_chain><clean_gain><Parameters/></clean_gain><CleanGain/><Clean_Gain_/><Clean__Gain/></proc_chain>",
          " | " },
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.name);
        const auto xml = parse (testCase.xml);
        ASSERT_NE (xml, nullptr);
        // The cases run on one chain, so each load also has to clear away the graph of the case
        // before it.
        load (*xml);
        EXPECT_EQ (describeGraph(), testCase.expected);
        // Whatever was dropped, the graph that remains still has to get through a block.
        EXPECT_TRUE (runBlock());
    }
}

TEST_F (ProcessorChainStateHelperTest, StoredForwardingSlotsOutsideTheSlotsReadAsNone)
{
    const auto xml = parse ("<proc_chain>"
                            "<Clean_Gain><Parameters forwarding_params_slot_index='0'/></Clean_Gain>"
                            "<Clean_Gain><Parameters forwarding_params_slot_index='39'/></Clean_Gain>"
                            "<Clean_Gain><Parameters forwarding_params_slot_index='40'/></Clean_Gain>"
                            "<Clean_Gain><Parameters forwarding_params_slot_index='-7'/></Clean_Gain>"
                            "<Clean_Gain><Parameters forwarding_params_slot_index='99999999999'/></Clean_Gain>"
                            "<Clean_Gain><Parameters/></Clean_Gain></proc_chain>");
    load (*xml);

    std::vector<int> slots;
    for (const auto& processor : chain.getProcessors())
        slots.push_back (processor->getForwardingParamsSlotIndex());
    // The slots run from 0 to 39, and both ends of that range are kept. Values outside it, such as
    // 40 and -7, and a missing attribute read as -1, which stands for no slot.
    EXPECT_EQ (slots, (std::vector<int> { 0, 39, -1, -1, -1, -1 }));
}

TEST_F (ProcessorChainStateHelperTest, ANullElementLoadsNothingAndSignalsNothing)
{
    buildSmallGraph();
    const auto graph = describeGraph();
    auto done = std::make_shared<juce::WaitableEvent>();
    // Returns without signalling the event, so a caller that waited on it would run into its own
    // timeout.
    chain.getStateHelper().loadChainState (nullptr, thisVersion, false, done);
    EXPECT_EQ (describeGraph(), graph);
    // wait (0) only polls: it returns false at once if the event is not signalled.
    EXPECT_FALSE (done->wait (0));
}

namespace
{
/** Stands in for the forwarding manager: the loader uses only these three members. */
struct FakeForwardManager
{
    // Counts the calls, so that a test can tell a single notification from none or from several.
    void notifyHostParameterInfoChanged() { ++notifications; }
    // Set by the scope on the chain's manager and afterwards put back to what it was before, which
    // need not be false.
    bool deferHostNotifications = false;
    // Set by the scope on the manager given for the load, and only if the state's version is 1.2.1
    // or lower.
    bool useLegacyAllocation = false;
    int notifications = 0;
};

using LoadScope = ProcessorChainStateHelper::ForwardingLoadScope<FakeForwardManager>;
} // namespace

TEST (ForwardingLoadScope, LegacyAllocationHoldsOnlyWhileAStateOfVersion121OrEarlierLoads)
{
    struct Case
    {
        ferrox::Version version;
        bool legacy;
    };
    // Versions compare part by part: 0.9.99 is older than 1.2.1 despite its large last part, and
    // 1.3.0 is newer despite its 0. 1.2.1 and 1.2.2 stand on the two sides of the limit.
    const Case cases[] { { { 1, 2, 1 }, true }, { { 1, 2, 2 }, false }, { { 1, 0, 1 }, true }, { { 0, 9, 99 }, true }, { { 1, 3, 0 }, false }, { { 2, 0, 0 }, false } };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.version.toString());
        FakeForwardManager given;
        {
            // Without a chain manager there is nothing to hold back, so this scope neither defers
            // nor notifies.
            const LoadScope scope { &given, nullptr, testCase.version };
            EXPECT_EQ (given.useLegacyAllocation, testCase.legacy);
            EXPECT_FALSE (given.deferHostNotifications);
        }
        // The flag ends with the scope, so it cannot reach slots that are assigned after the load.
        EXPECT_FALSE (given.useLegacyAllocation);
        EXPECT_EQ (given.notifications, 0);
    }
}

TEST (ForwardingLoadScope, TheChainsManagerHoldsBackNotificationsAndNotifiesOnceAtTheEnd)
{
    FakeForwardManager chainManager;
    {
        const LoadScope scope { nullptr, &chainManager, { 1, 2, 1 } }; // no manager given: no legacy scheme
        EXPECT_TRUE (chainManager.deferHostNotifications);
        EXPECT_FALSE (chainManager.useLegacyAllocation);
    }
    EXPECT_FALSE (chainManager.deferHostNotifications);
    // The scope's destructor lifts the deferral and sends one notification for the whole load.
    EXPECT_EQ (chainManager.notifications, 1);

    // An outer deferral stays in force, and the host hears nothing yet.
    chainManager.deferHostNotifications = true;
    {
        // The scope finds the flag already set, so it leaves both the flag and the notification to
        // whoever set it, and the count stays at 1.
        const LoadScope scope { &chainManager, &chainManager, { 1, 2, 2 } };
    }
    EXPECT_TRUE (chainManager.deferHostNotifications);
    EXPECT_EQ (chainManager.notifications, 1);

    // The flags are put back when a load ends by an exception.
    chainManager.deferHostNotifications = false;
    try
    {
        // 1.1.0 is old enough to turn on the legacy flag too, so both flags have something to be
        // put back.
        const LoadScope scope { &chainManager, &chainManager, { 1, 1, 0 } };
        // Unwinding runs the scope's destructor, which notifies here as well; that takes the count
        // from 1 to 2.
        throw std::runtime_error ("a processor failed to construct");
    }
    catch (const std::runtime_error&)
    {
    }
    EXPECT_FALSE (chainManager.deferHostNotifications);
    EXPECT_FALSE (chainManager.useLegacyAllocation);
    EXPECT_EQ (chainManager.notifications, 2);
}

//==============================================================================
TEST_F (ProcessorChainStateHelperTest, ALoadFromAnotherThreadRunsOnTheMessageThreadAndSignalsLast)
{
    buildSmallGraph();
    // Saved before the chain is emptied, so that the load has a visible effect.
    const auto stored = save();
    const auto small = describeGraph();
    chain.getStateHelper().loadChainStateNow (juce::XmlElement ("proc_chain"), thisVersion, false, nullptr);

    auto done = std::make_shared<juce::WaitableEvent>();
    // Starts as true, so that the last check fails if the refresh never runs.
    std::atomic<bool> signalledBeforeRefresh { true };
    // A plain int is enough, because the callback runs on the message thread, the same one that
    // reads it below.
    auto refreshes = 0;
    chain.refreshConnections.connect ([&]
                                      {
                                          ++refreshes;
                                          // The event must still be unsignalled while the
                                          // connections are refreshed: a waiting caller may go on
                                          // as soon as it wakes and has to find the load finished.
                                          signalledBeforeRefresh = done->wait (0);
                                      });

    // Lets this thread wait until the load call has returned without running the message loop,
    // which would already carry out the load.
    std::promise<void> posted;
    std::atomic<bool> waitSucceeded { false };
    std::thread host ([&]
                      {
                          chain.getStateHelper().loadChainState (stored.get(), thisVersion, false, done);
                          posted.set_value();
                          // Blocks the host thread for up to 20 seconds while the test's thread
                          // runs the message loop.
                          waitSucceeded = done->wait (20000);
                      });

    posted.get_future().wait();
    EXPECT_EQ (describeGraph(), " | "); // returned before the rebuild

    // Joining right away would hold up the message thread, and with it the load, until the host's
    // wait ran out. As an EXPECT, a failure here still goes on to join(); destroying a std::thread
    // that is still joinable ends the program.
    EXPECT_TRUE (ferrox::test::runMessageLoopUntil ([&] { return waitSucceeded.load(); }, 20000));
    host.join();
    EXPECT_EQ (describeGraph(), small);
    // The callback was connected after the chain had been emptied, so it counts this load alone.
    EXPECT_EQ (refreshes, 1);
    EXPECT_FALSE (signalledBeforeRefresh.load());
}

TEST_F (ProcessorChainStateHelperTest, ALoadIsDeliveredAfterItsCallerGaveUpAndWithAFullQueue)
{
    buildSmallGraph();
    const auto stored = save();
    const auto small = describeGraph();
    chain.getStateHelper().loadChainStateNow (juce::XmlElement ("proc_chain"), thisVersion, false, nullptr);

    // Watches the event without keeping it alive, so its expiry shows that the posted load has let
    // go of it.
    std::weak_ptr<juce::WaitableEvent> eventSeen;
    std::thread host ([&]
                      {
                          // Parameter-dirty marks fill the queue's fixed room first.
                          for (int i = 0; i < 100; ++i)
                              chain.getMainThreadAction().call ([] {}, true);

                          // Owned by the thread's function alone, so once that ends only the
                          // posted load can keep the event alive.
                          auto done = std::make_shared<juce::WaitableEvent>();
                          eventSeen = done;
                          // Has to get through although the calls above have used up the queue's
                          // room. If it were dropped, the chain would stay empty and the event
                          // would expire with the thread.
                          chain.getStateHelper().loadChainState (stored.get(), thisVersion, false, done);
                          EXPECT_FALSE (done->wait (1)); // times out: the message thread is not running
                      });
    // Joined before the message loop runs, so the load is carried out when its caller is already
    // gone. The join also makes the thread's write to eventSeen visible here.
    host.join();

    // The caller has let go of its event; the posted load still holds it.
    EXPECT_FALSE (eventSeen.expired());
    EXPECT_TRUE (ferrox::test::runMessageLoopUntil ([&] { return eventSeen.expired(); }, 20000));
    EXPECT_EQ (describeGraph(), small);
}

TEST_F (ProcessorChainStateHelperTest, SavingOnAnotherThreadWhileTheGraphIsEditedSeesWholeGraphs)
{
    std::atomic<bool> stop { false };
    std::atomic<int> saves { 0 };
    std::atomic<int> inconsistent { 0 };

    std::thread host ([&]
                      {
                          while (! stop.load())
                          {
                              const auto xml = chain.getStateHelper().saveChainState (false);
                              // Input and Output account for two of the elements. With 5 children
                              // there are 3 processors and the valid indices are 0 to 2; a cable
                              // to index 3 means that processors and cables were read from
                              // different states of the graph. The output's -1 passes the test.
                              const auto numProcessors = xml->getNumChildElements() - 2;
                              for (const auto* element : xml->getChildIterator())
                                  for (const auto* port : element->getChildWithTagNameIterator ("port_0"))
                                      for (int k = 0; k < port->getNumAttributes() / 2; ++k)
                                          if (port->getIntAttribute ("connection_" + juce::String (k)) >= numProcessors)
                                              ++inconsistent;
                              ++saves;
                          }
                      });

    // Past the list's reserved room, so that the list reallocates while the saver walks it.
    for (int round = 0; round < 3; ++round)
    {
        // Strings 120 processors in a row, so each new cable leads to the newest processor and
        // thus to the highest index. A save that caught the cable but not its processor would find
        // that index out of range.
        BaseProcessor* previous = input();
        for (int i = 0; i < 120; ++i)
        {
            auto* processor = addByName ("DC Blocker");
            connect (previous, 0, processor, 0);
            previous = processor;
        }
        // Empties the chain while the saver keeps running, so that removal is tested alongside it
        // as well as growth.
        chain.getStateHelper().loadChainStateNow (juce::XmlElement ("proc_chain"), thisVersion, false, nullptr);
        // Lets go of the removed processors, which the history would otherwise keep alive from
        // round to round.
        undoManager.clearUndoHistory();
    }

    // The saver has run alongside at least once before it stops.
    EXPECT_TRUE (ferrox::test::runMessageLoopUntil ([&] { return saves.load() > 0; }, 20000));
    // The flag ends the saver's loop, without which join() would never return. The join comes
    // before the counters are read for the last time and before the locals used by the thread go
    // out of scope.
    stop = true;
    host.join();
    EXPECT_EQ (inconsistent.load(), 0);
}
