#include <gtest/gtest.h>

#include <thrum/plugin/ThrumPlugin.h>
#include <thrum/graph/ProcessorChain.h>

#include <dsp/SineFit.h>

namespace
{
/** Each drive model placed between the graph's input and output plays a tone through the whole plug-in.
    60 blocks: the graph runs the models oversampled and mono, so the Tone King's first mono block
    starts a second of warm-up, spread over about 47 callbacks at 96 kHz. */
TEST (DriveModelsInGraph, EachModelPlaysThroughThePlugin)
{
    for (const auto* name : { "Distortion Plus", "Flapjack", "Mouse Drive", "TS-Tone", "Tone King", "Tube Screamer", "Yen Drive" })
    {
        SCOPED_TRACE (name);
        Thrum plugin;
        plugin.prepareToPlay (48000.0, 512);

        auto& chain = plugin.getProcChain();
        chain.removeConnection ({ &chain.getInputProcessor(), 0, &chain.getOutputProcessor(), 0 }); // the Default preset's cable
        auto proc = chain.getProcStore().createProcByName (name);
        ASSERT_NE (proc, nullptr);
        auto* model = proc.get();
        chain.addProcessor (std::move (proc));
        chain.addConnection ({ &chain.getInputProcessor(), 0, model, 0 });
        chain.addConnection ({ model, 0, &chain.getOutputProcessor(), 0 });

        const auto tone = ferrox::test::makeSine (512, 1000.0 / 48000.0, 0.1);
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        float peak = 0.0f;
        for (int block = 0; block < 60; ++block)
        {
            for (int ch = 0; ch < 2; ++ch)
                buffer.copyFrom (ch, 0, tone.data(), 512);
            plugin.processBlock (buffer, midi);
            for (int ch = 0; ch < 2; ++ch)
                for (int n = 0; n < 512; ++n)
                    ASSERT_TRUE (std::isfinite (buffer.getSample (ch, n)));
            peak = buffer.getMagnitude (0, 512);
        }
        EXPECT_GT (peak, 1.0e-3f);
    }
}
} // namespace
