/*
 * Pins the name, category, colours, texts and link that the Vezuvoze Rude processor shows, along
 * with its oversampling factor and gain default.
 */
#include <gtest/gtest.h>

#include <thrum/core/ProjectLinks.h>
#include <thrum/processors/drive/BoutiqueBass.h>

namespace
{
TEST (BoutiqueBass, Identity)
{
    BoutiqueBass proc;
    EXPECT_EQ (proc.getName(), "Vezuvoze Rude");
    EXPECT_EQ (proc.getCategory(), ProcessorCategory::Drive);
    EXPECT_EQ (proc.getUIOptions().backgroundColour.getARGB(), 0xff912f56u);
    EXPECT_EQ (proc.getUIOptions().powerColour.getARGB(), 0xfff48239u);
    EXPECT_EQ (proc.getUIOptions().description, "Black-box emulation of a custom-built bass amp.");
    EXPECT_EQ (proc.getUIOptions().authors, juce::StringArray { "Ferrox Audio" });
    EXPECT_EQ (proc.getUIOptions().infoLink, juce::String (ferrox::projectWebPage));
    EXPECT_EQ (proc.getOversamplingFactor(), 0);

    auto* gain = proc.getVTS().getParameter ("gain");
    ASSERT_NE (gain, nullptr);
    EXPECT_EQ (gain->getName (32), "Gain");
    // getDefaultValue is normalised to 0..1, so it is converted back to the parameter's own range
    // before the comparison.
    EXPECT_FLOAT_EQ (gain->convertFrom0to1 (gain->getDefaultValue()), 0.5f);
}
} // namespace
