/*
 * Pushes samples into two-channel waveform views, then checks the minimum and maximum pairs stored
 * per channel and single pixels of the painted result. A sample first joins an open pair; the pair
 * enters the channel's ring only when a later sample finds it full, so stored values lag behind
 * the input. The index that getNextSample returns is that of the pair stored last. One test
 * resizes the rings from a second thread during painting.
 */
#include "GuiTestHelpers.h"

#include <gtest/gtest.h>
#include <thrum/core/gui/LevelDetectorVisualizer.h>

#include <atomic>
#include <thread>

namespace
{
using View = ferrox::WaveformView<2>;
using Pair = juce::Range<float>;

void pushAll (View& view, int channel, std::initializer_list<float> samples)
{
    for (const auto x : samples)
        view.pushSample (channel, x);
}
} // namespace

TEST (WaveformView, StartsWithZeroRingsOf1024Pairs)
{
    View view;
    EXPECT_EQ (view.getBufferSize(), 1024);
    EXPECT_EQ (view.getSamplesPerBlock(), 256);
    EXPECT_EQ (view.backgroundColour, juce::Colour (0xfff5f5f5));
    EXPECT_FALSE (view.isOpaque());
    for (int ch = 0; ch < 2; ++ch)
    {
        // A default range is (0, 0), so this compares with a flat ring.
        EXPECT_EQ (view.getLevels (ch), std::vector<Pair> (1024));
        EXPECT_EQ (view.getNextSample (ch), 0);
    }
}

TEST (WaveformView, FoldsSamplesIntoMinMaxPairs)
{
    View view;
    view.setBufferSize (4);
    view.setSamplesPerBlock (3);

    // The first sample stores the initial (0, 0) pair and starts a new pair with itself.
    pushAll (view, 0, { 0.5f });
    // The index moves on before the pair is written, so the first store lands in slot 1 and slot 0
    // stays empty until the ring wraps.
    EXPECT_EQ (view.getNextSample (0), 1);
    EXPECT_EQ (view.getLevels (0)[1], Pair (0.0f, 0.0f));

    // The open pair already holds 0.5. With -0.25 and 0.75 it has its three samples, and 0.1 then
    // stores (-0.25, 0.75) and opens the next pair.
    pushAll (view, 0, { -0.25f, 0.75f, 0.1f });
    EXPECT_EQ (view.getNextSample (0), 2);
    EXPECT_EQ (view.getLevels (0)[2], Pair (-0.25f, 0.75f));

    // Channels are independent.
    EXPECT_EQ (view.getNextSample (1), 0);

    // A new pair size applies from the next stored pair on; then every sample
    // becomes its own pair, wrapping around the ring.
    view.setSamplesPerBlock (1);
    // The pair opened by 0.1 still takes three samples, 0.1, 0.2 and 0.3, because its size was
    // fixed when it was opened. 0.4 stores it in slot 3.
    pushAll (view, 0, { 0.2f, 0.3f, 0.4f });
    EXPECT_EQ (view.getNextSample (0), 3);
    EXPECT_EQ (view.getLevels (0)[3], Pair (0.1f, 0.3f));

    // 0.6 stores the pair of 0.4 in slot 0, past the end of the ring, and 0.7 stores that of 0.6
    // in slot 1. 0.7 itself is still open and appears nowhere.
    pushAll (view, 0, { 0.6f, 0.7f });
    EXPECT_EQ (view.getNextSample (0), 1);
    EXPECT_EQ (view.getLevels (0), (std::vector<Pair> { { 0.4f, 0.4f }, { 0.6f, 0.6f }, { -0.25f, 0.75f }, { 0.1f, 0.3f } }));
}

TEST (WaveformView, ResizingKeepsPairsAndRestartsChannelsPastTheEnd)
{
    View view;
    view.setBufferSize (8);
    view.setSamplesPerBlock (1);
    // Each sample stores the one before it: slot 1 gets (0, 0), slot 2 gets 1, and so on up to 5
    // in slot 6.
    pushAll (view, 0, { 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f });
    pushAll (view, 1, { 1.0f, 2.0f });
    ASSERT_EQ (view.getNextSample (0), 6);

    // Channel 0 stands at 6, which no longer exists in a ring of 4, so it restarts at 0. Channel 1
    // stands at 2 and carries on.
    view.setBufferSize (4);
    EXPECT_EQ (view.getNextSample (0), 0); // was past the new end
    EXPECT_EQ (view.getNextSample (1), 2);
    EXPECT_EQ (view.getLevels (0), (std::vector<Pair> { {}, { 0.0f, 0.0f }, { 1.0f, 1.0f }, { 2.0f, 2.0f } }));

    // Growing again does not bring back the pairs that were cut off; the added slots are empty.
    view.setBufferSize (6);
    EXPECT_EQ (view.getLevels (1).size(), 6u);
    EXPECT_EQ (view.getLevels (1)[5], Pair());
}

TEST (WaveformView, HidingClearsTheDisplay)
{
    View view;
    view.setSamplesPerBlock (1);
    // A component starts out hidden, so it must be shown first for the later hiding to be a change
    // at all.
    view.setVisible (true);
    pushAll (view, 0, { 0.5f, -0.5f, 0.25f });
    const auto next = view.getNextSample (0);

    view.setVisible (false);
    EXPECT_EQ (view.getLevels (0), std::vector<Pair> (1024));
    // Only the contents are cleared; the write position stays.
    EXPECT_EQ (view.getNextSample (0), next);

    // Shown again it starts flat: the next sample stores a (0, 0) pair.
    view.setVisible (true);
    pushAll (view, 0, { 0.9f });
    // Without clearing the open pair as well, this slot would hold 0.25, the last sample pushed
    // before hiding.
    EXPECT_EQ (view.getLevels (0)[(size_t) view.getNextSample (0)], Pair (0.0f, 0.0f));
}

TEST (WaveformView, PaintNeverReadsARingBeingReallocated)
{
    // A prepare on another thread resizing the rings while the view paints:
    // paint must only ever see whole rings.
    View view;
    view.setSize (200, 100);
    std::atomic<bool> stop { false };
    std::thread preparer ([&]
                          {
                              for (int i = 0; ! stop; ++i)
                                  view.setBufferSize (64 + (i * 37) % 4000);
                          });

    juce::Image image (juce::Image::ARGB, 200, 100, true);
    for (int i = 0; i < 1000; ++i)
    {
        juce::Graphics g (image);
        view.paint (g);
    }
    // Must come before the join, as the thread's loop ends on nothing else.
    stop = true;
    preparer.join();
    SUCCEED();
}

TEST (LevelDetectorVisualizer, DrawsTheInputFilledAndTheDetectorAsALine)
{
    ferrox::compressor::LevelDetectorVisualizer view;
    EXPECT_DOUBLE_EQ (view.secondsShown, 2.0);
    view.setSize (256, 100);
    // As many pairs as the view has pixel columns, one pair for each column.
    view.setBufferSize (256);
    view.setSamplesPerBlock (1);

    // Channel 0 swings between -0.5 and 0.5; channel 1 sits at 0.8.
    for (int i = 0; i < 256; ++i)
    {
        view.pushSample (0, (i % 2) == 0 ? 0.5f : -0.5f);
        view.pushSample (1, 0.8f);
    }
    view.setSamplesPerBlock (2);
    // 512 samples in pairs of two make 256 stores, one full turn of the ring. The first store is
    // the single sample left open above; the others span -0.5 to 0.5.
    for (int i = 0; i < 512; ++i)
    {
        view.pushSample (0, (i % 2) == 0 ? 0.5f : -0.5f);
        view.pushSample (1, 0.8f);
    }

    const auto image = ferrox::test::paintIntoImage (view);
    ferrox::test::writeScreenshot (image, "level_detector_visualizer");

    // Value 1 is the top edge and -1 the bottom: 0 at y 50, 0.8 at y 10.
    EXPECT_EQ (image.getPixelAt (128, 50), juce::Colour (0xff1e90ff));
    // The filled band reaches from y 25 (0.5) to y 75 (-0.5), so y 40 lies inside it and y 85
    // below it.
    EXPECT_EQ (image.getPixelAt (128, 40), juce::Colour (0xff1e90ff));
    EXPECT_EQ (image.getPixelAt (128, 85), juce::Colour (0xfff5f5f5));
    // Bounds instead of an exact colour, because a line's edges blend with what lies behind it.
    EXPECT_GT (image.getPixelAt (128, 10).getRed(), 200);
    EXPECT_LT (image.getPixelAt (128, 10).getGreen(), 80);
    EXPECT_EQ (image.getPixelAt (128, 4), juce::Colour (0xfff5f5f5));
}

TEST (WaveformView, BaseDrawsBlackEnvelopes)
{
    View view;
    view.setSize (128, 100);
    view.setBufferSize (128);
    view.setSamplesPerBlock (1);
    for (int i = 0; i < 256; ++i)
        view.pushSample (0, (i % 2) == 0 ? 0.5f : -0.5f);
    view.setSamplesPerBlock (2);
    // 256 samples in pairs of two replace all 128 slots. Channel 1 gets no samples and stays flat
    // at y 50.
    for (int i = 0; i < 256; ++i)
        view.pushSample (0, (i % 2) == 0 ? 0.5f : -0.5f);

    const auto image = ferrox::test::paintIntoImage (view);
    EXPECT_EQ (image.getPixelAt (64, 50), juce::Colours::black);
    EXPECT_EQ (image.getPixelAt (64, 30), juce::Colours::black);
    // The envelope's top edge is at y 25, so y 10 shows the background.
    EXPECT_EQ (image.getPixelAt (64, 10), juce::Colour (0xfff5f5f5));
}
