#include "ModulationTestSupport.h"

#include <thrum/processors/modulation/MidiModulator.h>
#include <thrum/processors/modulation/ParamModulator.h>
#include <thrum/processors/modulation/Tremolo.h>

using namespace modulation_test;

namespace
{
/** Passes its input on untouched and notes the first sample each watched processor has published by then. */
class Probe : public ferrox::test::TestProcessor
{
public:
    Probe (ferrox::test::CallLog& callLog, std::vector<const BaseProcessor*> watchedProcessors)
        : TestProcessor ("Probe", callLog), watched (std::move (watchedProcessors))
    {
        readOnly = true;
    }

    void processAudio (juce::AudioBuffer<float>& buffer) override
    {
        seen.clear();
        for (const auto* processor : watched)
        {
            const auto* published = processor->getOutputBuffer (0);
            seen.push_back (published != nullptr ? published->getSample (0, 0) : std::nanf (""));
        }
        TestProcessor::processAudio (buffer);
    }

    std::vector<float> seen;

private:
    std::vector<const BaseProcessor*> watched;
};
} // namespace

/**
    Input -> probe -> Tremolo -> Tremolo -> Output: a Param Modulator drives
    the first Tremolo's modulation input and a MIDI Modulator the second's,
    both at full depth, so the gain of each is (1 + m) / 2.
*/
TEST_F (ModulationGraphTest, BothSourcesRunBeforeTheInputAndDriveTheTremoloInTheSameBlock)
{
    auto* knob = addReal<ParamModulator>();
    auto* controller = addReal<MidiModulator>();
    auto* first = addReal<Tremolo>();
    auto* second = addReal<Tremolo>();
    auto probe = std::make_unique<Probe> (log, std::vector<const BaseProcessor*> { knob, controller });
    auto* probed = probe.get();
    chain.addProcessor (std::move (probe));

    connect (input(), 0, probed, 0);
    connect (probed, 0, first, 0);
    connect (first, 0, second, 0);
    connect (second, 0, output(), 0);
    connect (knob, 0, first, 1);
    connect (controller, 0, second, 1);
    for (auto* tremolo : { first, second })
        setParameter (*tremolo, "depth", 1.0f);
    setParameter (*knob, "bipolar_mod", 1.0f);

    // Controller 1 at 127: both gains 1.
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, 127), 0);
    for (int b = 0; b < 30; ++b)
        ASSERT_TRUE (runBlock());
    midi.clear();
    EXPECT_FLOAT_EQ (block.getSample (0, blockSize - 1), 10.0f);

    // In one block: the knob to 0 (gain 1 -> 0.5 over 10 ms) and the controller to 0 (gain 1 -> 0 over 25 ms).
    setParameter (*knob, "bipolar_mod", 0.0f);
    midi.addEvent (juce::MidiMessage::controllerEvent (5, 1, 0), 17);
    ASSERT_TRUE (runBlock());

    // The sources had published this block's values before the input processor's walk began.
    ASSERT_EQ (probed->seen.size(), 2u);
    EXPECT_FLOAT_EQ (probed->seen[0], 1.0f - 1.0f / 479.0f);
    EXPECT_FLOAT_EQ (probed->seen[1], 1.0f - 2.0f / 1200.0f);

    for (int n = 0; n < blockSize; ++n)
    {
        const auto m1 = 1.0f - (float) (n + 1) / 479.0f;
        const auto m2 = 1.0f - 2.0f * (float) (n + 1) / 1200.0f;
        ASSERT_NEAR (block.getSample (0, n), 10.0f * 0.5f * (1.0f + m1) * 0.5f * (1.0f + m2), 1.0e-4f) << n;
    }
}
