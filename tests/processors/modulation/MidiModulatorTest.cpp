/*
 * Tests a modulation source driven by MIDI controllers, placed in a graph and connected to a sink.
 * The fixture sends messages in one block and collects enough further blocks for the 25 ms ramp to
 * end, so both the ramp and its final value can be checked. Learning, bypass and a repeated
 * prepare are judged by the controller number and value. The saved state is tested on bare objects
 * without a graph.
 */
#include "ModulationTestSupport.h"

#include <thrum/processors/modulation/MidiModulator.h>

using namespace modulation_test;

namespace
{
constexpr int rampSamples = 1200; // 25 ms at 48 kHz

/** MIDI Modulator -> sink, run by the graph with the block's MIDI. */
class MidiModulatorTest : public ModulationGraphTest
{
protected:
    // The initialiser of modulator runs before this body, so the processor exists when it is
    // connected.
    MidiModulatorTest() { connect (modulator, 0, addSink(), 0); }

    /** Runs blocks until the 25 ms ramp is surely over; returns the last output value. */
    float settle() { return settled (*modulator, 0, rampSamples / blockSize + 2); }

    /** Sends the messages in one block, then follows the output for the length of a ramp. */
    std::vector<float> send (const std::vector<juce::MidiMessage>& messages)
    {
        // Rising sample positions keep the messages in the order given, which decides which value
        // is the later.
        int position = 0;
        for (const auto& message : messages)
            midi.addEvent (message, position++);
        auto out = collect (*modulator, 0, 1);
        // Left in place, the same messages would be sent again with the blocks that follow.
        midi.clear();
        const auto rest = collect (*modulator, 0, rampSamples / blockSize + 1);
        out[0].insert (out[0].end(), rest[0].begin(), rest[0].end());
        return out[0];
    }

    MidiModulator* modulator = addReal<MidiModulator>();
};

using juce::MidiMessage;
} // namespace

TEST_F (MidiModulatorTest, WithoutMidiItSettlesAtTheBottomOfTheScale)
{
    EXPECT_FLOAT_EQ (settle(), -1.0f); // bipolar by default

    setParameter (*modulator, "bipolar", 0.0f);
    EXPECT_FLOAT_EQ (settle(), 0.0f);
}

TEST_F (MidiModulatorTest, ControllerMessagesSetTheTargetAndTheOutputRampsToIt)
{
    struct Case
    {
        const char* what;
        bool bipolar, learn;
        std::vector<MidiMessage> messages;
        int number, value; // afterwards
    };
    // A new modulator has number 1 and value 0, so ignored messages leave 1, 0.
    const std::vector<Case> cases {
        { "the later of two values wins", true, false, { MidiMessage::controllerEvent (1, 1, 0), MidiMessage::controllerEvent (1, 1, 127) }, 1, 127 },
        { "any channel", true, false, { MidiMessage::controllerEvent (10, 1, 100) }, 1, 100 },
        { "unipolar", false, false, { MidiMessage::controllerEvent (16, 1, 127) }, 1, 127 },
        { "no exact centre", true, false, { MidiMessage::controllerEvent (3, 1, 64) }, 1, 64 },
        { "learning takes the number", true, true, { MidiMessage::controllerEvent (10, 7, 100) }, 7, 100 },
        { "learning re-learns within the block", true, true,
          { MidiMessage::controllerEvent (10, 7, 100), MidiMessage::controllerEvent (2, 11, 20) }, 11, 20 },
        { "other controllers, notes, pitch bend and pressure are ignored", true, false,
          { MidiMessage::controllerEvent (1, 7, 100), MidiMessage::noteOn (1, 60, (juce::uint8) 100), MidiMessage::pitchWheel (1, 12000),
            MidiMessage::aftertouchChange (1, 60, 90), MidiMessage::channelPressureChange (1, 80), MidiMessage::noteOff (1, 60) },
          1, 0 },
        { "learning ignores notes", true, true, { MidiMessage::noteOn (1, 60, (juce::uint8) 100), MidiMessage::pitchWheel (1, 12000) }, 1, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A new modulator for each case, so no learned number or value carries over. settle and
        // send use the member pointer, which has to move with it.
        auto* fresh = addReal<MidiModulator>();
        connect (fresh, 0, addSink(), 0);
        modulator = fresh;
        setParameter (*modulator, "bipolar", c.bipolar ? 1.0f : 0.0f);
        const auto start = settle();

        modulator->setLearning (c.learn);
        const auto out = send (c.messages);
        EXPECT_EQ (modulator->getControllerNumber(), c.number);
        EXPECT_EQ (modulator->getControllerValue(), c.value);

        // Bipolar 100 gives 100 / 63.5 - 1 = 0.575, and 64 gives 0.0079, as the centre falls
        // between 63 and 64.
        const auto target = c.bipolar ? (float) c.value / 63.5f - 1.0f : (float) c.value / 127.0f;
        // The ramp starts at the block's first sample, even when the deciding message sits at
        // position 1. From -1 to 1, sample 0 is -1 + 2 / 1200 = -0.9983 and sample 1199 is the
        // target.
        for (int n = 0; n < rampSamples; n += 97)
            ASSERT_NEAR (out[(size_t) n], start + (target - start) * (float) (n + 1) / (float) rampSamples, 1.0e-4f) << n;
        EXPECT_FLOAT_EQ (out[(size_t) rampSamples - 1], target);
        EXPECT_FLOAT_EQ (out.back(), target);
    }
}

TEST_F (MidiModulatorTest, BypassedItOutputsZerosAndLearnsNothing)
{
    setParameter (*modulator, "on_off", 0.0f);
    modulator->setLearning (true);
    for (auto y : send ({ MidiMessage::controllerEvent (1, 9, 127) }))
        ASSERT_EQ (y, 0.0f);
    EXPECT_EQ (modulator->getControllerNumber(), 1);
    EXPECT_EQ (modulator->getControllerValue(), 0);
}

TEST_F (MidiModulatorTest, PrepareDropsTheValueAndKeepsTheNumber)
{
    modulator->setLearning (true);
    send ({ MidiMessage::controllerEvent (1, 74, 90) });
    // The learned number 74 outlives a change of rate and block size, while the received value 90
    // goes back to 0.
    modulator->prepareProcessing (96000.0, 128);
    EXPECT_EQ (modulator->getControllerNumber(), 74);
    EXPECT_EQ (modulator->getControllerValue(), 0);
}

TEST (MidiModulatorState, TheControllerNumberIsSavedAsMidiMapCc)
{
    MidiModulator saved;
    struct Case
    {
        const char* stored; // null: no attribute
        int number;
    };
    // A missing attribute gives the default 1. Otherwise the leading integer counts: text after it
    // is dropped, letters alone give 0, and -5 is kept without limiting it to the MIDI range.
    for (const auto& c : { Case { nullptr, 1 }, Case { "74", 74 }, Case { " 12 and more", 12 }, Case { "-5", -5 },
                           Case { "abc", 0 }, Case { "", 0 } })
    {
        SCOPED_TRACE (c.stored == nullptr ? "missing" : c.stored);
        auto xml = saved.toXML();
        // toXML has already written the attribute, so it must go first for the missing case to be
        // tested.
        xml->removeAttribute ("midi_map_cc");
        if (c.stored != nullptr)
            xml->setAttribute ("midi_map_cc", c.stored);

        MidiModulator loaded;
        loaded.fromXML (xml.get(), ferrox::currentPluginVersion, false);
        EXPECT_EQ (loaded.getControllerNumber(), c.number);

        // Written back as an integer attribute.
        EXPECT_EQ (loaded.toXML()->getStringAttribute ("midi_map_cc"), juce::String (loaded.getControllerNumber()));
    }
}
