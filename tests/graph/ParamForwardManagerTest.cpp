/*
 * Checks how the manager lends its 500 forwarding parameters to the processors of a chain.
 * Parameters 0 to 479 form 40 slots of 12, and a processor in slot s starts at 12 * s; in legacy
 * mode processors are packed into the lowest free run that is long enough. Tests add a processor,
 * which binds it, or announce its removal, which unbinds it, and then compare names, targets, slot
 * marks and the number of times the host was told. The second fixture covers a plug-in under the
 * AUv3 wrapper, where a shared setting can hold the host notifications back.
 */
#include "GraphTestProcessor.h"

#include <support/CapturingLogger.h>

#include <thrum/core/SharedObjects.h>
#include <thrum/graph/ParamForwardManager.h>

#include <cctype>
#include <functional>
#include <string>
#include <memory>
#include <ostream>
#include <vector>

using ferrox::test::GraphTest;
using ferrox::test::ParameterHost;

namespace
{
/** A processor with "on_off" and numParams - 1 float parameters "Param 1", "Param 2", ... */
class ParamsProcessor : public BaseProcessor
{
public:
    // numParams counts the on/off switch, so 3 gives "on_off", "param_1" and "param_2", and a
    // float parameter's index equals the number in its name.
    ParamsProcessor (const juce::String& processorName, int numParams, juce::UndoManager* undoManager)
        : BaseProcessor (processorName, makeLayout (numParams), { PortType::Audio }, { PortType::Audio }, undoManager)
    {
    }

    ProcessorCategory getCategory() const override { return ProcessorCategory::Other; }
    void prepare (double, int) override {}
    void processAudio (juce::AudioBuffer<float>&) override {}

private:
    static ParameterList makeLayout (int numParams)
    {
        ParameterList params;
        createOnOffParameter (params, true);
        for (int k = 1; k < numParams; ++k)
            params.push_back (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "param_" + juce::String (k), 0 },
                                                                           "Param " + juce::String (k), 0.0f, 1.0f, 0.5f));
        return params;
    }
};

/** The host's side: counts parameter-information changes and records parameter changes by host index. */
struct HostListener : juce::AudioProcessorListener
{
    // The listener registers itself here and deregisters in the destructor, so the watched
    // processor has to outlive it; fixtures and tests declare it after that processor.
    explicit HostListener (juce::AudioProcessor& processorToWatch) : processor (processorToWatch) { processor.addListener (this); }
    ~HostListener() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override { changes.push_back ({ index, value }); }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.parameterInfoChanged)
            ++parameterInfoChanges;
    }

    struct Change
    {
        int index;
        float value;
    };

    juce::AudioProcessor& processor;
    int parameterInfoChanges = 0;
    std::vector<Change> changes;
};

/** Makes processors created in its lifetime on this thread believe they run under another plug-in wrapper. */
struct ScopedWrapperType
{
    // The type is picked up while a processor is being constructed, so this object only has to
    // live that long. The destructor sets it back, or processors made later on the thread could
    // take the type as well.
    explicit ScopedWrapperType (juce::AudioProcessor::WrapperType type) { juce::AudioProcessor::setTypeOfNextNewPlugin (type); }
    ~ScopedWrapperType() { juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined); }
};

/** A test name made from a case's description. */
template <typename Case>
std::string caseName (const ::testing::TestParamInfo<Case>& info)
{
    // GoogleTest accepts only letters, digits and underscores in these names and wants them unique
    // within a suite, so descriptions must still differ after the replacement. For example,
    // "negative index" becomes "negative_index". The cast matters because isalnum is undefined for
    // negative char values.
    std::string name;
    for (const auto c : std::string (info.param.description))
        name += std::isalnum ((unsigned char) c) ? c : '_';
    return name;
}

//==============================================================================
class ParamForwardManagerTest : public GraphTest
{
protected:
    using Forwarding = ferrox::ForwardingParameter;

    ParamForwardManagerTest() { chain.setParamForwardManager (manager.get()); }

    /** Makes a processor with the stored slot index and puts it into the graph. */
    BaseProcessor* add (const juce::String& name, int numParams, int storedSlot = -1)
    {
        auto processor = std::make_unique<ParamsProcessor> (name, numParams, &undoManager);
        // The index has to be set before the chain gets the processor, because the manager goes by
        // it while the processor is being added.
        processor->setForwardingParamsSlotIndex (storedSlot);
        // The chain takes ownership, so the pointer is saved before the move. It stays usable
        // after remove, which only sends the signal and leaves the processor in the chain.
        auto* raw = processor.get();
        chain.addProcessor (std::move (processor));
        return raw;
    }

    /** What the chain announces when a processor leaves the graph. */
    void remove (const BaseProcessor* processor) { chain.processorRemoved (processor); }

    Forwarding& forwarding (int index) { return *manager->getForwardedParameters()[(size_t) index]; }

    /** Forwarding parameters start ... start + count - 1 are bound to the processor's first count parameters, under its name. */
    void expectBound (const BaseProcessor& processor, int start, int count)
    {
        const auto& params = processor.getParameters();
        for (int k = 0; k < count; ++k)
        {
            const auto* param = dynamic_cast<juce::RangedAudioParameter*> (params[k]);
            EXPECT_EQ (forwarding (start + k).getForwardedParameter(), param) << processor.getName() << " at " << start + k;
            // The name is requested with a limit of 8 characters but expected in full, so the
            // forwarding parameter does not shorten it.
            EXPECT_EQ (forwarding (start + k).getName (8), processor.getName() + ": " + param->getName (100)) << start + k;
        }
    }

    void expectBlank (int start, int end)
    {
        for (int i = start; i < end; ++i)
        {
            EXPECT_EQ (forwarding (i).getForwardedParameter(), nullptr) << i;
            EXPECT_EQ (forwarding (i).getName (100), "Blank") << i;
        }
    }

    int numBound()
    {
        auto n = 0;
        for (auto* param : manager->getForwardedParameters())
            n += param->getForwardedParameter() != nullptr ? 1 : 0;
        return n;
    }

    // The order matters: the listener joins after the manager has added its parameters, and it is
    // destroyed before the manager unbinds them.
    std::unique_ptr<ParamForwardManager> manager = std::make_unique<ParamForwardManager> (host, chain);
    HostListener hostListener { host };
};
} // namespace

TEST_F (ParamForwardManagerTest, AddsFiveHundredBlankParametersAfterThePluginsOwn)
{
    // The host has nine parameters of its own, so forwarding parameter i has host index 9 + i.
    const auto& params = host.getParameters();
    ASSERT_EQ (params.size(), 9 + 500);
    for (int i = 0; i < 500; ++i)
    {
        auto* param = dynamic_cast<Forwarding*> (params[9 + i]);
        ASSERT_NE (param, nullptr) << i;
        EXPECT_EQ (param, manager->getForwardedParameters()[(size_t) i]);
        EXPECT_EQ (param->getParameterID(), "forward_param_" + juce::String (i));
        EXPECT_EQ (param->getVersionHint(), 100);
        EXPECT_EQ (param->getName (100), "Blank");
    }
    EXPECT_FALSE (manager->deferHostNotifications);
    EXPECT_FALSE (manager->useLegacyAllocation);
    EXPECT_EQ (hostListener.parameterInfoChanges, 0);
}

TEST_F (ParamForwardManagerTest, ProcessorsTakeTheLowestFreeSlotsInTurn)
{
    auto* first = add ("Fuzz Face", 3);
    auto* second = add ("Echo", 5);

    // Slot 0 covers 0 to 11 and slot 1 starts at 12. The first processor uses 0 to 2; the rest of
    // its slot stays blank and is not given to the second.
    EXPECT_EQ (first->getForwardingParamsSlotIndex(), 0);
    EXPECT_EQ (second->getForwardingParamsSlotIndex(), 1);
    expectBound (*first, 0, 3);
    expectBound (*second, 12, 5);
    EXPECT_EQ (forwarding (0).getName (100), "Fuzz Face: On/Off");
    EXPECT_EQ (forwarding (13).getName (100), "Echo: Param 1");
    expectBlank (3, 12);
    expectBlank (17, 500);
    EXPECT_TRUE (manager->isSlotUsed (0));
    EXPECT_TRUE (manager->isSlotUsed (1));
    EXPECT_FALSE (manager->isSlotUsed (2));
    EXPECT_EQ (hostListener.parameterInfoChanges, 2);
}

TEST_F (ParamForwardManagerTest, AFreedSlotGoesToTheNextProcessorAndARemovedProcessorComesBackToItsSlot)
{
    auto* first = add ("First", 4);
    auto* second = add ("Second", 2);

    remove (first);
    EXPECT_EQ (first->getForwardingParamsSlotIndex(), 0); // kept for undo
    EXPECT_FALSE (manager->isSlotUsed (0));
    expectBlank (0, 12);
    expectBound (*second, 12, 2);

    // The first and the third processor now both carry index 0: the index kept by a removed
    // processor is a wish, not a reservation.
    auto* third = add ("Third", 3);
    EXPECT_EQ (third->getForwardingParamsSlotIndex(), 0);
    expectBound (*third, 0, 3);

    // Undo of the removal of "Second": back into slot 1, although slot 2 is the lowest free one.
    remove (second);
    expectBlank (12, 24);
    chain.processorAdded (second);
    EXPECT_EQ (second->getForwardingParamsSlotIndex(), 1);
    expectBound (*second, 12, 2);
    EXPECT_FALSE (manager->isSlotUsed (2));
}

namespace
{
struct StoredSlotCase
{
    const char* description;
    int storedSlot;
    int numParams;
    int expectedSlot;
    int expectedStart;
    // How many parameters find a place: the smaller of numParams and 500 - expectedStart.
    int expectedBound;
};

void PrintTo (const StoredSlotCase& c, std::ostream* os) { *os << c.description; }

class StoredSlotTest : public ParamForwardManagerTest, public ::testing::WithParamInterface<StoredSlotCase>
{
};

// Slot 39 starts at 39 * 12 = 468 and its own 12 parameters end at 479. With 20 parameters the
// binding runs to 487, into 480 to 499, which belong to no slot. With 40 it would run to 507, but
// 499 is the last forwarding parameter, so 500 - 468 = 32 are bound. Valid indexes are 0 to 39;
// the other values lead to the search for the lowest free slot, here 0.
const StoredSlotCase storedSlotCases[] = {
    { "slot 7 although 0 to 6 are free", 7, 5, 7, 84, 5 },
    { "last slot, parameters reaching into the 20 spare ones", 39, 20, 39, 468, 20 },
    { "last slot, parameters reaching past the last forwarding parameter", 39, 40, 39, 468, 32 },
    { "index past the last slot counts as none", 40, 3, 0, 0, 3 },
    { "far out index counts as none", 100000, 3, 0, 0, 3 },
    { "negative index other than -1 counts as none", -7, 3, 0, 0, 3 },
};
} // namespace

TEST_P (StoredSlotTest, AStoredSlotIndexIsUsedWhenItNamesASlot)
{
    const auto& c = GetParam();
    SCOPED_TRACE (c.description);

    auto* processor = add ("Restored", c.numParams, c.storedSlot);

    EXPECT_EQ (processor->getForwardingParamsSlotIndex(), c.expectedSlot);
    EXPECT_TRUE (manager->isSlotUsed (c.expectedSlot));
    expectBound (*processor, c.expectedStart, c.expectedBound);
    EXPECT_EQ (numBound(), c.expectedBound);
    EXPECT_EQ (hostListener.parameterInfoChanges, 1);

    remove (processor);
    // In the case with 40 parameters the unbinding must stop at the last forwarding parameter, as
    // the binding did.
    EXPECT_EQ (numBound(), 0);
    EXPECT_FALSE (manager->isSlotUsed (c.expectedSlot));
    EXPECT_EQ (hostListener.parameterInfoChanges, 2);
}

INSTANTIATE_TEST_SUITE_P (ParamForwardManager, StoredSlotTest, ::testing::ValuesIn (storedSlotCases), caseName<StoredSlotCase>);

TEST_F (ParamForwardManagerTest, TheFortyFirstProcessorGetsNoSlotAndTheLogSaysSo)
{
    for (int i = 0; i < 40; ++i)
        add ("Proc " + juce::String (i), 2);
    ASSERT_EQ (numBound(), 80);
    const auto notificationsBefore = hostListener.parameterInfoChanges;

    ferrox::test::CapturingLogger logger;
    auto* late = add ("Late Fuzz", 3);

    EXPECT_EQ (logger.count ("Unable to set up forwarding parameters for Late Fuzz - no free slots available!"), 1);
    EXPECT_EQ (late->getForwardingParamsSlotIndex(), -1);
    EXPECT_EQ (numBound(), 80);
    EXPECT_EQ (hostListener.parameterInfoChanges, notificationsBefore);

    // Its removal finds nothing of it and changes nothing.
    remove (late);
    EXPECT_EQ (numBound(), 80);
    EXPECT_EQ (hostListener.parameterInfoChanges, notificationsBefore);

    // A stored index past the slots is no way around a full board either.
    auto* stored = add ("Stored Far", 2, 45);
    // The stored index is replaced when a slot is found. None is found here, so 45 stays in the
    // processor, and its removal has to cope with an index that names no slot.
    EXPECT_EQ (stored->getForwardingParamsSlotIndex(), 45);
    EXPECT_EQ (numBound(), 80);
    remove (stored);
    EXPECT_EQ (numBound(), 80);
}

TEST_F (ParamForwardManagerTest, LegacyRunsArePackedFromTheStartAndMarkTheSlotsTheyTouch)
{
    // The flag counts at the moment a processor is added, so it is switched on around the calls to
    // add alone.
    manager->useLegacyAllocation = true;
    auto* five = add ("Five", 5);
    auto* two = add ("Two", 2);
    auto* four = add ("Four", 4);
    manager->useLegacyAllocation = false;

    expectBound (*five, 0, 5);
    expectBound (*two, 5, 2);
    expectBound (*four, 7, 4);
    expectBlank (11, 500);
    // Legacy processors get no slot index, so a slot number cannot lead back to their run.
    for (auto* processor : { five, two, four })
        EXPECT_EQ (processor->getForwardingParamsSlotIndex(), -1);
    // The runs cover 0 to 10, all within slot 0. Parameter 11 is free, but the slot scheme skips a
    // used slot as a whole and starts the next processor at 12.
    EXPECT_TRUE (manager->isSlotUsed (0));
    EXPECT_FALSE (manager->isSlotUsed (1));
    EXPECT_EQ (hostListener.parameterInfoChanges, 3);

    auto* next = add ("Next", 3);
    EXPECT_EQ (next->getForwardingParamsSlotIndex(), 1);
    expectBound (*next, 12, 3);

    // Removing a legacy processor frees its run; the slot stays used while others are bound in it.
    remove (two);
    expectBlank (5, 7);
    expectBound (*five, 0, 5);
    EXPECT_TRUE (manager->isSlotUsed (0));

    // A later legacy load fills the lowest gap that is long enough.
    manager->useLegacyAllocation = true;
    auto* gapFiller = add ("Gap Filler", 1);
    // Free now are 6 and 11, each on its own, then everything from 15 on. Three in a row first fit
    // at 15, since "Next" holds 12 to 14.
    auto* tooLongForTheGap = add ("Long", 3);
    manager->useLegacyAllocation = false;
    expectBound (*gapFiller, 5, 1);
    expectBound (*tooLongForTheGap, 15, 3);
}

namespace
{
struct LegacyTwelveCase
{
    const char* description;
    int followerParams; // 0: no second processor
    bool slotOneStaysUsed;
};

void PrintTo (const LegacyTwelveCase& c, std::ostream* os) { *os << c.description; }

class LegacyTwelveTest : public ParamForwardManagerTest, public ::testing::WithParamInterface<LegacyTwelveCase>
{
};

const LegacyTwelveCase legacyTwelveCases[] = {
    { "alone", 0, false },
    { "with another legacy processor bound in slot 1", 2, true },
};
} // namespace

TEST_P (LegacyTwelveTest, ARunEndingAtASlotBoundaryAlsoMarksTheNextSlot)
{
    const auto& c = GetParam();
    SCOPED_TRACE (c.description);

    manager->useLegacyAllocation = true;
    // Twelve parameters take 0 to 11, and the position after the run, 12, is in slot 1. That slot
    // is marked too, although nothing of this processor is bound there.
    auto* twelve = add ("Twelve", 12);
    // The legacy search goes by bound parameters and not by slot marks: slot 1 is already marked,
    // yet the follower gets 12 and 13.
    if (c.followerParams > 0)
        expectBound (*add ("Follower", c.followerParams), 12, c.followerParams);
    manager->useLegacyAllocation = false;

    expectBound (*twelve, 0, 12);
    EXPECT_TRUE (manager->isSlotUsed (0));
    EXPECT_TRUE (manager->isSlotUsed (1));
    EXPECT_FALSE (manager->isSlotUsed (2));

    remove (twelve);
    expectBlank (0, 12);
    EXPECT_FALSE (manager->isSlotUsed (0));
    // The removal frees a marked slot when nothing is bound in it any more; the follower's 12 and
    // 13 keep slot 1 in use.
    EXPECT_EQ (manager->isSlotUsed (1), c.slotOneStaysUsed);
}

INSTANTIATE_TEST_SUITE_P (ParamForwardManager, LegacyTwelveTest, ::testing::ValuesIn (legacyTwelveCases), caseName<LegacyTwelveCase>);

TEST_F (ParamForwardManagerTest, LegacyRunsAtTheEndStayWithinTheSlotsAndAFullBoardFallsBackToSlots)
{
    for (int i = 0; i < 40; ++i)
        add ("Proc " + juce::String (i), 12);
    ASSERT_EQ (numBound(), 480);

    // The only run left is 480 to 499; its slot range would start at slot 40.
    manager->useLegacyAllocation = true;
    // 480 / 12 is 40, one past the last slot, so for this run there is no slot to mark.
    auto* tail = add ("Tail", 20);
    expectBound (*tail, 480, 20);
    EXPECT_EQ (numBound(), 500);

    // No run at all: the slot scheme is tried, and every slot is taken.
    ferrox::test::CapturingLogger logger;
    auto* none = add ("None", 1);
    EXPECT_EQ (logger.count ("Unable to set up forwarding parameters for None - no free slots available!"), 1);
    EXPECT_EQ (none->getForwardingParamsSlotIndex(), -1);
    manager->useLegacyAllocation = false;

    remove (tail);
    expectBlank (480, 500);
    EXPECT_EQ (numBound(), 480);
    for (int slot = 0; slot < 40; ++slot)
        EXPECT_TRUE (manager->isSlotUsed (slot)) << slot;
}

TEST_F (ParamForwardManagerTest, AProcessorAddedToAnOccupiedSlotRebindsItAndEitherRemovalFreesIt)
{
    auto* older = add ("Older", 5, 3);
    // A stored index is honoured even when its slot is taken. Slot 3 starts at 36: the older
    // processor had 36 to 40, the newer one takes over 36 to 38 and leaves 39 and 40 as they were.
    auto* newer = add ("Newer", 3, 3);

    expectBound (*newer, 36, 3);
    EXPECT_EQ (forwarding (39).getForwardedParameter(), older->getParameters()[3]);
    EXPECT_EQ (forwarding (40).getForwardedParameter(), older->getParameters()[4]);
    EXPECT_EQ (forwarding (39).getName (100), "Older: Param 3");

    // The older one unbinds 36 to 40, the newer one's parameters among them.
    remove (older);
    expectBlank (36, 48);
    EXPECT_FALSE (manager->isSlotUsed (3));

    auto* next = add ("Next", 2);
    EXPECT_EQ (next->getForwardingParamsSlotIndex(), 0);
}

TEST_F (ParamForwardManagerTest, AProcessorOfALegacyStateWithAStoredSlotLeavesNothingBoundWhenItGoes)
{
    // A legacy state binds by runs, whatever slot index its processors name.
    manager->useLegacyAllocation = true;
    auto* legacy = add ("Legacy", 4, 5);
    manager->useLegacyAllocation = false;
    expectBound (*legacy, 0, 4);

    // Index 5 would point at 60 to 63, while the run is at 0 to 3. The removal has to find the
    // parameters where they are really bound.
    remove (legacy);
    EXPECT_EQ (numBound(), 0);
    expectBlank (0, 500);
}

TEST_F (ParamForwardManagerTest, EveryBindingChangeTellsTheHostOnceUnlessHeldBack)
{
    struct Step
    {
        const char* description;
        std::function<void()> action;
        int expectedNotifications;
    };

    // Shared by the steps: one step stores the processor that the next one removes, so they must
    // run in the listed order.
    BaseProcessor* processor = nullptr;
    const auto inLegacyMode = [this] (const std::function<void()>& action)
    {
        manager->useLegacyAllocation = true;
        action();
        manager->useLegacyAllocation = false;
    };

    // The three range steps and "all" run with nothing bound and still count one each: the
    // notification follows the call, not an actual change. The range -10 to 1000 must be limited
    // to the parameters that exist. Switching the hold off is silent too, so whoever sets the flag
    // has to tell the host afterwards, by a call like the one in the last step.
    const std::vector<Step> steps {
        { "slot binding", [&] { processor = add ("One", 3); }, 1 },
        { "removal", [&] { remove (processor); }, 1 },
        { "legacy binding", [&] { inLegacyMode ([&] { processor = add ("Two", 2); }); }, 1 },
        { "legacy removal", [&] { remove (processor); }, 1 },
        { "range", [&] { manager->unbindParameterRange (3, 7); }, 1 },
        { "empty range", [&] { manager->unbindParameterRange (7, 7); }, 1 },
        { "range reaching outside", [&] { manager->unbindParameterRange (-10, 1000); }, 1 },
        { "all", [&] { manager->unbindAllParameters(); }, 1 },
        { "held back", [&]
          {
              manager->deferHostNotifications = true;
              processor = add ("Three", 2);
              remove (processor);
              manager->unbindAllParameters();
              manager->unbindParameterRange (0, 3);
              manager->deferHostNotifications = false;
          },
          0 },
        { "direct", [&] { manager->notifyHostParameterInfoChanged(); }, 1 },
    };

    for (const auto& step : steps)
    {
        const auto before = hostListener.parameterInfoChanges;
        step.action();
        EXPECT_EQ (hostListener.parameterInfoChanges - before, step.expectedNotifications) << step.description;
    }
}

TEST_F (ParamForwardManagerTest, ValuesPassBothWaysThroughABoundForwardingParameter)
{
    auto* processor = add ("Drive Box", 3);
    auto* param = dynamic_cast<juce::RangedAudioParameter*> (processor->getParameters()[2]);
    ASSERT_NE (param, nullptr);
    auto& bound = forwarding (2);
    ASSERT_EQ (bound.getForwardedParameter(), param);
    EXPECT_EQ (bound.getName (100), "Drive Box: Param 2");

    // Host to processor (the test runs on the message thread, so at once).
    bound.setValue (0.25f);
    EXPECT_FLOAT_EQ (param->getValue(), 0.25f);
    EXPECT_FLOAT_EQ (bound.getValue(), 0.25f);

    // Processor (its knob) to host, at the forwarding parameter's host index.
    hostListener.changes.clear();
    // The host hears of the change once, under index 11: nine plug-in parameters plus forwarding
    // index 2.
    param->setValueNotifyingHost (0.75f);
    ASSERT_EQ (hostListener.changes.size(), 1u);
    EXPECT_EQ (hostListener.changes[0].index, 9 + 2);
    EXPECT_FLOAT_EQ (hostListener.changes[0].value, 0.75f);
    EXPECT_FLOAT_EQ (bound.getValue(), 0.75f);

    // Once the processor left, host values reach nothing.
    remove (processor);
    bound.setValue (0.1f);
    EXPECT_FLOAT_EQ (param->getValue(), 0.75f);
}

TEST_F (ParamForwardManagerTest, DestructionUnbindsEverythingAndStopsFollowingTheChain)
{
    add ("One", 3);
    add ("Two", 4, 9);
    // Slot 9 starts at 9 * 12 = 108. The host owns the forwarding parameters, so these pointers
    // remain valid after the manager is gone.
    auto* forwarding0 = &forwarding (0);
    auto* forwarding108 = &forwarding (108);
    const auto before = hostListener.parameterInfoChanges;

    manager.reset();

    EXPECT_EQ (chain.getParamForwardManager(), nullptr);
    EXPECT_EQ (hostListener.parameterInfoChanges - before, 1);
    EXPECT_EQ (forwarding0->getForwardedParameter(), nullptr);
    EXPECT_EQ (forwarding108->getForwardedParameter(), nullptr);

    // The chain's signals reach no manager any more.
    add ("Three", 2);
    EXPECT_EQ (forwarding0->getForwardedParameter(), nullptr);
    EXPECT_EQ (hostListener.parameterInfoChanges - before, 1);
}

TEST_F (ParamForwardManagerTest, OutsideAUv3TheRefreshSettingIsNeitherAddedNorFollowed)
{
    // The settings answer false for a key that is not registered. That must not be mistaken for a
    // refresh that was switched off: notifications still go out.
    auto settings = ferrox::getSharedPluginSettings();
    EXPECT_FALSE (settings->getProperty<bool> (ParamForwardManager::refreshParamTreeID)); // registered, it would default to true
    settings->setProperty (ParamForwardManager::refreshParamTreeID, false);               // unregistered keys are ignored

    EXPECT_FALSE (manager->isDeferralActive());
    add ("One", 2);
    EXPECT_EQ (hostListener.parameterInfoChanges, 1);
}

//==============================================================================
namespace
{
/** A manager in a plug-in that runs under the AUv3 wrapper. */
class AUv3ForwardingTest : public GraphTest
{
protected:
    AUv3ForwardingTest() { chain.setParamForwardManager (manager.get()); }

    static std::unique_ptr<ParameterHost> makeAUv3Plugin()
    {
        // The wrapper object lives until the processor in the return statement is built, and then
        // resets the type.
        const ScopedWrapperType wrapper { juce::AudioProcessor::wrapperType_AudioUnitv3 };
        return std::make_unique<ParameterHost> (ParameterList {});
    }

    BaseProcessor* add (const juce::String& name, int numParams)
    {
        auto processor = std::make_unique<ParamsProcessor> (name, numParams, &undoManager);
        auto* raw = processor.get();
        chain.addProcessor (std::move (processor));
        return raw;
    }

    void setRefresh (bool shouldRefresh) { settings->setProperty (ParamForwardManager::refreshParamTreeID, shouldRefresh); }

    // Held here so that the settings object lives on while a test has no manager. The manager is
    // declared last and so destroyed first, while plug-in, listener and settings still exist.
    std::shared_ptr<ferrox::GlobalPluginSettings> settings = ferrox::getSharedPluginSettings();
    std::unique_ptr<ParameterHost> auPlugin = makeAUv3Plugin();
    HostListener hostListener { *auPlugin };
    std::unique_ptr<ParamForwardManager> manager = std::make_unique<ParamForwardManager> (*auPlugin, chain);
};
} // namespace

TEST_F (AUv3ForwardingTest, TheRefreshSettingIsAddedOnAndHoldsNotificationsBackWhileOff)
{
    ASSERT_EQ (auPlugin->wrapperType, juce::AudioProcessor::wrapperType_AudioUnitv3);
    EXPECT_TRUE (settings->getProperty<bool> (ParamForwardManager::refreshParamTreeID));
    EXPECT_FALSE (manager->isDeferralActive());
    EXPECT_FALSE (manager->deferHostNotifications);

    setRefresh (false);
    EXPECT_TRUE (manager->isDeferralActive());
    EXPECT_TRUE (manager->deferHostNotifications);

    // A preset load's worth of binding changes, with the loader's own hold on top.
    const auto loaderSaved = std::exchange (manager->deferHostNotifications, true);
    auto* first = add ("First", 3);
    add ("Second", 2);
    chain.processorRemoved (first);
    // The loader puts back the value it found, here true because the setting holds too, and so
    // skips its own notification.
    manager->deferHostNotifications = loaderSaved;
    if (! manager->deferHostNotifications)
        manager->notifyHostParameterInfoChanged();
    EXPECT_EQ (hostListener.parameterInfoChanges, 0);

    setRefresh (true);
    EXPECT_EQ (hostListener.parameterInfoChanges, 1);
    EXPECT_FALSE (manager->isDeferralActive());
    EXPECT_FALSE (manager->deferHostNotifications);

    add ("Third", 2);
    EXPECT_EQ (hostListener.parameterInfoChanges, 2);
}

TEST_F (AUv3ForwardingTest, ASettingChangeDuringALoadGivesTheFlagBackToTheLoader)
{
    // The loader holds notifications back; the user switches the refresh off and on again.
    manager->deferHostNotifications = true;
    // The hold remembers the flag it found, here the loader's true, and gives that back when it
    // ends. With the flag still up the host is not told; that is left to the loader.
    setRefresh (false);
    setRefresh (true);
    EXPECT_TRUE (manager->deferHostNotifications);
    EXPECT_EQ (hostListener.parameterInfoChanges, 0);

    // Switched off twice: the first hold ends (and tells the host) before the next begins.
    manager->deferHostNotifications = false;
    setRefresh (false);
    // Writing the same value again still reaches the manager. If the second hold began on top of
    // the first, it would remember true, and the flag would stay up after the setting came on
    // again.
    setRefresh (false);
    EXPECT_EQ (hostListener.parameterInfoChanges, 1);
    EXPECT_TRUE (manager->deferHostNotifications);

    // Other settings are no concern of the manager.
    manager->deferHostNotificationsGlobalSettingChanged ("cable_viz_onoff");
    EXPECT_TRUE (manager->isDeferralActive());
}

TEST_F (AUv3ForwardingTest, AStoredOffSettingHoldsBackFromTheStartAndDestructionEndsTheHold)
{
    manager.reset();
    setRefresh (false);

    // A new instance finds the setting off.
    auto plugin = makeAUv3Plugin();
    HostListener listener { *plugin };
    auto offManager = std::make_unique<ParamForwardManager> (*plugin, chain);
    EXPECT_FALSE (settings->getProperty<bool> (ParamForwardManager::refreshParamTreeID)); // the stored value is kept
    EXPECT_TRUE (offManager->isDeferralActive());

    add ("One", 2);
    EXPECT_EQ (listener.parameterInfoChanges, 0);

    // Ending the hold tells the host, and so does unbinding everything.
    offManager.reset();
    // Two notifications show the order: the hold ends first and tells the host, then the unbinding
    // tells it again. Unbinding under the hold would be silent and leave only one.
    EXPECT_EQ (listener.parameterInfoChanges, 2);

    // The settings object no longer calls a manager that is gone.
    setRefresh (true);
    setRefresh (false);
    EXPECT_EQ (listener.parameterInfoChanges, 2);
}
