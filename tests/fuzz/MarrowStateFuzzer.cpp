// Marrow's state as a host restores it from a project: any bytes. A state
// that is rejected changes nothing the plug-in saves; whatever was restored,
// audio still runs and stays finite.
#include "support/FuzzCheck.h"
#include "support/FuzzSupport.h"

#include <marrow/MarrowAudioProcessor.h>
#include <thrum/core/state/StateXml.h>

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdint>

namespace
{
/** What the restore accepts: a state the safe reader reads, with Marrow's tag. */
bool isMarrowState (const std::uint8_t* data, std::size_t size, const juce::Identifier& tag)
{
    const auto xml = ferrox::readStateXml (data, (int) size);
    return xml != nullptr && xml->hasTagName (tag.toString());
}

struct MarrowFixture
{
    MarrowFixture()
    {
        // The seeds name this model file as their saved model. It is in the
        // home folder, which every run of a fuzz target has to itself.
        const juce::File model ("~/ferrox-fuzz-marrow-state/model.json");
        model.getParentDirectory().createDirectory();
        const auto text = ferrox::fuzz::readSeed ("marrow_model_file/lstm-1x40.json");
        if (! model.existsAsFile() || model.getSize() != (juce::int64) text.size())
            model.replaceWithText (juce::String::fromUTF8 (text.data(), (int) text.size()));

        processor.prepareToPlay (48000.0, 256);
        FERROX_FUZZ_CHECK (processor.loadModelFile (model).wasOk());
        processor.getStateInformation (initialState);
    }

    bool runsFinite()
    {
        juce::AudioBuffer<float> buffer (2, 64);
        const auto block = ferrox::fuzz::testBlock (64);
        for (int channel = 0; channel < 2; ++channel)
            buffer.copyFrom (channel, 0, block.data(), (int) block.size());
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (! std::isfinite (buffer.getSample (channel, i)))
                    return false;
        return true;
    }

    juce::ScopedJuceInitialiser_GUI juceRuntime;
    MarrowAudioProcessor processor;
    juce::MemoryBlock initialState;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static MarrowFixture fixture;
    auto& processor = fixture.processor;

    juce::MemoryBlock before;
    processor.getStateInformation (before);

    processor.setStateInformation (data, (int) size);

    juce::MemoryBlock after;
    processor.getStateInformation (after);

    const bool accepted = isMarrowState (data, size, processor.parameterState.state.getType());
    if (! accepted)
        FERROX_FUZZ_CHECK (after == before);

    FERROX_FUZZ_CHECK (fixture.runsFinite());

    if (accepted)
        processor.setStateInformation (fixture.initialState.getData(), (int) fixture.initialState.getSize());
    return 0;
}
