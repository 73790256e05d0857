// The threads a host runs beside the plug-in's message thread: its audio
// thread, and threads of its own that construct, restore and select programs.
#pragma once

#include <thrum/plugin/ThrumPlugin.h>
#include <support/MessageLoop.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace ferrox::test
{
/** Runs the work on a thread of its own while the message thread keeps running. */
template <typename Work>
inline void onHostThread (Work&& work)
{
    std::atomic<bool> done { false };
    std::thread host ([&] {
        work();
        done = true;
    });
    EXPECT_TRUE (runMessageLoopUntil ([&] { return done.load(); }, 60000));
    host.join();
}

/** Plays a sine through the plug-in until stopped, as the host's audio thread does. */
class AudioThread
{
public:
    static constexpr int blockSize = 128;

    explicit AudioThread (Thrum& p) : plugin (p), thread ([this] { run(); }) {}

    ~AudioThread()
    {
        stop = true;
        thread.join();
    }

    bool allFinite() const { return finite.load(); }
    int numBlocks() const { return blocks.load(); }

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        for (int b = 0; ! stop.load(); ++b)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (ch, i, 0.5f * std::sin (0.05f * (float) (b * blockSize + i)));
            {
                const juce::ScopedLock lock (plugin.getCallbackLock());
                if (! plugin.isSuspended())
                    plugin.processBlock (buffer, midi);
            }
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    if (! std::isfinite (buffer.getSample (ch, i)))
                        finite = false;
            ++blocks;
        }
    }

    Thrum& plugin;
    std::atomic<bool> stop { false }, finite { true };
    std::atomic<int> blocks { 0 };
    std::thread thread;
};
} // namespace ferrox::test
