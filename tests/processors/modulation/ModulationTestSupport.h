#pragma once

#include <graph/GraphTestProcessor.h>
#include <support/ProcessorBench.h>

#include <vector>

namespace modulation_test
{
using ferrox::test::setParameter;

/**
    Modulation processors in a real graph at 48 kHz, 64-sample blocks. The
    graph's input block holds 10 on the left and 20 on the right (the left
    alone when mono).
*/
class ModulationGraphTest : public ferrox::test::GraphTest
{
protected:
    /** A processor that takes a cable and does nothing, so the processor feeding it runs. */
    ferrox::test::TestProcessor* addSink (const juce::String& name = "Sink")
    {
        auto* sink = add (name, { PortType::Audio });
        sink->readOnly = true;
        return sink;
    }

    /** Runs numBlocks blocks; returns what the processor published on the port, channel by channel, over all of them. */
    std::vector<std::vector<float>> collect (const BaseProcessor& processor, int port, int numBlocks, bool isStereo = false)
    {
        std::vector<std::vector<float>> channels;
        for (int b = 0; b < numBlocks; ++b)
        {
            EXPECT_TRUE (runBlock (isStereo));
            const auto* published = processor.getOutputBuffer (port);
            if (published == nullptr)
            {
                ADD_FAILURE() << "nothing published on port " << port;
                return channels;
            }
            channels.resize ((size_t) juce::jmax ((int) channels.size(), published->getNumChannels()));
            for (int ch = 0; ch < published->getNumChannels(); ++ch)
                for (int n = 0; n < published->getNumSamples(); ++n)
                    channels[(size_t) ch].push_back (published->getSample (ch, n));
        }
        return channels;
    }

    /** The last sample the processor published on the port's channel 0 after numBlocks more blocks. */
    float settled (const BaseProcessor& processor, int port, int numBlocks = 20)
    {
        const auto signal = collect (processor, port, numBlocks);
        return signal.empty() || signal[0].empty() ? std::nanf ("") : signal[0].back();
    }
};
} // namespace modulation_test
