/*
 * Checks the icons compiled into BinaryData, looked up by resource name. Those that get recoloured
 * are parsed, changed from black to red and searched for leftover colours; the others have to
 * parse, have the right size or hold the expected text. The lookup helpers return null or an empty
 * string for an unknown name, so a missing icon shows up as a failed check.
 */
#include <gtest/gtest.h>

#include <BinaryData.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
juce::String textOf (const char* name)
{
    int size = 0;
    const auto* data = BinaryData::getNamedResource (name, size);
    return data != nullptr ? juce::String::createStringFromData (data, size) : juce::String();
}

std::unique_ptr<juce::Drawable> drawableOf (const char* name)
{
    int size = 0;
    const auto* data = BinaryData::getNamedResource (name, size);
    return data != nullptr ? juce::Drawable::createFromImageData (data, (size_t) size) : nullptr;
}

/** Draws an icon with its black replaced by red: no dark pixel may be left. */
bool isDrawnInBlackOnly (juce::Drawable& icon)
{
    // Changes the icon itself and matches the exact colour only, so a near-black fill stays dark
    // and is found below.
    icon.replaceColour (juce::Colours::black, juce::Colours::red);
    juce::Image image (juce::Image::ARGB, 64, 64, true);
    {
        juce::Graphics g (image);
        icon.drawWithin (g, { 64.0f, 64.0f }, juce::RectanglePlacement::centred, 1.0f);
    }

    auto drawn = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
        {
            const auto pixel = image.getPixelAt (x, y);
            // Leaves out the empty background and soft edges, which are not fully covered by the
            // icon.
            if (pixel.getAlpha() < 200)
                continue;
            ++drawn;
            // Pure red (255, 0, 0) passes. Leftover black fails on red 0, leftover white on green
            // 255.
            if (pixel.getRed() < 200 || pixel.getGreen() > 60)
                return false;
        }
    // Without a minimum of drawn pixels, an icon that draws nothing would pass.
    return drawn > 50;
}
} // namespace

TEST (EditorIcons, RecolouredIconsAreDrawnInPureBlack)
{
    for (const auto* name : { "PowerButton_svg", "info_svg", "swap_svg", "xsolid_svg", "cogsolid_svg" })
    {
        auto icon = drawableOf (name);
        ASSERT_NE (icon, nullptr) << name;
        EXPECT_TRUE (isDrawnInBlackOnly (*icon)) << name;
    }
}

TEST (EditorIcons, OtherIconsParse)
{
    for (const auto* name : { "magnifyingglassminussolid_svg", "magnifyingglassplussolid_svg", "LeftArrow_svg", "RightArrow_svg" })
        EXPECT_NE (drawableOf (name), nullptr) << name;

    for (const auto* name : { "undosolid_png", "redosolid_png" })
    {
        int size = 0;
        const auto* data = BinaryData::getNamedResource (name, size);
        ASSERT_NE (data, nullptr) << name;
        const auto image = juce::ImageFileFormat::loadFrom (data, (size_t) size);
        EXPECT_EQ (image.getWidth(), 150) << name;
        EXPECT_EQ (image.getHeight(), 150) << name;
    }
}

TEST (EditorIcons, ArrowsAreTheWhiteTriangles)
{
    // The byte sizes, and the \r\n in the texts below, make even a change of line endings fail.
    EXPECT_EQ (BinaryData::RightArrow_svgSize, 162);
    EXPECT_EQ (BinaryData::LeftArrow_svgSize, 182);
    EXPECT_TRUE (textOf ("RightArrow_svg").contains ("<path d=\"M16 8L4 14.9282L4 1.0718L16 8Z\" fill=\"white\"/>\r\n"));
    EXPECT_TRUE (textOf ("LeftArrow_svg").contains ("<path d=\"M9.53262e-08 8L12 1.0718L12 14.9282L9.53262e-08 8Z\" fill=\"white\"/>\r\n"));
    EXPECT_TRUE (textOf ("LeftArrow_svg").startsWith ("<svg width=\"16\" height=\"16\""));
}
