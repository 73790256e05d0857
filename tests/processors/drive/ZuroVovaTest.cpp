/*
 * Pins the traits of a freshly built processor, without preparing it or running audio.
 */
#include <gtest/gtest.h>

#include <thrum/processors/drive/ZuroVova.h>

namespace
{
TEST (ZuroVova, Identity)
{
    ZuroVova proc;
    EXPECT_EQ (proc.getName(), "Zuro Vova");
    EXPECT_EQ (proc.getCategory(), ProcessorCategory::Drive);
    EXPECT_EQ (proc.getUIOptions().backgroundColour.getARGB(), 0xFF951717u);
    EXPECT_EQ (proc.getUIOptions().powerColour.getARGB(), 0xFF17FFFFu);
    EXPECT_EQ (proc.getUIOptions().description, "Emulation of a HEAVY bass distortion signal chain.");
    EXPECT_EQ (proc.getOversamplingFactor(), 0);
    // getDefaultValue is normalised to 0..1, so this is the middle of the knob's travel.
    EXPECT_FLOAT_EQ (proc.getVTS().getParameter ("gain")->getDefaultValue(), 0.5f);
}
} // namespace
