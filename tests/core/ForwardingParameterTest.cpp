/*
 * Exercises ForwardingParameter, a host-facing parameter that is bound at run time to another
 * parameter and passes reads, writes, gestures and modulation through to it. The fixture owns
 * three targets and one forwarding parameter; tests bind with setForwardedParameter, then drive
 * one side and watch the other through a ParameterRecorder. Values set on the message thread apply
 * at once, while those from another thread wait for the message loop, so such tests pump it before
 * judging the outcome. The last two tests run a reader thread against repeated rebinding.
 */
#include <thrum/core/ForwardingParameter.h>
#include <thrum/core/ParamUtils.h>

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

using namespace ferrox;

namespace
{
// Registers itself on construction and deregisters on destruction, so it must not outlive the
// parameter it watches. Where a test creates it matters: made after a binding, it misses the
// notification that the binding itself sends.
struct ParameterRecorder : juce::AudioProcessorParameter::Listener
{
    explicit ParameterRecorder (juce::AudioProcessorParameter& p) : param (p) { param.addListener (this); }
    ~ParameterRecorder() override { param.removeListener (this); }

    void parameterValueChanged (int, float newValue) override { values.push_back (newValue); }
    // The conditional picks one of the two counters as an lvalue, so a single increment serves
    // both the start and the end of a gesture.
    void parameterGestureChanged (int, bool starting) override { ++(starting ? gestureStarts : gestureEnds); }

    juce::AudioProcessorParameter& param;
    std::vector<float> values;
    int gestureStarts = 0;
    int gestureEnds = 0;
};

// Dispatches queued messages for 20 ms, which gives values left by other threads their chance to
// be applied. Tests also call it to show that a dropped value does not turn up later.
void runMessageLoop() { juce::MessageManager::getInstance()->runDispatchLoopUntil (20); }

class ForwardingParameterTest : public ::testing::Test
{
protected:
    ForwardingParameterTest()
    {
        // The creation order fixes the indices used by gain(), choice() and onOff() below.
        ParamUtils::createGainDBParameter (params, { "gain", 0 }, "Gain", -24.0f, 24.0f, 0.0f, -1000.0f);
        ParamUtils::createChoiceParameter (params, "shape", "Shape", { "A", "B", "C" }, 1);
        ParamUtils::createBoolParameter (params, "on", "On", true);
    }

    // The body runs before the members are destroyed, so the binding is undone while the target
    // still exists. A test that binds to a parameter of its own must unbind before returning,
    // because its locals are gone by the time this runs.
    ~ForwardingParameterTest() override { forwarding.setForwardedParameter (nullptr, {}); }

    juce::RangedAudioParameter& gain() { return *params[0]; }
    juce::RangedAudioParameter& choice() { return *params[1]; }
    juce::RangedAudioParameter& onOff() { return *params[2]; }

    // Declared before the forwarding parameter, so the targets are destroyed after it.
    ParameterList params;
    ForwardingParameter forwarding { { "forward_param_0", 100 }, "Blank" };
};
} // namespace

TEST_F (ForwardingParameterTest, UnboundAnswersAreNeutral)
{
    EXPECT_EQ (forwarding.getForwardedParameter(), nullptr);
    EXPECT_EQ (forwarding.getName (100), "Blank");
    EXPECT_EQ (forwarding.getName (2), "Blank");
    EXPECT_EQ (forwarding.getValue(), 0.0f);
    EXPECT_EQ (forwarding.getDefaultValue(), 0.0f);
    EXPECT_EQ (forwarding.getText (0.5f, 100), juce::String());
    EXPECT_EQ (forwarding.getValueForText ("12"), 0.0f);
    EXPECT_FALSE (forwarding.isDiscrete());
    EXPECT_FALSE (forwarding.isBoolean());
    EXPECT_FALSE (forwarding.supportsMonophonicModulation());
    EXPECT_FALSE (forwarding.supportsPolyphonicModulation());

    const auto& range = forwarding.getNormalisableRange();
    EXPECT_EQ (range.start, 0.0f);
    EXPECT_EQ (range.end, 1.0f);
    EXPECT_FLOAT_EQ (range.interval, 0.01f);
    EXPECT_EQ (range.skew, 1.0f);
    // The unbound range runs from 0 to 1 in steps of 0.01, which makes 1 / 0.01 + 1 = 101 values.
    EXPECT_EQ (forwarding.getNumSteps(), 101);

    // With no target both calls must have no effect. The loop is run as well, so that a write put
    // off for later would also show up in the final read.
    forwarding.setValue (0.7f);
    forwarding.applyMonophonicModulation (0.5);
    runMessageLoop();
    EXPECT_EQ (forwarding.getValue(), 0.0f);
}

TEST_F (ForwardingParameterTest, BoundReadsComeFromTheBoundParameter)
{
    // A value away from the default keeps the checks of value and default apart: returning one for
    // the other would fail.
    gain().setValueNotifyingHost (0.25f);
    forwarding.setForwardedParameter (&gain(), "Amp: Gain");

    EXPECT_EQ (forwarding.getForwardedParameter(), &gain());
    EXPECT_EQ (forwarding.getValue(), gain().getValue());
    EXPECT_EQ (forwarding.getDefaultValue(), gain().getDefaultValue());
    // The argument is a normalised value mapped onto the bound range: -24 + 0.75 * 48 = 12 dB.
    EXPECT_EQ (forwarding.getText (0.75f, 100), "12.00 dB");
    EXPECT_EQ (forwarding.getCurrentValueAsText(), gain().getCurrentValueAsText());
    EXPECT_EQ (forwarding.getValueForText ("6"), gain().getValueForText ("6"));
    // Compares addresses: the bound parameter's own range object is handed out, not an equal copy.
    EXPECT_EQ (&forwarding.getNormalisableRange(), &gain().getNormalisableRange());
    // The ID and the label are not forwarded. The ID stays the one given at construction, whatever
    // is bound.
    EXPECT_EQ (forwarding.getParameterID(), "forward_param_0");
    EXPECT_EQ (forwarding.getLabel(), juce::String());
}

TEST_F (ForwardingParameterTest, NamesOfABinding)
{
    forwarding.setForwardedParameter (&gain(), "Amp: Gain");
    EXPECT_EQ (forwarding.getName (3), "Amp: Gain"); // whole, not cut to the host's length

    forwarding.setForwardedParameter (&gain(), {});
    EXPECT_EQ (forwarding.getName (3), "Gai"); // the bound parameter's own, length-limited
    EXPECT_EQ (forwarding.getName (100), "Gain");

    // Unbinding brings back the name given at construction, and here it is not cut to three
    // characters.
    forwarding.setForwardedParameter (nullptr, {});
    EXPECT_EQ (forwarding.getName (3), "Blank");
}

TEST_F (ForwardingParameterTest, BindingTellsTheHostTheBoundValueOnceAndUnbindingNothing)
{
    // Attached before the first binding, so each notification sent by a binding is counted.
    ParameterRecorder host { forwarding };

    forwarding.setForwardedParameter (&choice(), "Shape");
    // An ASSERT rather than an EXPECT, because the next line would index an empty vector if
    // nothing had arrived.
    ASSERT_EQ (host.values.size(), 1u);
    EXPECT_EQ (host.values[0], choice().getValue());

    // Going straight from one target to the next must add exactly one value, with no extra
    // notification for letting go of the old target.
    forwarding.setForwardedParameter (&gain(), "Gain"); // direct rebinding
    ASSERT_EQ (host.values.size(), 2u);
    EXPECT_EQ (host.values[1], gain().getValue());

    forwarding.setForwardedParameter (nullptr, {});
    EXPECT_EQ (host.values.size(), 2u);
}

TEST_F (ForwardingParameterTest, MessageThreadValuesApplyAtOnceWithoutEchoToTheHost)
{
    forwarding.setForwardedParameter (&gain(), "Gain");
    ParameterRecorder host { forwarding };
    ParameterRecorder bound { gain() };

    forwarding.setValue (0.75f);

    EXPECT_FLOAT_EQ (gain().getValue(), 0.75f);
    EXPECT_FLOAT_EQ (forwarding.getValue(), 0.75f);
    EXPECT_EQ (bound.values, std::vector<float> { 0.75f }); // the bound parameter's tree and knob hear it
    EXPECT_TRUE (host.values.empty());                       // and it is not echoed back to the host
}

TEST_F (ForwardingParameterTest, OtherThreadValuesApplyOnTheMessageThreadLatestFirst)
{
    forwarding.setForwardedParameter (&gain(), "Gain");
    ParameterRecorder bound { gain() };
    // Kept to show that the three writes below leave the target alone until the message loop runs.
    const auto before = gain().getValue();

    std::thread hostThread ([this] {
        for (const auto v : { 0.1f, 0.2f, 0.9f })
            forwarding.setValue (v);
    });
    // After the join all three writes have been made, yet the message loop has not run since, so
    // none of them can have been applied.
    hostThread.join();

    EXPECT_EQ (gain().getValue(), before);
    EXPECT_EQ (forwarding.getValue(), before); // no value of its own until applied

    // Pending writes collapse into the latest one: 0.1 and 0.2 are overwritten, and the target's
    // listeners hear 0.9 once.
    runMessageLoop();
    EXPECT_FLOAT_EQ (gain().getValue(), 0.9f);
    EXPECT_EQ (bound.values, std::vector<float> { 0.9f });
}

TEST_F (ForwardingParameterTest, UnbindingCancelsAPendingValue)
{
    forwarding.setForwardedParameter (&gain(), "Gain");
    const auto before = gain().getValue();

    // Writing from another thread leaves 0.9 pending, and the unbinding comes before the loop can
    // deliver it. If the pending value survived, the former target would still jump to 0.9.
    std::thread hostThread ([this] { forwarding.setValue (0.9f); });
    hostThread.join();
    forwarding.setForwardedParameter (nullptr, {});

    runMessageLoop();
    EXPECT_EQ (gain().getValue(), before);
}

TEST_F (ForwardingParameterTest, EqualValuesAreIgnoredSoHostEchoesDoNotLoop)
{
    // Puts the target at 0.5 before binding and recording, so the recorder starts empty and both
    // writes below match the value already there.
    gain().setValueNotifyingHost (0.5f);
    forwarding.setForwardedParameter (&gain(), "Gain");
    ParameterRecorder bound { gain() };

    forwarding.setValue (0.5f);
    forwarding.setValue (0.5f + 2.0e-8f); // within float epsilon
    runMessageLoop();

    EXPECT_TRUE (bound.values.empty());
}

TEST_F (ForwardingParameterTest, ValuesArrivingDuringARebindingAreDropped)
{
    // A host that answers the binding notification by writing back runs
    // while the rebinding still holds the lock.
    struct EchoingHost : juce::AudioProcessorParameter::Listener
    {
        explicit EchoingHost (ForwardingParameter& p) : param (p) { param.addListener (this); }
        ~EchoingHost() override { param.removeListener (this); }
        // Called from inside setForwardedParameter on the same thread. The gain rests at its
        // default of 0 dB, which is 0.5 normalised, so 0.9 is a real change and cannot be
        // discarded as an equal value.
        void parameterValueChanged (int, float) override { param.setValue (0.9f); }
        void parameterGestureChanged (int, bool) override {}
        ForwardingParameter& param;
    };

    const auto before = gain().getValue();
    {
        // The inner scope detaches the host before the loop runs. Any later change to the gain
        // could then only come from a write kept during the rebinding.
        EchoingHost host { forwarding };
        forwarding.setForwardedParameter (&gain(), "Gain");
    }
    runMessageLoop();
    EXPECT_EQ (gain().getValue(), before);
}

TEST_F (ForwardingParameterTest, KnobChangesAndGesturesReachTheHostWhileBound)
{
    forwarding.setForwardedParameter (&gain(), "Gain");
    ParameterRecorder host { forwarding };

    gain().beginChangeGesture();
    gain().setValueNotifyingHost (0.3f);
    gain().endChangeGesture();

    EXPECT_EQ (host.values, std::vector<float> { 0.3f });
    EXPECT_EQ (host.gestureStarts, 1);
    EXPECT_EQ (host.gestureEnds, 1);

    forwarding.setForwardedParameter (nullptr, {});
    // The former target still changes, but the recorder on the forwarding side must stay at the
    // single value from before.
    gain().setValueNotifyingHost (0.6f);
    EXPECT_EQ (host.values.size(), 1u);
}

TEST_F (ForwardingParameterTest, DiscreteParametersAreForwardedAsContinuous)
{
    forwarding.setForwardedParameter (&choice(), "Shape");
    EXPECT_FALSE (forwarding.isDiscrete());
    EXPECT_FALSE (forwarding.isBoolean());
    // Only the discrete and boolean flags are held at false. The step count still follows the
    // target: 3 for the three choices, 2 for the switch.
    EXPECT_EQ (forwarding.getNumSteps(), 3);
    EXPECT_FALSE (forwarding.supportsMonophonicModulation());

    forwarding.setForwardedParameter (&onOff(), "On");
    EXPECT_FALSE (forwarding.isBoolean());
    EXPECT_EQ (forwarding.getNumSteps(), 2);
    EXPECT_FALSE (forwarding.supportsMonophonicModulation());
}

TEST_F (ForwardingParameterTest, ModulationIsPassedToTheBoundFloatParameter)
{
    // A cast to a reference throws if the gain is of another type, which fails the test here
    // instead of passing on a null pointer.
    auto& gainParam = dynamic_cast<FloatParameter&> (gain());
    gainParam.setValueNotifyingHost (0.5f);
    forwarding.setForwardedParameter (&gainParam, "Gain");

    EXPECT_TRUE (forwarding.supportsMonophonicModulation());
    EXPECT_FALSE (forwarding.supportsPolyphonicModulation());

    // The offset is added in the normalised range: 0.5 + 0.25 = 0.75, and -24 + 0.75 * 48 = 12 dB.
    forwarding.applyMonophonicModulation (0.25);
    EXPECT_NEAR (gainParam.getCurrentValue(), 12.0f, 1.0e-4f);

    // The plain JUCE parameter has no modulation interface at all.
    ParameterList plain;
    createPlainBoolParameter (plain, "plain", "Plain", false);
    forwarding.setForwardedParameter (plain[0].get(), "Plain");
    EXPECT_FALSE (forwarding.supportsMonophonicModulation());
    // Nothing is left to compare here; the call simply has to return when the target cannot be
    // modulated.
    forwarding.applyMonophonicModulation (0.25);
    forwarding.setForwardedParameter (nullptr, {});
}

TEST_F (ForwardingParameterTest, HostReadsDuringRebindingSeeWholeBindings)
{
    ParameterList targets;
    ParamUtils::createGainDBParameter (targets, { "alpha", 0 }, "Alpha", -24.0f, 24.0f, -12.0f, -1000.0f);
    ParamUtils::createPercentParameter (targets, { "beta", 0 }, "Beta", 0.75f);
    auto* alpha = targets[0].get();
    auto* beta = targets[1].get();

    // Taken while nothing is bound, so the address of the unbound range counts as a valid answer
    // during the race.
    const auto* unboundRange = &forwarding.getNormalisableRange();

    // Beta is only ever shown under its custom name, so a name read that mixes
    // Beta's pointer with Alpha's empty custom name would show "Beta".
    const std::set<juce::String> validNames { "Alpha", "Custom Beta", "Blank" };
    // The valid answers are collected before the reader starts and stay constant, so the thread
    // can look them up without locking.
    const std::set<float> validValues { alpha->getValue(), beta->getValue(), 0.0f };
    const std::set<juce::String> validTexts { alpha->getText (0.5f, 100), beta->getText (0.5f, 100), {} };
    const std::set<const void*> validRanges { &alpha->getNormalisableRange(), &beta->getNormalisableRange(), unboundRange };

    std::atomic<bool> done { false };
    std::atomic<int> invalidReads { 0 };
    std::atomic<int> reads { 0 };

    std::thread hostThread ([&] {
        while (! done)
        {
            // The four reads may fall into different bindings, so they are not compared with each
            // other. Each answer only has to belong to some complete binding.
            const auto bad = validNames.count (forwarding.getName (100)) == 0
                          || validValues.count (forwarding.getValue()) == 0
                          || validTexts.count (forwarding.getText (0.5f, 100)) == 0
                          || validRanges.count (&forwarding.getNormalisableRange()) == 0;
            if (bad)
                ++invalidReads;

            // The results are ignored; these calls are here to overlap with rebinding. An offset
            // of 0.0 leaves the targets unmodulated.
            forwarding.supportsMonophonicModulation();
            forwarding.applyMonophonicModulation (0.0);
            if (forwarding.getForwardedParameter() == &forwarding)
                ++invalidReads;
            ++reads;
        }
    });

    // Each round passes through unbound to bound, direct rebinding both ways, and bound to
    // unbound.
    for (int i = 0; i < 3000; ++i)
    {
        forwarding.setForwardedParameter (alpha, {});
        forwarding.setForwardedParameter (beta, "Custom Beta");
        forwarding.setForwardedParameter (alpha, {});
        forwarding.setForwardedParameter (nullptr, {});
    }

    // Let the reader overlap a last rebinding for certain.
    while (reads < 1000)
        std::this_thread::yield();
    forwarding.setForwardedParameter (beta, "Custom Beta");

    // Must come before the join, since the reader loops until it sees this flag.
    done = true;
    hostThread.join();

    EXPECT_EQ (invalidReads.load(), 0);
    EXPECT_EQ (forwarding.getName (100), "Custom Beta");
    // The targets are local to this test and would be destroyed before the fixture unbinds.
    forwarding.setForwardedParameter (nullptr, {});
}

namespace
{
/** A parameter whose reads take a while and notice when it has already been deleted. */
class SlowReadParameter : public juce::AudioParameterFloat
{
public:
    SlowReadParameter() : juce::AudioParameterFloat ({ "slow", 0 }, "Slow", 0.0f, 1.0f, 0.5f) {}

    float getValue() const override
    {
        // Long enough that a host read is often inside it when the message
        // thread unbinds and deletes the parameter.
        for (volatile int spin = 0; spin < 2000; ++spin) {}
        // Checked after the delay, so a read that began before the deletion and finished after it
        // is counted too.
        if (deleted.load())
            readsAfterDeletion.fetch_add (1);
        return convertTo0to1 (get());
    }

    std::atomic<bool> deleted { false };
    // Mutable because the const getValue does the counting.
    mutable std::atomic<int> readsAfterDeletion { 0 };
};
} // namespace

TEST_F (ForwardingParameterTest, AnUnboundParameterIsNoLongerReadOnceTheUnbindingReturns)
{
    // The graph deletes a processor right after unbinding its parameters
    // while the host's audio thread keeps reading the forwarding parameter.
    // Deletion is marked rather than done, so that a late read is counted
    // instead of touching freed memory.
    std::vector<std::unique_ptr<SlowReadParameter>> parameters;
    for (int i = 0; i < 300; ++i)
        parameters.push_back (std::make_unique<SlowReadParameter>());

    std::atomic<bool> done { false };
    std::atomic<int> reads { 0 };
    std::thread hostThread ([&] {
        while (! done)
        {
            forwarding.getValue();
            ++reads;
        }
    });

    for (auto& parameter : parameters)
    {
        forwarding.setForwardedParameter (parameter.get(), {});
        // Three further reads mean that the reader has gone round since the binding, so it is busy
        // with this very parameter when the unbinding comes.
        const auto readsBefore = reads.load();
        while (reads.load() < readsBefore + 3)
            std::this_thread::yield();

        forwarding.setForwardedParameter (nullptr, {});
        // Marked with no pause after the unbinding. The count stays at zero only if
        // setForwardedParameter waits for a read in progress before it returns.
        parameter->deleted = true;
    }

    done = true;
    hostThread.join();

    // Summed after the join, when no read can add to the counters any more.
    auto lateReads = 0;
    for (auto& parameter : parameters)
        lateReads += parameter->readsAfterDeletion.load();
    EXPECT_EQ (lateReads, 0);
}
