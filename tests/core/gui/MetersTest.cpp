#include "GuiTestHelpers.h"

#include <gtest/gtest.h>
#include <thrum/core/gui/CPUMeter.h>
#include <thrum/core/gui/LevelMeterComponent.h>
#include <thrum/core/gui/TitleComp.h>

#include <cmath>

namespace
{
/** Drives a load measurer to a steady proportion (its own smoothing settles). */
void settleLoad (juce::AudioProcessLoadMeasurer& measurer, double proportion)
{
    measurer.reset (48000.0, 480);
    for (int i = 0; i < 400; ++i)
        measurer.registerRenderTime (10.0 * proportion, 480);
}

int countPixels (const juce::Image& image, juce::Rectangle<int> area, std::function<bool (juce::Colour)> matches)
{
    auto count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (matches (image.getPixelAt (x, y)))
                ++count;
    return count;
}

struct LevelMeterFixture
{
    /** One timer tick with both channels at this linear level; true when it asked for a repaint. */
    bool tick (float level)
    {
        levels[0] = level;
        levels[1] = level;
        return meter.updateLevels();
    }

    std::atomic<float> levels[2] { { 0.0f }, { 0.0f } };
    LevelMeterComponent meter { levels };
};

float toDB (float x) { return 20.0f * std::log10 (x); }
} // namespace

TEST (CPUMeter, SmoothsTheLoadWithAttackAndReleaseSteps)
{
    juce::AudioProcessLoadMeasurer measurer;
    ferrox::CPUMeter meter (measurer);

    settleLoad (measurer, 1.0);
    const double rising[] = { 0.47, 0.72, 0.85, 0.92 }; // 1 - 0.53349^n, to whole percent
    for (const auto expected : rising)
    {
        meter.timerCallback();
        EXPECT_NEAR (meter.getLoadProportion(), expected, 1.0e-9);
    }
    for (int i = 0; i < 40; ++i)
        meter.timerCallback();
    EXPECT_NEAR (meter.getLoadProportion(), 1.0, 1.0e-9);

    measurer.reset();
    const double falling[] = { 0.73, 0.53, 0.39 }; // 0.73040^n
    for (const auto expected : falling)
    {
        meter.timerCallback();
        EXPECT_NEAR (meter.getLoadProportion(), expected, 1.0e-9);
    }
}

TEST (CPUMeter, BarShowsTheProgressOverItsBackground)
{
    juce::AudioProcessLoadMeasurer measurer;
    ferrox::CPUMeter meter (measurer);
    meter.setColour (juce::ProgressBar::backgroundColourId, juce::Colours::black);
    meter.setColour (juce::ProgressBar::foregroundColourId, juce::Colours::red);
    meter.setSize (100, 20);

    juce::ProgressBar bar (*std::make_unique<double> (0.0).release());
    bar.setColour (juce::ProgressBar::backgroundColourId, juce::Colours::black);
    bar.setColour (juce::ProgressBar::foregroundColourId, juce::Colours::red);
    bar.setSize (100, 20);

    juce::Image image (juce::Image::ARGB, 100, 20, true);
    {
        juce::Graphics g (image);
        ferrox::CPUMeterLNF lnf;
        lnf.drawProgressBar (g, bar, 100, 20, 0.5, {});
    }
    EXPECT_EQ (image.getPixelAt (25, 10), juce::Colours::red);
    EXPECT_EQ (image.getPixelAt (75, 10), juce::Colours::black);
    EXPECT_LT (image.getPixelAt (0, 0).getAlpha(), 200); // rounded corners
}

TEST (TitleComp, DrawsTitleThenSubtitleInTheirColours)
{
    ferrox::TitleComp title;
    title.setSize (300, 30);
    title.setColour (ferrox::TitleComp::titleColourId, juce::Colours::red);
    title.setColour (ferrox::TitleComp::subtitleColourId, juce::Colours::blue);
    title.setStrings ("Thrum", "subtitle");
    EXPECT_FLOAT_EQ (title.fontHeight, 30.0f); // 0 takes the component's height

    const auto titleWidth = (int) std::ceil (juce::Font (30.0f).boldened().getStringWidthFloat ("Thrum "));
    const auto image = ferrox::test::paintIntoImage (title);
    const auto isRed = [] (juce::Colour c) { return c.getAlpha() > 128 && c.getRed() > 128 && c.getBlue() < 64; };
    const auto isBlue = [] (juce::Colour c) { return c.getAlpha() > 128 && c.getBlue() > 128 && c.getRed() < 64; };
    EXPECT_GT (countPixels (image, { 0, 0, titleWidth, 30 }, isRed), 20);
    EXPECT_EQ (countPixels (image, { titleWidth, 0, 300 - titleWidth, 30 }, isRed), 0);
    EXPECT_GT (countPixels (image, { titleWidth, 0, 300 - titleWidth, 30 }, isBlue), 20);
    EXPECT_EQ (countPixels (image, { 0, 0, titleWidth, 30 }, isBlue), 0);

    // A title wider than the component is cut, and the subtitle gets no room.
    title.setSize (40, 30);
    title.setStrings ("A title far too long", "subtitle", 20.0f);
    const auto narrow = ferrox::test::paintIntoImage (title);
    EXPECT_GT (countPixels (narrow, narrow.getBounds(), isRed), 10);
    EXPECT_EQ (countPixels (narrow, narrow.getBounds(), isBlue), 0);
}

TEST (LevelMeter, FollowsWithTheDetectorCoefficientsOfItsTimerRate)
{
    LevelMeterFixture f;
    EXPECT_FLOAT_EQ (f.meter.getLevelDB (0), -100.0f);

    // After silence the detector's last step did not rise, so a jump to full
    // level first closes 13 % of the distance, then 41 % per tick.
    f.tick (1.0f);
    auto expected = 0.12968f;
    EXPECT_NEAR (f.meter.getLevelDB (0), toDB (expected), 1.0e-3f);
    for (int i = 0; i < 4; ++i)
    {
        f.tick (1.0f);
        expected += (1.0f - expected) * 0.40597f;
        EXPECT_NEAR (f.meter.getLevelDB (1), toDB (expected), 1.0e-3f);
    }

    // After a drop while still rising the first tick uses the rising
    // coefficient; every later one lowers the level by about 1.2 dB.
    f.tick (0.0f);
    EXPECT_NEAR (f.meter.getLevelDB (0), toDB (expected * (1.0f - 0.40597f)), 1.0e-3f);
    for (int i = 0; i < 3; ++i)
    {
        const auto before = f.meter.getLevelDB (0);
        f.tick (0.0f);
        EXPECT_NEAR (f.meter.getLevelDB (0) - before, toDB (1.0f - 0.12968f), 1.0e-3f);
    }

    for (int i = 0; i < 80; ++i)
        f.tick (1.0f);
    EXPECT_NEAR (f.meter.getLevelDB (0), 0.0f, 1.0e-3f);
}

TEST (LevelMeter, AsksForRepaintsOnlyForVisibleChanges)
{
    LevelMeterFixture f;

    // Silence from the start never asks.
    for (int i = 0; i < 10; ++i)
        EXPECT_FALSE (f.tick (0.0f));

    for (int i = 0; i < 80; ++i)
        f.tick (0.5f);
    // A steady level changes by less than 0.5 dB per tick.
    EXPECT_FALSE (f.tick (0.5f));
    EXPECT_FALSE (f.tick (0.52f)); // +0.34 dB at the input moves the shown level even less
    EXPECT_TRUE (f.tick (1.0f));
}

TEST (LevelMeter, FallsBackToTheBottomWhenTheInputStops)
{
    LevelMeterFixture f;
    for (int i = 0; i < 80; ++i)
        f.tick (1.0f);

    // The last repaint request must show the bar at its minimum, not freeze it above.
    auto lastShownDB = 0.0f;
    for (int i = 0; i < 200; ++i)
        if (f.tick (0.0f))
            lastShownDB = f.meter.getLevelDB (0);

    EXPECT_LE (lastShownDB, LevelMeterComponent::minimumLevelDB);
    EXPECT_EQ (LevelMeterComponent::getBarBounds (0, lastShownDB, 50, 120),
               LevelMeterComponent::getBarBounds (0, -100.0f, 50, 120));
    EXPECT_FALSE (f.tick (0.0f));
}

TEST (LevelMeter, BarGeometrySpansMinus45ToPlus6)
{
    // 50 x 120: strip at y0 = 1, meter height 108, top 3, bottom 114.
    EXPECT_EQ (LevelMeterComponent::getMeterStripBounds (50, 120), juce::Rectangle<int> (8, 1, 35, 118));

    struct Case
    {
        float levelDB;
        int y;
    };
    for (const auto& c : { Case { -100.0f, 111 }, Case { -45.0f, 111 }, Case { 0.0f, 15 }, Case { 6.0f, 3 }, Case { 12.0f, 3 } })
    {
        EXPECT_EQ (LevelMeterComponent::getBarBounds (0, c.levelDB, 50, 120), juce::Rectangle<int> (11, c.y, 13, 114 - c.y)) << c.levelDB;
        EXPECT_EQ (LevelMeterComponent::getBarBounds (1, c.levelDB, 50, 120), juce::Rectangle<int> (26, c.y, 14, 114 - c.y)) << c.levelDB;
    }

    // A minimum bar keeps 3 pixels; tiny components keep sizes non-negative.
    EXPECT_EQ (LevelMeterComponent::getBarBounds (0, -45.0f, 50, 120).getHeight(), 3);
    EXPECT_GE (LevelMeterComponent::getBarBounds (0, 0.0f, 50, 4).getHeight(), 0);
}

TEST (LevelMeter, PaintsGradientBarsOnABlackStrip)
{
    LevelMeterFixture f;
    for (int i = 0; i < 60; ++i)
    {
        f.levels[0] = 1.0f;    // 0 dB
        f.levels[1] = 0.0316f; // -30 dB
        f.meter.updateLevels();
    }
    f.meter.setSize (50, 120);
    const auto image = ferrox::test::paintIntoImage (f.meter);
    ferrox::test::writeScreenshot (image, "level_meter");

    EXPECT_EQ (image.getPixelAt (25, 8), juce::Colours::black);  // strip between the bars' tops
    EXPECT_GT (image.getPixelAt (17, 20).getRed(), 200);          // left bar near the top: red
    EXPECT_GT (image.getPixelAt (17, 110).getGreen(), 150);       // ... and green at the bottom
    EXPECT_EQ (image.getPixelAt (32, 40), juce::Colours::black);  // right bar is lower
    EXPECT_GT (image.getPixelAt (32, 100).getGreen(), 150);
    EXPECT_EQ (image.getPixelAt (2, 60).getAlpha(), 0);           // outside the strip
}
